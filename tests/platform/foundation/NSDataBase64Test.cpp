/*
 * Checks Base64 encoding of NSData. With the 64-character line option, the text breaks into lines
 * of 64 characters joined by CR LF, with no line ending after the last line; without options it is
 * one line.
 */
#include <gtest/gtest.h>
#include <numeric>

#include "platform/foundation/NSData.h"

namespace {

// The bytes 0, 1, ..., n-1.
NSDataPtr countingBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  // Counting from uint8_t{0} would wrap after 255, but the longest input here is 96 bytes.
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return NSData::dataWithVector(std::move(bytes));
}

const std::string kFirst64 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v";

}  // namespace

TEST(NSDataBase64Test, WritesLinesOf64CharactersJoinedByCRLF) {
  // 48 bytes encode to exactly 48 / 3 * 4 = 64 characters, one full line; a 49th byte starts a
  // second line holding "MA==".
  struct Case {
    size_t length;
    std::string text;
  } cases[] = {
      {0, ""},
      {1, "AA=="},
      {2, "AAE="},
      {3, "AAEC"},
      {48, kFirst64},  // exactly one full line: no line ending after it
      {49, kFirst64 + "\r\nMA=="},
      {96, kFirst64 + "\r\nMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countingBytes(c.length)->base64EncodedStringWithOptions(
                  NSDataBase64Encoding64CharacterLineLength),
              c.text)
        << c.length << " bytes";
  }
}

TEST(NSDataBase64Test, WithoutLineOptionWritesOneLine) {
  EXPECT_EQ(countingBytes(49)->base64EncodedStringWithOptions(0), kFirst64 + "MA==");
  const std::string high = "\xFB\xFF\xBF";  // the last two letters of the alphabet
  EXPECT_EQ(NSData::dataWithBytes(high.data(), high.size())->base64EncodedStringWithOptions(0),
            "+/+/");
}

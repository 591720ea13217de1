/*
 * Checks how media formats are detected. detectMediaFormat lets the leading bytes decide and uses
 * the name's extension only when the content is unrecognised. mediaFormatOfContent gives the same
 * answers for data without a name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/MediaFormat.h"

namespace {

// Copies the view's bytes, including any NULs its length covers.
std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An ISO media file's leading "ftyp" box: the major brand, a minor version,
// then the compatible brands.
std::vector<uint8_t> ftyp(std::string_view major, std::string_view compatible) {
  // The size counts 8 header bytes, a 4-byte major brand and a 4-byte minor version, plus the
  // compatible brands. Only its low byte is written, after three zero bytes, so the helper holds
  // only for boxes under 256 bytes. For example, ftyp("mif1", "heic") is 20 bytes.
  const size_t size = 16 + compatible.size();
  std::string box = std::string("\0\0\0", 3) + static_cast<char>(size) + "ftyp" + std::string(major) +
                    std::string("\0\0\0\0", 4) + std::string(compatible);
  return bytes(box);
}

}  // namespace

TEST(MediaFormatTest, ContentDecidesBeforeTheExtension) {
  // Content beats a contradicting extension, as with a PNG or an isom movie named x.jpg. An
  // upper-case extension is accepted when the content is unknown. A bare "jpg" has no extension,
  // and neither an unknown nor an empty file with a non-media extension gives a format.
  const struct {
    std::vector<uint8_t> content;
    std::string name;
    std::optional<MediaFormat> format;
  } cases[] = {
      {bytes("\xFF\xD8\xFF\xE0"), "x.bin", MediaFormat::Jpeg},
      {bytes("\x89PNG\r\n\x1A\n"), "x.jpg", MediaFormat::Png},
      {bytes("GIF89a"), "x", MediaFormat::Gif},
      {bytes(std::string("RIFF\0\0\0\0WEBPVP8 ", 16)), "x", MediaFormat::WebP},
      {bytes(std::string("II*\0", 4)), "x", MediaFormat::Tiff},
      {ftyp("mif1", "heic"), "x", MediaFormat::Heif},
      {ftyp("heic", "mif1"), "x", MediaFormat::Heif},
      {ftyp("avif", "mif1"), "x", MediaFormat::Avif},
      {ftyp("qt  ", "qt  "), "x", MediaFormat::Movie},
      {ftyp("isom", "mp42"), "x.jpg", MediaFormat::Movie},
      {bytes("hello"), "x.JPEG", MediaFormat::Jpeg},
      {bytes("hello"), "x.m4v", MediaFormat::Movie},
      {bytes("hello"), "x.txt", std::nullopt},
      {bytes(""), "x.json", std::nullopt},
      {bytes(""), "jpg", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detectMediaFormat(c.content, c.name), c.format) << c.name;
  }
}

// The rules where the photo library and the decoder once answered apart.
TEST(MediaFormatTest, ContentAloneGivesTheSameAnswerForNamelessData) {
  // This box is 16 + 60 = 76 bytes long, with "heic" starting at byte 72. That is beyond the bytes
  // the content check examines, so the brand must not count.
  std::vector<uint8_t> brandsPastTheSniff = ftyp("miaf", std::string(56, ' ') + "heic");
  // A bitmap needs its full 14-byte header: "BM" plus 12 zero bytes is accepted, while "BM" plus
  // 11 is one byte short.
  const struct {
    const char* what;
    std::vector<uint8_t> content;
    std::optional<MediaFormat> format;
  } cases[] = {
      {"heic only among the compatible brands", ftyp("miaf", "miafheicmif1"), MediaFormat::Heif},
      {"avis (an AVIF sequence)", ftyp("avis", "msf1"), MediaFormat::Avif},
      {"an unknown brand alone", ftyp("miaf", "miaf"), std::nullopt},
      {"a brand beyond the sniffed bytes", brandsPastTheSniff, std::nullopt},
      {"a bitmap's 14-byte header", bytes("BM" + std::string(12, '\0')), MediaFormat::Bmp},
      {"BM without a full header", bytes("BM" + std::string(11, '\0')), std::nullopt},
      {"BM alone", bytes("BM"), std::nullopt},
      {"an old QuickTime atom", bytes(std::string("\0\0\0\x08mdat", 8)), MediaFormat::Movie},
      {"nothing", {}, std::nullopt},
  };
  // Each case goes through both functions, so the two paths must agree.
  for (const auto& c : cases) {
    EXPECT_EQ(mediaFormatOfContent(c.content), c.format) << c.what;
    EXPECT_EQ(detectMediaFormat(c.content, "no-extension"), c.format) << c.what;
  }
}

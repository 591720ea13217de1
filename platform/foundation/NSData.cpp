/*
 * Makes NSData handles and encodes them as base64. dataWithBytes copies into a vector,
 * dataWithVector moves one into a shared owner and views it, and dataWithBytesNoCopy only views
 * bytes that the given owner keeps alive.
 */
#include "platform/foundation/NSData.h"

NSDataPtr NSData::dataWithBytes(const void* bytes, size_t length) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  return dataWithVector(std::vector<uint8_t>(begin, begin + length));
}

NSDataPtr NSData::dataWithVector(std::vector<uint8_t> bytes) {
  auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // The span points into the vector's heap buffer, which stays put because the shared vector is
  // const.
  const std::span<const uint8_t> view(*owner);
  return std::make_shared<const NSData>(view, std::move(owner));
}

NSDataPtr NSData::dataWithBytesNoCopy(const void* bytes, size_t length,
                                      std::shared_ptr<const void> owner) {
  return std::make_shared<const NSData>(
      std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), length), std::move(owner));
}

std::string NSData::base64EncodedStringWithOptions(NSDataBase64EncodingOptions options) const {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr size_t kLineLength = 64;
  const bool wrapLines = (options & NSDataBase64Encoding64CharacterLineLength) != 0;

  // Four characters per started group of three bytes: 100 bytes make 34 groups, 136 characters.
  const size_t encodedLength = (bytes_.size() + 2) / 3 * 4;
  // A break goes after each full line but the last: 136 characters give (136 - 1) / 64 = 2 breaks,
  // so 140 characters are reserved.
  const size_t lineBreaks = wrapLines && encodedLength > 0 ? (encodedLength - 1) / kLineLength : 0;
  std::string text;
  text.reserve(encodedLength + 2 * lineBreaks);

  size_t column = 0;
  auto put = [&](char c) {
    // The break goes before a character, so the text never ends with one.
    if (wrapLines && column == kLineLength) {
      text += "\r\n";
      column = 0;
    }
    text += c;
    ++column;
  };
  for (size_t i = 0; i < bytes_.size(); i += 3) {
    const size_t remaining = bytes_.size() - i;
    // Bytes past the end count as zero: a lone trailing byte fills only the top 8 bits, yielding
    // two characters and then "==".
    const uint32_t group = uint32_t{bytes_[i]} << 16 |
                           (remaining > 1 ? uint32_t{bytes_[i + 1]} << 8 : 0) |
                           (remaining > 2 ? uint32_t{bytes_[i + 2]} : 0);
    put(kAlphabet[group >> 18 & 63]);
    put(kAlphabet[group >> 12 & 63]);
    put(remaining > 1 ? kAlphabet[group >> 6 & 63] : '=');
    put(remaining > 2 ? kAlphabet[group & 63] : '=');
  }
  return text;
}

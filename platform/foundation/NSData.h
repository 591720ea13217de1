// NSData: an immutable block of bytes, shared by reference.
//
// Ownership: always handled through NSDataPtr (a shared handle); the bytes
// never change once made, so a handle may be read from any thread.
// A null NSDataPtr stands for "no data".
//
// base64EncodedStringWithOptions: the standard alphabet with "=" padding
// (RFC 4648); with NSDataBase64Encoding64CharacterLineLength the text is cut
// into lines of 64 characters joined by CR LF, with no line ending after the
// last line. Other option bits are ignored (one line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class NSData;
using NSDataPtr = std::shared_ptr<const NSData>;

using NSDataBase64EncodingOptions = uint64_t;
inline constexpr NSDataBase64EncodingOptions NSDataBase64Encoding64CharacterLineLength = 1;

class NSData {
 public:
  static NSDataPtr dataWithBytes(const void* bytes, size_t length);
  static NSDataPtr dataWithVector(std::vector<uint8_t> bytes);
  // Wraps bytes that `owner` keeps alive, without copying them (large
  // decoded bitmaps live in storage of their own).
  static NSDataPtr dataWithBytesNoCopy(const void* bytes, size_t length,
                                       std::shared_ptr<const void> owner);

  const uint8_t* bytes() const { return bytes_.data(); }
  size_t length() const { return bytes_.size(); }
  std::span<const uint8_t> span() const { return bytes_; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  std::string base64EncodedStringWithOptions(NSDataBase64EncodingOptions options) const;

  NSData(std::span<const uint8_t> bytes, std::shared_ptr<const void> owner)
      : bytes_(bytes), owner_(std::move(owner)) {}

 private:
  const std::span<const uint8_t> bytes_;
  const std::shared_ptr<const void> owner_;  // keeps bytes_ alive
};

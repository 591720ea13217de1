// NSData: an immutable block of bytes, shared by reference.
//
// Ownership: always handled through NSDataPtr (a shared handle); the bytes
// never change once made, so a handle may be read from any thread.
// A null NSDataPtr stands for "no data".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class NSData;
using NSDataPtr = std::shared_ptr<const NSData>;

class NSData {
 public:
  static NSDataPtr dataWithBytes(const void* bytes, size_t length);
  static NSDataPtr dataWithVector(std::vector<uint8_t> bytes);

  const uint8_t* bytes() const { return bytes_.data(); }
  size_t length() const { return bytes_.size(); }
  std::span<const uint8_t> span() const { return bytes_; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

  explicit NSData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

 private:
  const std::vector<uint8_t> bytes_;
};

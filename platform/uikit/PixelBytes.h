// PixelBytes: the byte buffer a decoder writes a bitmap into.
//
// Its storage is an OpenCV buffer, so a full-size bitmap gets the platform's
// huge-page pixel storage (see platform/graphics/HugePageMatAllocator.h), and
// it becomes the bitmap's NSData without a copy. Sizing fills with zeros, so
// a decoder that stops early leaves the same picture every time.
//
// A plain movable value; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <opencv2/core.hpp>

#include "platform/foundation/NSData.h"

class PixelBytes {
 public:
  void resize(size_t count) { assign(count, 0); }
  void assign(size_t count, uint8_t value);
  void assign(const uint8_t* first, const uint8_t* last);

  uint8_t* data() { return storage_.data; }
  size_t size() const { return count_; }
  std::span<uint8_t> span() { return {data(), size()}; }

  // Hands the bytes over to a new NSData; this buffer is empty afterwards.
  NSDataPtr takeAsData();

 private:
  cv::Mat storage_;  // at least count_ bytes, back to back
  size_t count_ = 0;
};

// PixelBytes: the byte buffer a decoder writes a bitmap into.
//
// Its storage comes from the shared BitmapBufferPool, so a decode reuses the
// memory of a bitmap let go before instead of faulting in fresh pages, and
// it becomes the bitmap's NSData without a copy (the buffer goes back to the
// pool when the last user of that data lets go). resize fills with zeros,
// reused memory included, so a decoder that stops early leaves the same
// picture every time; a decoder that writes every byte, or knows when it has
// not, sizes with resizeForOverwrite and spares the fill.
//
// A plain movable value; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/foundation/NSData.h"
#include "platform/uikit/BitmapBufferPool.h"

class PixelBytes {
 public:
  void resize(size_t count) { assign(count, 0); }
  // Content unspecified (whatever a reused buffer held).
  void resizeForOverwrite(size_t count);
  void assign(size_t count, uint8_t value);
  void assign(const uint8_t* first, const uint8_t* last);

  uint8_t* data() { return buffer_.data(); }
  size_t size() const { return count_; }
  std::span<uint8_t> span() { return {data(), size()}; }

  // Hands the bytes over to a new NSData; this buffer is empty afterwards.
  NSDataPtr takeAsData();

 private:
  BitmapBuffer buffer_;  // at least count_ bytes
  size_t count_ = 0;
};

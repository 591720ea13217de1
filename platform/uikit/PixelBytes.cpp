/*
 * Sizes buffers taken from the shared bitmap pool and hands them to NSData without copying.
 */
#include "platform/uikit/PixelBytes.h"

#include <cstring>
#include <memory>

void PixelBytes::assign(size_t count, uint8_t value) {
  buffer_ = BitmapBufferPool::shared().take(count);
  count_ = count;
  // Fresh mappings are zero already; filling them would only fault their
  // pages in ahead of the decoder.
  if (count && !(value == 0 && buffer_.knownZero())) std::memset(buffer_.data(), value, count);
}

void PixelBytes::resizeForOverwrite(size_t count) {
  buffer_ = BitmapBufferPool::shared().take(count);
  count_ = count;
}

void PixelBytes::assign(const uint8_t* first, const uint8_t* last) {
  const size_t count = static_cast<size_t>(last - first);
  buffer_ = BitmapBufferPool::shared().take(count);
  count_ = count;
  if (count) std::memcpy(buffer_.data(), first, count);
}

NSDataPtr PixelBytes::takeAsData() {
  // The shared owner keeps the buffer alive for as long as the NSData refers to its bytes.
  auto owner = std::make_shared<const BitmapBuffer>(std::move(buffer_));
  const size_t count = count_;
  // Resetting count_ leaves size() at 0 after the handover.
  count_ = 0;
  return NSData::dataWithBytesNoCopy(owner->data(), count, owner);
}

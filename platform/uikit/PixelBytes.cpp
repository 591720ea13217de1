#include "platform/uikit/PixelBytes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

cv::Mat byteRow(size_t count) {
  // One row cannot hold more than INT_MAX columns; split into rows of 4 KiB
  // when it is larger, still back to back.
  constexpr size_t kRowBytes = 4096;
  if (count <= static_cast<size_t>(std::numeric_limits<int>::max())) {
    return cv::Mat(1, static_cast<int>(count), CV_8UC1);
  }
  return cv::Mat(static_cast<int>((count + kRowBytes - 1) / kRowBytes), kRowBytes, CV_8UC1);
}

}  // namespace

void PixelBytes::assign(size_t count, uint8_t value) {
  storage_ = count == 0 ? cv::Mat() : byteRow(count);
  if (count) std::memset(storage_.data, value, storage_.total());
  count_ = count;
}

void PixelBytes::assign(const uint8_t* first, const uint8_t* last) {
  const size_t count = static_cast<size_t>(last - first);
  storage_ = count == 0 ? cv::Mat() : byteRow(count);
  if (count) std::memcpy(storage_.data, first, count);
  count_ = count;
}

NSDataPtr PixelBytes::takeAsData() {
  auto owner = std::make_shared<const cv::Mat>(std::move(storage_));
  const size_t count = count_;
  storage_ = cv::Mat();
  count_ = 0;
  return NSData::dataWithBytesNoCopy(owner->data, count, owner);
}

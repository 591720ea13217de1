#include "imaging/DrawingBufferPool.h"

#include <algorithm>

#include "platform/uikit/DecodedBitmapCache.h"

namespace {

size_t storageBytes(const cv::Mat& matrix) { return matrix.total() * matrix.elemSize(); }

}  // namespace

DrawingBufferPool& DrawingBufferPool::shared() {
  static DrawingBufferPool pool;
  return pool;
}

cv::Mat DrawingBufferPool::take(cv::Size size) {
  {
    std::lock_guard lock(mutex_);
    const auto fits = std::find_if(spare_.begin(), spare_.end(),
                                   [&](const cv::Mat& matrix) { return matrix.size() == size; });
    if (fits != spare_.end()) {
      // Spare storage is reserved already; the reservation passes to the taker.
      cv::Mat matrix = std::move(*fits);
      spare_.erase(fits);
      spareBytes_ -= storageBytes(matrix);
      return matrix;
    }
  }
  // Reserved first, so that the cache lets bitmaps go before the drawing's
  // pages are touched.
  const size_t bytes =
      static_cast<size_t>(std::max(size.width, 0)) * static_cast<size_t>(std::max(size.height, 0)) * 4;
  DecodedBitmapCache::shared().reserve(bytes);
  try {
    return cv::Mat(size, CV_8UC4);
  } catch (...) {
    DecodedBitmapCache::shared().release(bytes);
    throw;
  }
}

void DrawingBufferPool::giveBack(cv::Mat& matrix, size_t reservedBytes) {
  cv::Mat storage;
  std::swap(storage, matrix);
  const size_t bytes = storageBytes(storage);
  // A view, storage someone else still holds, or storage other than what
  // take gave, is not the pool's to reuse.
  if (storage.type() != CV_8UC4 || !storage.isContinuous() || !storage.u || storage.u->refcount != 1 ||
      bytes != reservedBytes || bytes > kSpareByteBudget) {
    DecodedBitmapCache::shared().release(reservedBytes);
    return;
  }
  std::deque<cv::Mat> freed;  // released outside the lock
  size_t freedBytes = 0;
  {
    std::lock_guard lock(mutex_);
    spare_.push_front(std::move(storage));
    spareBytes_ += bytes;
    while (spareBytes_ > kSpareByteBudget) {
      const size_t oldest = storageBytes(spare_.back());
      spareBytes_ -= oldest;
      freedBytes += oldest;
      freed.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }
  freed.clear();
  DecodedBitmapCache::shared().release(freedBytes);
}

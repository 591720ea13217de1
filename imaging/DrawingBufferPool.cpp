/*
 * Lends CV_8UC4 storage for drawings and takes it back for reuse, up to a byte budget. take looks
 * under the lock for spare storage of exactly the asked size, else allocates outside the lock.
 * giveBack empties the caller's matrix and keeps only whole, unshared CV_8UC4 storage. It then
 * drops the oldest spares until the budget holds.
 */
#include "imaging/DrawingBufferPool.h"

#include <algorithm>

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
      cv::Mat matrix = std::move(*fits);
      spare_.erase(fits);
      spareBytes_ -= storageBytes(matrix);
      return matrix;
    }
  }
  // Reached when no spare matches; allocating after the lock is released keeps other callers from
  // waiting on it.
  return cv::Mat(size, CV_8UC4);
}

void DrawingBufferPool::giveBack(cv::Mat& matrix) {
  cv::Mat storage;
  std::swap(storage, matrix);
  const size_t bytes = storageBytes(storage);
  // A view, or storage someone else still holds, is not the pool's to reuse.
  if (storage.type() != CV_8UC4 || !storage.isContinuous() || !storage.u || storage.u->refcount != 1 ||
      bytes != storage.u->size || bytes > kSpareByteBudget) {
    return;
  }
  std::deque<cv::Mat> freed;  // released outside the lock
  {
    std::lock_guard lock(mutex_);
    spare_.push_front(std::move(storage));
    spareBytes_ += bytes;
    // Trims from the back, the longest unused. For example, 48 MiB given back onto 230 MiB of
    // spares drops back entries until 256 MiB or less remain.
    while (spareBytes_ > kSpareByteBudget) {
      spareBytes_ -= storageBytes(spare_.back());
      freed.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }
}

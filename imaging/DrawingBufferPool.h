// DrawingBufferPool: pixel storage for the RGBX drawings that a score makes
// and drops within one call.
//
// A fresh full-size matrix is a new mapping whose pages the kernel zeroes on
// first touch; for a 12-megapixel drawing that costs about as much as the
// drawing itself. The pool keeps the storage of a few finished drawings for
// the next ones instead. It keeps storage, never content: every drawing
// writes or clears each pixel it owns (drawCVMat), and nothing is looked up
// by picture.
//
// Bounded: spare storage beyond kSpareByteBudget is freed at once, the
// longest unused first. Thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <opencv2/core.hpp>

class DrawingBufferPool {
 public:
  static constexpr size_t kSpareByteBudget = size_t{256} << 20;

  static DrawingBufferPool& shared();

  // A CV_8UC4 matrix of `size` with storage of its own and unspecified
  // content: spare storage of exactly that size if there is some, else new.
  cv::Mat take(cv::Size size);
  // Takes `matrix`'s storage back as spare when nothing else shares it, it
  // is a whole CV_8UC4 matrix as take gives, and the budget allows; frees
  // it otherwise. `matrix` is empty afterwards.
  void giveBack(cv::Mat& matrix);

 private:
  mutable std::mutex mutex_;
  std::deque<cv::Mat> spare_;  // most recently given back first; guarded by mutex_
  size_t spareBytes_ = 0;      // guarded by mutex_
};

// Borrows a matrix from the shared pool for one scope and gives it back.
class PooledDrawing {
 public:
  PooledDrawing() = default;
  PooledDrawing(const PooledDrawing&) = delete;
  PooledDrawing& operator=(const PooledDrawing&) = delete;
  ~PooledDrawing() {
    if (!matrix_.empty()) DrawingBufferPool::shared().giveBack(matrix_);
  }

  // Once per scope.
  cv::Mat& take(cv::Size size) {
    matrix_ = DrawingBufferPool::shared().take(size);
    return matrix_;
  }

 private:
  cv::Mat matrix_;
};

// DecodedBitmapCache: the process-wide store that keeps the bitmaps of
// images made from data alive, so that drawing an image again does not
// decode it again.
//
// Bounded by a byte budget (the bitmaps' pixel bytes): by default a quarter
// of the machine's memory, at least 1 GiB, as a device's image cache grows
// with the memory it has. The least recently
// used bitmaps are let go first. A budget of 0 turns the cache off (each
// drawing of an image made from data decodes anew), which benchmarks use.
// A bitmap larger than the whole budget is not kept. The image that decoded
// a bitmap is its only user, so it has the cache forget the bitmap when it
// goes; otherwise bitmaps nobody can draw again would fill the budget.
// Thread-safe.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/CGImage.h"

class DecodedBitmapCache {
 public:
  static size_t defaultByteBudget();

  static DecodedBitmapCache& shared();

  // Keeps `bitmap` (or marks it as just used), then trims to the budget.
  void keep(const CGImageRef& bitmap);
  // Lets `bitmap` go, if kept.
  void forget(const CGImage* bitmap);
  void setByteBudget(size_t bytes);
  size_t byteBudget() const;
  size_t usedBytes() const;
  void removeAll();

 private:
  void trimLocked();

  mutable std::mutex mutex_;
  size_t budget_ = defaultByteBudget();         // guarded by mutex_
  size_t used_ = 0;                             // guarded by mutex_
  std::list<CGImageRef> recency_;               // most recent first; guarded by mutex_
  std::unordered_map<const CGImage*, std::list<CGImageRef>::iterator> index_;  // guarded by mutex_
};

// DecodedBitmapCache: the process-wide store that keeps the bitmaps of
// images made from data alive, so that drawing an image again does not
// decode it again.
//
// Bounded by a byte budget (the bitmaps' pixel bytes), a platform setting
// (PlatformSettings::bitmapCacheByteBudget): by default a quarter of the
// machine's memory, at least 1 GiB. A changed budget applies from the cache's
// next keep or usedBytes on. The least recently
// used bitmaps are let go first. A budget of 0 turns the cache off (each
// drawing of an image made from data decodes anew), which benchmarks use.
// A bitmap larger than the whole budget is not kept. The image that decoded
// a bitmap is its only user, so it has the cache forget the bitmap when it
// goes; otherwise bitmaps nobody can draw again would fill the budget.
// The bitmaps' memory comes from BitmapBufferPool, outside the C
// allocator's arenas, so a bitmap let go here is reused by the next decode.
// Thread-safe.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/CGImage.h"

class DecodedBitmapCache {
 public:
  static DecodedBitmapCache& shared();

  // Keeps `bitmap` (or marks it as just used), then trims to the budget.
  void keep(const CGImageRef& bitmap);
  // Lets `bitmap` go, if kept.
  void forget(const CGImage* bitmap);
  size_t byteBudget() const;
  // The bytes kept, once the current budget applies.
  size_t usedBytes();
  void removeAll();

 private:
  void applyBudgetLocked();
  void trimLocked();

  mutable std::mutex mutex_;
  size_t budget_ = 0;                           // the setting as last read; guarded by mutex_
  size_t used_ = 0;                             // guarded by mutex_
  std::list<CGImageRef> recency_;               // most recent first; guarded by mutex_
  std::unordered_map<const CGImage*, std::list<CGImageRef>::iterator> index_;  // guarded by mutex_
};

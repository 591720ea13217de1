// DecodedBitmapCache: the process-wide store that keeps the decoded bitmaps
// of images made from data while they are in use, so that drawing an image
// again soon does not decode it again.
//
// It keeps the working set: a bitmap stays while it has been drawn within
// the last kWorkingSetDrawings drawings (every keep is one drawing, and
// UIImage keeps its bitmap at every use), and a bitmap drawn longer ago is
// let go however much room there is. So a scan that moves on through a
// library hands the memory of the pictures it has passed back to the bitmap
// pool, where the next decodes reuse it, instead of the cache filling its
// budget with pictures nobody draws any more. Work that will draw a picture
// again only much later (a scan comparing a whole window of photos) holds
// the bitmap itself for as long as it knows it needs it.
//
// Bounded by a byte budget (the bitmaps' pixel bytes), a platform setting
// (PlatformSettings::bitmapCacheByteBudget): by default a quarter of the
// machine's memory, at least 1 GiB; beyond it the least recently drawn
// bitmaps go first. A changed budget applies from the cache's next keep or
// usedBytes on. A budget of 0 turns the cache off (each drawing of an image
// made from data decodes anew unless someone holds the bitmap), which
// benchmarks use. A bitmap larger than the whole budget is not kept. The
// image that decoded a bitmap is its only user, so it has the cache forget
// the bitmap when it goes.
//
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/CGImage.h"

class DecodedBitmapCache {
 public:
  // How many drawings back a bitmap counts as in use: enough for several
  // threads each drawing a pair of pictures at once to find theirs again.
  static constexpr uint64_t kWorkingSetDrawings = 32;

  static DecodedBitmapCache& shared();

  // One drawing of `bitmap`: keeps it, or marks it as just drawn if kept,
  // then lets go of what has left the working set or exceeds the budget.
  void keep(const CGImageRef& bitmap);
  // Lets `bitmap` go, if kept.
  void forget(const CGImage* bitmap);
  size_t byteBudget() const;
  // The bytes kept, once the current budget applies.
  size_t usedBytes();
  void removeAll();

 private:
  struct Entry {
    CGImageRef bitmap;
    uint64_t drawnAt;  // the drawing count when last drawn
  };
  using Recency = std::list<Entry>;

  // Lets go of the least recently drawn bitmaps while they lie outside the
  // working set or the bitmaps exceed the budget.
  void trimLocked();
  void eraseLocked(Recency::iterator entry);

  mutable std::mutex mutex_;
  size_t budget_ = 0;      // the setting as last read; guarded by mutex_
  size_t used_ = 0;        // guarded by mutex_
  uint64_t drawings_ = 0;  // guarded by mutex_
  Recency recency_;        // most recently drawn first; guarded by mutex_
  std::unordered_map<const CGImage*, Recency::iterator> index_;  // guarded by mutex_
};

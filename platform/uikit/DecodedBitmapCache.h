// DecodedBitmapCache: the process-wide store that keeps the bitmaps of
// images made from data alive, so that drawing an image again does not
// decode it again.
//
// Bounded by a byte budget (the bitmaps' pixel bytes), a platform setting
// (PlatformSettings::bitmapCacheByteBudget): by default a quarter of the
// machine's memory, at least 1 GiB. A changed budget applies from the cache's
// next keep or usedBytes on. A budget of 0 turns the cache off (each
// drawing of an image made from data decodes anew), which benchmarks use.
// A bitmap larger than the whole budget is not kept. The image that decoded
// a bitmap is its only user, so it has the cache forget the bitmap when it
// goes; otherwise bitmaps nobody can draw again would fill the budget.
// The bitmaps' memory comes from BitmapBufferPool, outside the C
// allocator's arenas, so a bitmap let go here is reused by the next decode.
//
// Which bitmaps stay. A bitmap decoded because someone draws is kept, and
// the least recently used bitmaps are let go to make room for it. A bitmap
// decoded when its image is made has not been drawn yet; it may push out
// bitmaps that have been drawn (the least recently used first) but never one
// that has not. Images are made in bulk (a photo service delivering a whole
// list) before any is drawn: were each new one to push out the oldest, a
// list larger than the budget would leave only its last images cached, and
// drawing it from the start would then miss on every image and push out
// each next one before it is reached. So the first images of such a list
// stay, the rest are decoded again when drawn, and a single image made
// later (its bitmap about to be drawn) still finds room among bitmaps
// already drawn.
//
// Reservations. Whoever holds large pixel buffers for a short while on top
// of the cache (full-size drawings) reserves their bytes; the cache keeps
// its bitmaps within the budget less what is reserved, so that bitmaps and
// drawings together stay within the budget.
//
// Thread-safe.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/CGImage.h"

enum class CacheAdmission {
  // The bitmap is being drawn; any least recently used bitmaps make room.
  ForDrawing,
  // The bitmap was decoded as its image was made; only bitmaps already
  // drawn make room, else it is not kept.
  ForNewImage,
};

class DecodedBitmapCache {
 public:
  static DecodedBitmapCache& shared();

  // Keeps `bitmap` by `admission`, or marks it as just used if kept, then
  // trims to the budget.
  void keep(const CGImageRef& bitmap, CacheAdmission admission);
  // Lets `bitmap` go, if kept.
  void forget(const CGImage* bitmap);
  size_t byteBudget() const;
  // The bytes kept, once the current budget applies.
  size_t usedBytes();
  void removeAll();

  // Bytes others hold beside the cache; the cache trims at once to make
  // room for them. Every reserve is matched by a release of the same bytes.
  void reserve(size_t bytes);
  void release(size_t bytes);
  size_t reservedBytes() const;

 private:
  struct Entry {
    CGImageRef bitmap;
    bool drawn;
  };
  using Recency = std::list<Entry>;

  void applyBudgetLocked();
  size_t roomLocked() const;
  // Lets go of least recently used bitmaps, until `used_ + incoming` fits
  // the room: any of them for a drawing, drawn ones only for a new image.
  void trimLocked(size_t incoming = 0, CacheAdmission admission = CacheAdmission::ForDrawing);
  Recency::iterator eraseLocked(Recency::iterator entry);

  mutable std::mutex mutex_;
  size_t budget_ = 0;       // the setting as last read; guarded by mutex_
  size_t used_ = 0;         // guarded by mutex_
  size_t drawnBytes_ = 0;   // the part of used_ that has been drawn; guarded by mutex_
  size_t reserved_ = 0;     // guarded by mutex_
  Recency recency_;         // most recent first; guarded by mutex_
  std::unordered_map<const CGImage*, Recency::iterator> index_;  // guarded by mutex_
};

/*
 * Keeps recently drawn decoded bitmaps in a list ordered by recency, with a hash index from bitmap
 * pointer to list position so that lookups and moves are constant time. keep advances a drawing
 * counter and moves or adds the bitmap to the front, and trimLocked then drops entries from the
 * back. All state sits behind one mutex.
 */
#include "platform/uikit/DecodedBitmapCache.h"


#include "platform/foundation/PlatformSettings.h"

DecodedBitmapCache& DecodedBitmapCache::shared() {
  // Never destroyed: images owned by other statics forget their bitmaps
  // here at exit, whatever the order of destruction.
  static DecodedBitmapCache* const cache = new DecodedBitmapCache;
  return *cache;
}

void DecodedBitmapCache::keep(const CGImageRef& bitmap) {
  if (!bitmap) return;
  std::lock_guard lock(mutex_);
  budget_ = PlatformSettings::bitmapCacheByteBudget();
  ++drawings_;
  // A hit refreshes the entry's drawing number and splices it to the front without copying, so the
  // index iterator stays valid.
  if (const auto found = index_.find(bitmap.get()); found != index_.end()) {
    found->second->drawnAt = drawings_;
    recency_.splice(recency_.begin(), recency_, found->second);
  } else if (bitmap->byteCount() <= budget_) {
    recency_.push_front({bitmap, drawings_});
    index_.emplace(bitmap.get(), recency_.begin());
    used_ += bitmap->byteCount();
  }
  // Trimming runs on hits too: the counter moved on, so the oldest entry may now fall outside the
  // working set.
  trimLocked();
}

void DecodedBitmapCache::forget(const CGImage* bitmap) {
  CGImageRef released;  // let go outside the lock
  {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(bitmap);
    if (found == index_.end()) return;
    // The copy holds a reference past the scope, so the bitmap's final release happens after
    // mutex_ is unlocked.
    released = found->second->bitmap;
    eraseLocked(found->second);
  }
}

size_t DecodedBitmapCache::byteBudget() const { return PlatformSettings::bitmapCacheByteBudget(); }

size_t DecodedBitmapCache::usedBytes() {
  std::lock_guard lock(mutex_);
  // The setting is read again here, so a lowered budget shrinks the cache even without a new keep.
  budget_ = PlatformSettings::bitmapCacheByteBudget();
  trimLocked();
  return used_;
}

void DecodedBitmapCache::removeAll() {
  std::lock_guard lock(mutex_);
  recency_.clear();
  index_.clear();
  used_ = 0;
}

void DecodedBitmapCache::trimLocked() {
  while (!recency_.empty()) {
    const Entry& oldest = recency_.back();
    // Example: with drawings_ at 40, an entry drawn at 8 is 32 back and goes; one drawn at 9 is 31
    // back and stays while used_ fits the budget.
    const bool outsideWorkingSet = drawings_ - oldest.drawnAt >= kWorkingSetDrawings;
    if (!outsideWorkingSet && used_ <= budget_) return;
    eraseLocked(std::prev(recency_.end()));
  }
}

void DecodedBitmapCache::eraseLocked(Recency::iterator entry) {
  // The byte count and index key are read through the entry, so both run before the list erase
  // invalidates it.
  used_ -= entry->bitmap->byteCount();
  index_.erase(entry->bitmap.get());
  recency_.erase(entry);
}

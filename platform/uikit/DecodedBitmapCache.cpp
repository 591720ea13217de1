#include "platform/uikit/DecodedBitmapCache.h"

#include <algorithm>

#include "platform/foundation/PlatformSettings.h"

DecodedBitmapCache& DecodedBitmapCache::shared() {
  // Never destroyed: images owned by other statics forget their bitmaps
  // here at exit, whatever the order of destruction.
  static DecodedBitmapCache* const cache = new DecodedBitmapCache;
  return *cache;
}

void DecodedBitmapCache::keep(const CGImageRef& bitmap, CacheAdmission admission) {
  if (!bitmap) return;
  const bool drawing = admission == CacheAdmission::ForDrawing;
  std::lock_guard lock(mutex_);
  applyBudgetLocked();
  const size_t bytes = bitmap->byteCount();
  if (const auto found = index_.find(bitmap.get()); found != index_.end()) {
    Entry& entry = *found->second;
    if (drawing && !entry.drawn) {
      entry.drawn = true;
      drawnBytes_ += bytes;
    }
    recency_.splice(recency_.begin(), recency_, found->second);
    return;
  }
  const size_t room = roomLocked();
  if (bytes > room) return;
  // Undrawn bitmaps never make room for a new image's.
  if (!drawing && used_ - drawnBytes_ + bytes > room) return;
  trimLocked(bytes, admission);
  recency_.push_front({bitmap, drawing});
  index_.emplace(bitmap.get(), recency_.begin());
  used_ += bytes;
  if (drawing) drawnBytes_ += bytes;
}

void DecodedBitmapCache::forget(const CGImage* bitmap) {
  CGImageRef released;  // let go outside the lock
  {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(bitmap);
    if (found == index_.end()) return;
    released = found->second->bitmap;
    eraseLocked(found->second);
  }
}

void DecodedBitmapCache::applyBudgetLocked() {
  budget_ = PlatformSettings::bitmapCacheByteBudget();
  trimLocked();
}

size_t DecodedBitmapCache::byteBudget() const { return PlatformSettings::bitmapCacheByteBudget(); }

size_t DecodedBitmapCache::usedBytes() {
  std::lock_guard lock(mutex_);
  applyBudgetLocked();
  return used_;
}

void DecodedBitmapCache::removeAll() {
  std::lock_guard lock(mutex_);
  recency_.clear();
  index_.clear();
  used_ = 0;
  drawnBytes_ = 0;
}

void DecodedBitmapCache::reserve(size_t bytes) {
  std::lock_guard lock(mutex_);
  reserved_ += bytes;
  trimLocked();
}

void DecodedBitmapCache::release(size_t bytes) {
  std::lock_guard lock(mutex_);
  reserved_ -= std::min(bytes, reserved_);
}

size_t DecodedBitmapCache::reservedBytes() const {
  std::lock_guard lock(mutex_);
  return reserved_;
}

size_t DecodedBitmapCache::roomLocked() const { return budget_ > reserved_ ? budget_ - reserved_ : 0; }

void DecodedBitmapCache::trimLocked(size_t incoming, CacheAdmission admission) {
  const bool drawnOnly = admission == CacheAdmission::ForNewImage;
  const size_t room = roomLocked();
  auto entry = recency_.end();
  while (used_ + incoming > room && entry != recency_.begin()) {
    --entry;
    if (drawnOnly && !entry->drawn) continue;
    entry = eraseLocked(entry);
  }
}

DecodedBitmapCache::Recency::iterator DecodedBitmapCache::eraseLocked(Recency::iterator entry) {
  const size_t bytes = entry->bitmap->byteCount();
  used_ -= bytes;
  if (entry->drawn) drawnBytes_ -= bytes;
  index_.erase(entry->bitmap.get());
  return recency_.erase(entry);
}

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
  std::lock_guard lock(mutex_);
  applyBudgetLocked();
  if (const auto found = index_.find(bitmap.get()); found != index_.end()) {
    recency_.splice(recency_.begin(), recency_, found->second);
    return;
  }
  if (bitmap->byteCount() > budget_) return;
  if (admission == CacheAdmission::OnlyIntoFreeRoom && used_ + bitmap->byteCount() > roomLocked()) return;
  recency_.push_front(bitmap);
  index_.emplace(bitmap.get(), recency_.begin());
  used_ += bitmap->byteCount();
  trimLocked();
}

void DecodedBitmapCache::forget(const CGImage* bitmap) {
  CGImageRef released;  // let go outside the lock
  {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(bitmap);
    if (found == index_.end()) return;
    released = std::move(*found->second);
    used_ -= released->byteCount();
    recency_.erase(found->second);
    index_.erase(found);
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

void DecodedBitmapCache::trimLocked() {
  const size_t room = roomLocked();
  while (used_ > room && !recency_.empty()) {
    used_ -= recency_.back()->byteCount();
    index_.erase(recency_.back().get());
    recency_.pop_back();
  }
}

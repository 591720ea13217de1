#include "modules/ScanWorkingSet.h"

#include <algorithm>
#include <exception>

namespace {

std::vector<UIImagePtr> imagesOf(const std::vector<LoadedImageEntry>& entries) {
  std::vector<UIImagePtr> images;
  images.reserve(entries.size());
  for (const LoadedImageEntry& entry : entries) images.push_back(entry.image);
  return images;
}

}  // namespace

ScanWorkingSet::ScanWorkingSet(const std::vector<LoadedImageEntry>& entries, size_t heldByteBudget)
    : images_(imagesOf(entries)), heldByteBudget_(heldByteBudget), photos_(entries.size()) {}

void ScanWorkingSet::resumeAt(size_t start) {
  std::vector<CGImageRef> released;  // let go outside the lock
  std::lock_guard lock(mutex_);
  if (start > passedBelow_) {
    releaseBelowLocked(std::min(start, photos_.size()), released);
  } else {
    passedBelow_ = start;
  }
}

void ScanWorkingSet::need(size_t index, size_t decodeAhead) {
  std::unique_lock lock(mutex_);
  furthestNeeded_ = std::max(furthestNeeded_, index);
  for (;;) {
    Photo& photo = photos_[index];
    if (photo.decode == Decode::Settled) return;
    if (photo.decode == Decode::NotStarted) {
      photo.decode = Decode::Running;
      decodeLocked(index, lock);
      return;
    }
    // Running on another thread: decode what lies ahead meanwhile.
    if (const std::optional<size_t> ahead = claimAheadLocked(decodeAhead)) {
      decodeLocked(*ahead, lock);
    } else {
      settled_.wait(lock);
    }
  }
}

void ScanWorkingSet::decodeLocked(size_t index, std::unique_lock<std::mutex>& lock) {
  const UIImagePtr& image = images_[index];
  CGImageRef bitmap;
  lock.unlock();
  try {
    if (image) bitmap = image->CGImage();
  } catch (const std::exception&) {
    // Settled without a bitmap all the same, or the threads waiting for it
    // would wait for ever; whoever draws the image meets the failure itself.
  }
  lock.lock();
  Photo& photo = photos_[index];
  photo.decode = Decode::Settled;
  if (bitmap && index >= passedBelow_ && heldBytes_ + bitmap->byteCount() <= heldByteBudget_) {
    heldBytes_ += bitmap->byteCount();
    photo.held = std::move(bitmap);
  }
  settled_.notify_all();
  if (bitmap) {
    // Not held: the last reference may be this one, so it goes outside the lock.
    lock.unlock();
    bitmap.reset();
    lock.lock();
  }
}

std::optional<size_t> ScanWorkingSet::claimAheadLocked(size_t decodeAhead) {
  // A photo decoded past the budget would not be held, and so decoded again
  // when it is needed.
  if (heldBytes_ >= heldByteBudget_) return std::nullopt;
  const size_t end = std::min(photos_.size(), furthestNeeded_ + decodeAhead + 1);
  for (aheadCursor_ = std::max(aheadCursor_, passedBelow_); aheadCursor_ < end; ++aheadCursor_) {
    Photo& photo = photos_[aheadCursor_];
    if (photo.decode == Decode::NotStarted && images_[aheadCursor_]) {
      photo.decode = Decode::Running;
      return aheadCursor_++;
    }
  }
  return std::nullopt;
}

void ScanWorkingSet::releaseThrough(size_t index) {
  std::vector<CGImageRef> released;  // let go outside the lock
  std::lock_guard lock(mutex_);
  releaseBelowLocked(std::min(index + 1, photos_.size()), released);
}

void ScanWorkingSet::releaseAll() {
  std::vector<CGImageRef> released;
  std::lock_guard lock(mutex_);
  passedBelow_ = 0;
  releaseBelowLocked(photos_.size(), released);
}

void ScanWorkingSet::releaseBelowLocked(size_t end, std::vector<CGImageRef>& released) {
  for (size_t k = passedBelow_; k < end; ++k) {
    Photo& photo = photos_[k];
    // A decode still running settles unheld, being below the mark by then.
    if (photo.decode != Decode::Settled) continue;
    photo.decode = Decode::NotStarted;  // a scan resumed lower decodes it anew
    if (photo.held) {
      heldBytes_ -= photo.held->byteCount();
      released.push_back(std::move(photo.held));
    }
  }
  passedBelow_ = std::max(passedBelow_, end);
}

size_t ScanWorkingSet::heldBytes() const {
  std::lock_guard lock(mutex_);
  return heldBytes_;
}

bool ScanWorkingSet::holds(size_t index) const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(photos_.at(index).held);
}

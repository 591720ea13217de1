/*
 * Hands out byte buffers for bitmaps. Requests that are not pooled come from operator new. Pooled
 * ones get a slot in a huge-page mapping (a slab) of equal slots of one rounded capacity.
 * takeable_ indexes slabs with a slot to give, by capacity, in TakeOrder. Empty slabs go on
 * unused_, newest first, and are unmapped from its old end while spare bytes exceed the bound. All
 * bookkeeping is under mutex_, but mapping and unmapping happen outside it.
 */
#include "platform/uikit/BitmapBufferPool.h"

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "platform/foundation/HugePageMapping.h"
#include "platform/foundation/SanitizerBuild.h"

namespace {

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

size_t pageBytes() {
  static const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

size_t mappedCapacity(size_t bytes) {
  // Sizes below a huge page round up to whole pages and larger ones to whole huge pages. Nearby
  // sizes therefore often share a capacity and its slabs.
  return roundUp(bytes, bytes >= kHugePageBytes ? kHugePageBytes
                                                                   : pageBytes());
}

// Slabs of small slots stay within this, so that a slab partly in use, whose
// spare slots cannot be given back, holds little.
constexpr size_t kMaxSlabBytes = size_t{32} << 20;
constexpr size_t kMaxSlotsPerSlab = 32;

// The slot count whose slab wastes least of its huge pages: the smallest
// one wasting at most 3%, else the least wasteful one.
size_t slotsPerSlab(size_t capacity) {
  if (capacity >= kHugePageBytes) return 1;
  size_t best = 0, bestWaste = 0, bestLength = 0;
  // Example in huge-page units: capacity 0.75 wastes 25% with 1, 2 or 3 slots and nothing with 4,
  // so 4 is returned. The search stops at 32 slots, or once a slab would exceed kMaxSlabBytes.
  for (size_t slots = 1; slots <= kMaxSlotsPerSlab; ++slots) {
    const size_t used = slots * capacity;
    const size_t length = roundUp(used, kHugePageBytes);
    if (length > kMaxSlabBytes) break;
    const size_t waste = length - used;
    if (waste * 100 <= length * 3) return slots;
    if (best == 0 || waste * bestLength < bestWaste * length) {  // waste / length below the best's
      best = slots;
      bestWaste = waste;
      bestLength = length;
    }
  }
  return best;
}

size_t slabLength(size_t capacity, size_t slots) {
  return roundUp(slots * capacity, kHugePageBytes);
}

}  // namespace

// The source is left empty, so its own reset gives nothing back.
BitmapBuffer::BitmapBuffer(BitmapBuffer&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      knownZero_(std::exchange(other.knownZero_, false)) {}

BitmapBuffer& BitmapBuffer::operator=(BitmapBuffer&& other) noexcept {
  if (this != &other) {
    reset();
    pool_ = std::exchange(other.pool_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    knownZero_ = std::exchange(other.knownZero_, false);
  }
  return *this;
}

void BitmapBuffer::reset() {
  // pool_ is used only when data_ is set, so an empty buffer, such as one from take(0), needs no
  // pool.
  if (data_) pool_->giveBack(data_, capacity_);
  pool_ = nullptr;
  data_ = nullptr;
  capacity_ = 0;
  knownZero_ = false;
}

BitmapBufferPool& BitmapBufferPool::shared() {
  // Never destroyed: bitmaps owned by other statics give their buffers back
  // at exit, whatever the order of destruction.
  static BitmapBufferPool* const pool =
      new BitmapBufferPool(kSanitizerBuild ? Storage::Heap : Storage::Mapped, kDefaultSpareByteBound);
  return *pool;
}

BitmapBufferPool::BitmapBufferPool(Storage storage, size_t spareByteBound)
    : storage_(storage), spareByteBound_(storage == Storage::Heap ? 0 : spareByteBound) {}

BitmapBufferPool::~BitmapBufferPool() {
  for (const auto& [base, slab] : slabs_) unmapHugePages(slab.base, slab.length);
}

bool BitmapBufferPool::TakeOrder::operator()(const Slab* a, const Slab* b) const {
  const bool aHasSpare = !a->spareSlots.empty();
  const bool bHasSpare = !b->spareSlots.empty();
  // Slabs with spare slots come first, so given-back memory is reused before fresh slots. Fuller
  // slabs come next, so emptier ones can drain and be unmapped. The address makes the order
  // strict.
  if (aHasSpare != bHasSpare) return aHasSpare;
  if (a->inUse() != b->inUse()) return a->inUse() > b->inUse();
  if (a->lastGivenBack != b->lastGivenBack) return a->lastGivenBack > b->lastGivenBack;
  return std::less<const Slab*>()(a, b);
}

bool BitmapBufferPool::isPooled(size_t capacity) const {
  return storage_ == Storage::Mapped && capacity >= kMappedBufferBytes;
}

BitmapBuffer BitmapBufferPool::take(size_t bytes) {
  if (bytes == 0) return {};
  if (!isPooled(bytes)) return BitmapBuffer(this, static_cast<uint8_t*>(::operator new(bytes)), bytes, false);
  const size_t capacity = mappedCapacity(bytes);
  {
    std::lock_guard lock(mutex_);
    // A capacity's set is erased once it empties, so begin() is always a slab.
    if (const auto found = takeable_.find(capacity); found != takeable_.end()) {
      return takeSlot(**found->second.begin());
    }
  }
  const size_t slots = slotsPerSlab(capacity);
  const size_t length = slabLength(capacity, slots);
  // The mapping is made without the lock so it does not block other takes and gives. Two threads
  // may each map a slab of the same capacity.
  uint8_t* const base = mapHugePages(length);
  std::lock_guard lock(mutex_);
  Slab& slab = slabs_.try_emplace(reinterpret_cast<uintptr_t>(base)).first->second;
  slab.base = base;
  slab.length = length;
  slab.capacity = capacity;
  slab.slotCount = slots;
  slab.unusedEntry = unused_.end();
  return takeSlot(slab);
}

BitmapBuffer BitmapBufferPool::takeSlot(Slab& slab) {
  const size_t capacity = slab.capacity;
  const auto takeable = takeable_.try_emplace(capacity).first;
  takeable->second.erase(&slab);  // before its order changes
  // A slab taken from is in use, so it leaves the unused list and cannot be evicted.
  if (slab.unusedEntry != unused_.end()) {
    unused_.erase(slab.unusedEntry);
    slab.unusedEntry = unused_.end();
  }
  size_t slot;
  bool knownZero;
  if (!slab.spareSlots.empty()) {
    slot = slab.spareSlots.back();
    slab.spareSlots.pop_back();
    spareBytes_ -= capacity;
    // A reused slot still holds what its last user wrote, so it is not known zero. Only a slot
    // never handed out before is.
    knownZero = false;
  } else {
    slot = slab.handedOut++;
    knownZero = true;
  }
  // The slab goes back into the set only while a slot is still free, and a set left empty is
  // erased.
  if (slab.inUse() < slab.slotCount) {
    takeable->second.insert(&slab);
  } else if (takeable->second.empty()) {
    takeable_.erase(takeable);
  }
  return BitmapBuffer(this, slab.base + slot * capacity, capacity, knownZero);
}

BitmapBufferPool::Unmapping BitmapBufferPool::forget(Slab& slab) {
  if (const auto takeable = takeable_.find(slab.capacity); takeable != takeable_.end()) {
    takeable->second.erase(&slab);
    if (takeable->second.empty()) takeable_.erase(takeable);
  }
  if (slab.unusedEntry != unused_.end()) unused_.erase(slab.unusedEntry);
  spareBytes_ -= slab.spareSlots.size() * slab.capacity;
  const Unmapping unmapping{slab.base, slab.length};
  slabs_.erase(reinterpret_cast<uintptr_t>(slab.base));
  return unmapping;
}

void BitmapBufferPool::giveBack(uint8_t* data, size_t capacity) {
  if (!isPooled(capacity)) {
    ::operator delete(data);
    return;
  }
  std::vector<Unmapping> unmappings;  // unmapped outside the lock
  {
    std::lock_guard lock(mutex_);
    // data must come from this pool. Its slab is the one with the greatest base not above data,
    // and its slot index is (data - base) / capacity.
    Slab& slab = std::prev(slabs_.upper_bound(reinterpret_cast<uintptr_t>(data)))->second;
    auto& takeable = takeable_[capacity];
    takeable.erase(&slab);  // before its order changes
    slab.spareSlots.push_back(static_cast<size_t>(data - slab.base) / capacity);
    slab.lastGivenBack = ++clock_;
    spareBytes_ += capacity;
    takeable.insert(&slab);
    if (slab.inUse() == 0) {
      if (slab.spareSlots.size() * capacity > spareByteBound_) {
        unmappings.push_back(forget(slab));  // could never be kept: push nothing else out for it
      } else {
        unused_.push_front(&slab);
        slab.unusedEntry = unused_.begin();
      }
    }
    while (spareBytes_ > spareByteBound_ && !unused_.empty()) unmappings.push_back(forget(*unused_.back()));
  }
  for (const Unmapping& unmapping : unmappings) unmapHugePages(unmapping.base, unmapping.length);
}

size_t BitmapBufferPool::spareBytes() const {
  std::lock_guard lock(mutex_);
  return spareBytes_;
}

#include "platform/uikit/BitmapBufferPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/graphics/SanitizerBuild.h"

namespace {

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

size_t pageBytes() {
  static const size_t bytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

size_t mappedCapacity(size_t bytes) {
  return roundUp(bytes, bytes >= BitmapBufferPool::kHugePageBytes ? BitmapBufferPool::kHugePageBytes
                                                                   : pageBytes());
}

// Maps `capacity` bytes (a multiple of the page size). Huge-page sized
// buffers are cut out of a mapping one huge page larger, so that they start
// on a huge-page boundary, and the slack around them is unmapped.
uint8_t* mapBuffer(size_t capacity) {
  const bool huge = capacity >= BitmapBufferPool::kHugePageBytes;
  const size_t length = huge ? capacity + BitmapBufferPool::kHugePageBytes : capacity;
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(mapping);
  if (!huge) return start;
  auto* aligned = reinterpret_cast<uint8_t*>(
      roundUp(reinterpret_cast<uintptr_t>(start), BitmapBufferPool::kHugePageBytes));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  uint8_t* end = aligned + capacity;
  if (start + length > end) munmap(end, static_cast<size_t>(start + length - end));
  madvise(aligned, capacity, MADV_HUGEPAGE);  // advice only: failure is harmless
  return aligned;
}

}  // namespace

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
  for (const Spare& spare : recency_) munmap(spare.data, spare.capacity);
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
    if (const auto found = byCapacity_.find(capacity); found != byCapacity_.end()) {
      const Recency::iterator newest = found->second.back();
      found->second.pop_back();
      if (found->second.empty()) byCapacity_.erase(found);
      uint8_t* data = newest->data;
      recency_.erase(newest);
      spareBytes_ -= capacity;
      return BitmapBuffer(this, data, capacity, false);
    }
  }
  return BitmapBuffer(this, mapBuffer(capacity), capacity, true);
}

void BitmapBufferPool::giveBack(uint8_t* data, size_t capacity) {
  if (!isPooled(capacity)) {
    ::operator delete(data);
    return;
  }
  if (capacity > spareByteBound_) {
    munmap(data, capacity);
    return;
  }
  std::vector<Spare> unmapped;  // unmapped outside the lock
  {
    std::lock_guard lock(mutex_);
    recency_.push_front({data, capacity});
    byCapacity_[capacity].push_back(recency_.begin());
    spareBytes_ += capacity;
    while (spareBytes_ > spareByteBound_) {
      const Spare oldest = recency_.back();
      // The oldest spare buffer of all is the oldest of its capacity too.
      auto& sameCapacity = byCapacity_[oldest.capacity];
      sameCapacity.pop_front();
      if (sameCapacity.empty()) byCapacity_.erase(oldest.capacity);
      recency_.pop_back();
      spareBytes_ -= oldest.capacity;
      unmapped.push_back(oldest);
    }
  }
  for (const Spare& spare : unmapped) munmap(spare.data, spare.capacity);
}

size_t BitmapBufferPool::spareBytes() const {
  std::lock_guard lock(mutex_);
  return spareBytes_;
}

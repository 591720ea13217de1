// BitmapBufferPool: the memory decoded bitmaps live in, reused from one
// decode to the next.
//
// A scan decodes far more bitmaps than the decoded-bitmap cache keeps, so
// every decode is matched by an eviction. Freed back to the C allocator and
// returned to the system, each new bitmap would fault in fresh zeroed pages,
// and on a virtual machine those faults cost more than the decoding; kept in
// the allocator instead, the buffers freed on one thread's arena are not
// reused by another's, and the process grows far past the cache's budget.
// So buffers of at least kMappedBufferBytes are never in malloc's arenas:
//  - those of at least kHugePageBytes are mappings of their own, starting on
//    a huge-page boundary and advised to use transparent huge pages;
//  - smaller ones are slots of a slab: one such huge-page mapping cut into
//    slots of a single capacity. On a virtual machine a 4 KiB page fault
//    costs nearly as much as a 2 MiB one, so filling the cache with 1.2 MB
//    bitmaps through pages of their own would take 300 faults each, and the
//    first touch would cost more than the decoding. The slot count is chosen
//    per capacity so that the slab's unused tail is small (at most ~3% where
//    32 MiB allow it): the tail shares a huge page with the last slot, so it
//    is resident once that slot is written.
// A buffer given back is kept as spare, and the next take of the same
// capacity gets a spare one again with its pages still resident (for slots:
// the slab with the most slots in use first, so that the emptier slabs drain,
// then the most recently given back). A slot never handed out since its slab
// was mapped is taken only when no spare one of its capacity is left.
// The pool keeps memory, never content: a taken buffer's bytes are
// unspecified unless BitmapBuffer::knownZero says otherwise.
//
// Resident memory beyond the buffers in use: spare buffers, bounded by the
// pool's spare byte bound, and the slabs' tails and unwritten slots that
// share a huge page with a written one. Beyond the bound, mappings with
// nothing in use are unmapped, the longest unused first; one whose spare
// alone exceeds the bound goes at once. A slab with a slot in use cannot be
// unmapped, so spare may exceed the bound by the spare slots of the slabs
// still partly in use: at most (slots per slab - 1) slots each. Taking from
// the fullest slab keeps those few: when buffers are given back in about the
// order they were taken (the cache's eviction order), about one slab per
// capacity is partly in use.
//
// Smaller buffers come from the heap; so do all buffers in sanitizer builds
// (Storage::Heap), where nothing is kept so that the sanitizer sees every
// use after free.
//
// Errors: take throws std::bad_alloc when memory cannot be had.
// Thread safety: take and the buffers' release may run on any thread; one
// mutex guards the bookkeeping, and mapping and unmapping run outside it. A
// pool must outlive its buffers; the shared one is never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/foundation/HugePageMapping.h"

class BitmapBufferPool;

// One buffer taken from a pool; gives it back when destroyed. Move-only.
class BitmapBuffer {
 public:
  BitmapBuffer() = default;
  BitmapBuffer(BitmapBuffer&& other) noexcept;
  BitmapBuffer& operator=(BitmapBuffer&& other) noexcept;
  BitmapBuffer(const BitmapBuffer&) = delete;
  BitmapBuffer& operator=(const BitmapBuffer&) = delete;
  ~BitmapBuffer() { reset(); }

  uint8_t* data() const { return data_; }
  // At least the bytes asked for.
  size_t capacity() const { return capacity_; }
  // True for memory that has not been written since the kernel zeroed it.
  bool knownZero() const { return knownZero_; }
  // Gives the buffer back to its pool; empty afterwards.
  void reset();

 private:
  friend class BitmapBufferPool;
  BitmapBuffer(BitmapBufferPool* pool, uint8_t* data, size_t capacity, bool knownZero)
      : pool_(pool), data_(data), capacity_(capacity), knownZero_(knownZero) {}

  BitmapBufferPool* pool_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  bool knownZero_ = false;
};

class BitmapBufferPool {
 public:
  enum class Storage { Mapped, Heap };

  static constexpr size_t kMappedBufferBytes = size_t{64} << 10;
  // Spare memory is resident on top of the bitmaps in use, so it counts
  // against the process's memory bound. A scan lets the bitmaps of the
  // photos it has passed go a few at a time (as it commits outer photos,
  // and as the decoded-bitmap cache's working set moves on), while each of
  // its threads decodes the next photo: spare room for about a bitmap per
  // thread lets those decodes reuse the memory let go instead of faulting
  // in fresh pages, which on a virtual machine cost more than the decoding.
  static constexpr size_t kDefaultSpareByteBound = size_t{512} << 20;

  // Mapped with kDefaultSpareByteBound, or Heap in sanitizer builds.
  static BitmapBufferPool& shared();

  BitmapBufferPool(Storage storage, size_t spareByteBound);
  ~BitmapBufferPool();
  BitmapBufferPool(const BitmapBufferPool&) = delete;
  BitmapBufferPool& operator=(const BitmapBufferPool&) = delete;

  // A buffer of at least `bytes` (none for 0), content unspecified.
  BitmapBuffer take(size_t bytes);

  size_t spareBytes() const;
  size_t spareByteBound() const { return spareByteBound_; }

 private:
  friend class BitmapBuffer;
  struct Slab;
  using UnusedSlabs = std::list<Slab*>;
  // One mapping cut into slotCount slots of `capacity` bytes; a buffer of a
  // huge-page capacity is a slab of one slot.
  struct Slab {
    uint8_t* base;
    size_t length;
    size_t capacity;
    size_t slotCount;
    size_t handedOut = 0;            // slots [0, handedOut) have been handed out
    std::vector<size_t> spareSlots;  // given back, most recently last
    uint64_t lastGivenBack = 0;
    UnusedSlabs::iterator unusedEntry;  // valid while inUse() == 0

    // Handed out and not given back since.
    size_t inUse() const { return handedOut - spareSlots.size(); }
  };
  // The slab to take a slot from first: one with a spare slot, then the one
  // with the most slots in use, then the one most recently given a slot back.
  struct TakeOrder {
    bool operator()(const Slab* a, const Slab* b) const;
  };
  struct Unmapping {
    uint8_t* base;
    size_t length;
  };

  void giveBack(uint8_t* data, size_t capacity);
  bool isPooled(size_t capacity) const;
  // Hands out one of `slab`'s slots, which must have one free.
  BitmapBuffer takeSlot(Slab& slab);
  // Forgets `slab` (none of whose slots is in use) and says what to unmap.
  Unmapping forget(Slab& slab);

  const Storage storage_;
  const size_t spareByteBound_;
  mutable std::mutex mutex_;
  std::map<uintptr_t, Slab> slabs_;  // by base address; guarded by mutex_
  // Per capacity, the slabs with a free slot; guarded by mutex_
  std::unordered_map<size_t, std::set<Slab*, TakeOrder>> takeable_;
  UnusedSlabs unused_;       // slabs with no slot in use, most recently first; guarded by mutex_
  uint64_t clock_ = 0;       // counts buffers given back; guarded by mutex_
  size_t spareBytes_ = 0;    // guarded by mutex_
};

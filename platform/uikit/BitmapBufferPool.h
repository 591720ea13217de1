// BitmapBufferPool: the memory decoded bitmaps live in, reused from one
// decode to the next.
//
// A scan decodes far more bitmaps than the decoded-bitmap cache keeps, so
// every decode is matched by an eviction. Freed back to the C allocator and
// returned to the system, each new bitmap would fault in fresh zeroed pages,
// and on a virtual machine those faults cost more than the decoding; kept in
// the allocator instead, the buffers freed on one thread's arena are not
// reused by another's, and the process grows far past the cache's budget.
// So buffers of at least kMappedBufferBytes are mappings of their own, never
// in malloc's arenas. Those of at least kHugePageBytes start on a huge-page
// boundary and are advised to use transparent huge pages. A buffer given
// back is kept as spare, and the next take of the same capacity gets it
// again with its pages still resident. Spare memory is bounded: beyond
// the pool's spare byte bound the longest unused spare buffers are unmapped.
// It keeps memory, never content: a taken buffer's bytes are unspecified
// unless BitmapBuffer::knownZero says otherwise.
//
// Smaller buffers come from the heap; so do all buffers in sanitizer builds
// (Storage::Heap), where nothing is kept so that the sanitizer sees every
// use after free.
//
// Errors: take throws std::bad_alloc when memory cannot be had.
// Thread safety: take and the buffers' release may run on any thread. A
// pool must outlive its buffers; the shared one is never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>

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
  static constexpr size_t kHugePageBytes = size_t{2} << 20;
  // Spare memory is resident on top of the bitmaps in use, so it counts
  // against the process's memory bound. A scan's steady state needs only
  // the few buffers between one decode and the eviction that follows it.
  // Small bitmaps gain most (a 1.2 MB bitmap is 300 page faults); a huge-page
  // buffer's faults cost about the zeroing it needs anyway, so a bound
  // holding just one 12-megapixel bitmap loses little there.
  static constexpr size_t kDefaultSpareByteBound = size_t{64} << 20;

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
  struct Spare {
    uint8_t* data;
    size_t capacity;
  };
  using Recency = std::list<Spare>;

  void giveBack(uint8_t* data, size_t capacity);
  bool isPooled(size_t capacity) const;

  const Storage storage_;
  const size_t spareByteBound_;
  mutable std::mutex mutex_;
  Recency recency_;  // most recently given back first; guarded by mutex_
  // Per capacity, that capacity's entries of recency_, oldest first; guarded by mutex_
  std::unordered_map<size_t, std::deque<Recency::iterator>> byCapacity_;
  size_t spareBytes_ = 0;  // guarded by mutex_
};

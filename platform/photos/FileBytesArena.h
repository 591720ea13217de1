// FileBytesArena: memory for the bytes of photo files read whole, carved
// one block after another from huge-page mappings.
//
// The photo service reads files in bulk (a scan loads a whole library at
// once), and their bytes live about as long as each other. Read into memory
// of their own, they would fault in fresh 4 KiB pages, and on a virtual
// machine those faults cost more than the reading itself; carved from 2 MiB
// mappings (HugePageMapping.h), a whole library faults in one page per
// 2 MiB. A mapping is let go when the last block carved from it is, so a
// block kept long keeps its whole mapping resident: the arena suits blocks
// that are dropped together, as a library's files are. A block too large to
// share a mapping gets one of its own. Sanitizer builds take every block
// from the heap, so that the sanitizer watches each one.
//
// Blocks start on 64-byte boundaries. Thread-safe. Blocks are never written
// through the arena again: a block's bytes are its taker's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class FileBytesArena {
 public:
  // Blocks share mappings of this size; larger ones get one of their own.
  static constexpr size_t kMappingBytes = size_t{32} << 20;
  static constexpr size_t kLargestSharedBlock = kMappingBytes / 4;

  struct Block {
    uint8_t* data = nullptr;
    std::shared_ptr<const void> owner;  // keeps `data` alive
  };

  static FileBytesArena& shared();

  // `bytes` bytes (none for 0), content unspecified. Throws std::bad_alloc
  // when the memory cannot be had.
  Block allocate(size_t bytes);

 private:
  struct Mapping;

  std::mutex mutex_;
  std::shared_ptr<Mapping> current_;  // the mapping new blocks are carved from; guarded by mutex_
  size_t used_ = 0;                   // bytes of current_ carved so far; guarded by mutex_
};

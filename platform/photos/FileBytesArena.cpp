/*
 * Hands out 64-byte-aligned blocks by bumping an offset through a shared 32 MiB mapping under a
 * mutex. Each block's owner holds a reference to its mapping, so a mapping is unmapped only when
 * its last block is dropped. Larger requests get a mapping of their own, and sanitizer builds use
 * aligned heap arrays.
 */
#include "platform/photos/FileBytesArena.h"

#include <new>

#include "platform/foundation/HugePageMapping.h"
#include "platform/foundation/SanitizerBuild.h"

namespace {

// Blocks start on cache lines, as the decoders' reads like.
constexpr size_t kBlockAlignment = 64;

// Rounds up to a multiple of 64: 100 gives 163 / 64 * 64 = 128, and 128 stays 128.
size_t aligned(size_t bytes) { return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment; }

}  // namespace

struct FileBytesArena::Mapping {
  explicit Mapping(size_t length) : start(mapHugePages(length)), length(length) {}
  ~Mapping() { unmapHugePages(start, length); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  uint8_t* const start;
  const size_t length;
};

FileBytesArena& FileBytesArena::shared() {
  // Never destroyed: blocks held by other statics may outlive it.
  static FileBytesArena* const arena = new FileBytesArena;
  return *arena;
}

FileBytesArena::Block FileBytesArena::allocate(size_t bytes) {
  if (bytes == 0) return {};
  if (kSanitizerBuild) {
    constexpr std::align_val_t alignment{kBlockAlignment};
    std::shared_ptr<uint8_t> storage(new (alignment) uint8_t[bytes],
                                     [](uint8_t* block) { operator delete[](block, alignment); });
    return {storage.get(), storage};
  }
  if (bytes > kLargestSharedBlock) {
    auto mapping = std::make_shared<const Mapping>(hugePageLength(bytes));
    return {mapping->start, mapping};
  }
  std::shared_ptr<Mapping> mapping;
  size_t offset = 0;
  {
    std::lock_guard lock(mutex_);
    // The unused tail of a full mapping is abandoned, and the old mapping lives on through its
    // blocks. A fresh mapping always fits the request, since bytes is at most a quarter of it
    // here.
    if (!current_ || used_ + bytes > kMappingBytes) {
      current_ = std::make_shared<Mapping>(kMappingBytes);
      used_ = 0;
    }
    mapping = current_;
    offset = used_;
    // Aligning the end keeps the next offset on 64 bytes: used_ 0 and bytes 100 give offset 0,
    // then used_ 128.
    used_ = aligned(used_ + bytes);
  }
  return {mapping->start + offset, mapping};
}

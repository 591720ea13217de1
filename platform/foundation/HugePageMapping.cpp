#include "platform/foundation/HugePageMapping.h"

#include <sys/mman.h>

#include <new>

size_t hugePageLength(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

uint8_t* mapHugePages(size_t length) {
  // Cut out of a mapping one huge page larger, the slack around it unmapped.
  const size_t mappedLength = length + kHugePageBytes;
  void* mapping = mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(mapping);
  auto* aligned = reinterpret_cast<uint8_t*>(hugePageLength(reinterpret_cast<uintptr_t>(start)));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  uint8_t* end = aligned + length;
  if (start + mappedLength > end) munmap(end, static_cast<size_t>(start + mappedLength - end));
  madvise(aligned, length, MADV_HUGEPAGE);  // advice only: failure is harmless
  return aligned;
}

void unmapHugePages(uint8_t* start, size_t length) { munmap(start, length); }

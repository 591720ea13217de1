// HugePageMapping: anonymous memory mapped on huge-page boundaries and
// advised to use transparent huge pages.
//
// Memory filled in bulk (decoded bitmaps, pixel matrices, photo files) would
// otherwise fault in one fresh 4 KiB page at a time, and on a virtual machine
// such a fault costs nearly as much as that of a whole 2 MiB page: from these
// mappings the same bytes take 512 times fewer faults. The advice may be
// declined by the kernel; the memory is there all the same.
//
// Plain functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// `bytes` rounded up to whole huge pages.
size_t hugePageLength(size_t bytes);

// Maps `length` bytes, a multiple of kHugePageBytes, starting on a huge-page
// boundary. Throws std::bad_alloc when the memory cannot be had.
uint8_t* mapHugePages(size_t length);
// Unmaps what mapHugePages(length) gave.
void unmapHugePages(uint8_t* start, size_t length);

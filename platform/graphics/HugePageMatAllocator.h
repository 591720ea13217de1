// HugePageMatAllocator: where OpenCV matrices get their pixel storage.
//
// A full-size photo matrix is tens of megabytes, and every drawing and score
// makes fresh ones. With the standard allocator each such buffer is a new
// mapping whose every 4 KiB page faults on first touch, and on a virtual
// machine those faults cost more than the pixel work itself. Buffers of at
// least kLargeBufferBytes are therefore mapped on 2 MiB boundaries and marked
// for transparent huge pages (madvise), which cuts the faults 512-fold; they
// are unmapped when the last matrix lets go, so nothing is kept or reused.
// Smaller buffers go through OpenCV's own allocator.
//
// installAsDefault() makes it OpenCV's default allocator. The graphics library
// does so before main (see CGContext.cpp), while the process has one thread;
// sanitizer builds keep the standard allocator so that every buffer stays
// under the sanitizer's watch.
//
// Thread safety: allocate and deallocate may be called from any thread.
#pragma once

#include <cstddef>
#include <opencv2/core.hpp>

class HugePageMatAllocator final : public cv::MatAllocator {
 public:
  static constexpr size_t kLargeBufferBytes = size_t{4} << 20;

  static HugePageMatAllocator& shared();
  // Returns whether it was installed (false in sanitizer builds).
  static bool installAsDefault();

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const override;
  bool allocate(cv::UMatData* data, cv::AccessFlag accessFlags,
                cv::UMatUsageFlags usageFlags) const override;
  void deallocate(cv::UMatData* data) const override;
};

#include "platform/graphics/HugePageMatAllocator.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/graphics/SanitizerBuild.h"

namespace {

constexpr size_t kHugePageBytes = size_t{2} << 20;

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// The whole mapping of a large buffer: its size rounded up to huge pages,
// plus one huge page of slack to align the start.
size_t mappingLength(size_t bufferBytes) { return roundUp(bufferBytes, kHugePageBytes) + kHugePageBytes; }

uchar* mapLargeBuffer(size_t bytes, uchar** mappingStart) {
  const size_t length = mappingLength(bytes);
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* start = static_cast<uchar*>(mapping);
  auto* aligned = reinterpret_cast<uchar*>(roundUp(reinterpret_cast<uintptr_t>(start), kHugePageBytes));
  madvise(aligned, roundUp(bytes, kHugePageBytes), MADV_HUGEPAGE);  // advice only: failure is harmless
  *mappingStart = start;
  return aligned;
}

}  // namespace

HugePageMatAllocator& HugePageMatAllocator::shared() {
  static HugePageMatAllocator allocator;
  return allocator;
}

bool HugePageMatAllocator::installAsDefault() {
  if (kSanitizerBuild) return false;
  cv::Mat::setDefaultAllocator(&shared());
  return true;
}

cv::UMatData* HugePageMatAllocator::allocate(int dims, const int* sizes, int type, void* data0,
                                             size_t* step, cv::AccessFlag, cv::UMatUsageFlags) const {
  // Steps as OpenCV's standard allocator lays them out: rows back to back,
  // unless the caller brings its own data with its own steps.
  size_t total = CV_ELEM_SIZE(type);
  for (int i = dims - 1; i >= 0; --i) {
    if (step) {
      if (data0 && step[i] != cv::Mat::AUTO_STEP) {
        CV_Assert(total <= step[i]);
        total = step[i];
      } else {
        step[i] = total;
      }
    }
    total *= sizes[i];
  }

  auto* u = new cv::UMatData(this);
  u->size = total;
  if (data0) {
    u->data = u->origdata = static_cast<uchar*>(data0);
    u->flags |= cv::UMatData::USER_ALLOCATED;
  } else if (total >= kLargeBufferBytes) {
    uchar* mappingStart = nullptr;
    uchar* data = mapLargeBuffer(total, &mappingStart);
    if (!data) {
      delete u;
      CV_Error_(cv::Error::StsNoMem, ("Failed to map %zu bytes", total));
    }
    u->data = data;
    u->origdata = mappingStart;
  } else {
    u->data = u->origdata = static_cast<uchar*>(cv::fastMalloc(total));
  }
  return u;
}

bool HugePageMatAllocator::allocate(cv::UMatData* data, cv::AccessFlag, cv::UMatUsageFlags) const {
  return data != nullptr;
}

void HugePageMatAllocator::deallocate(cv::UMatData* u) const {
  if (!u) return;
  CV_Assert(u->urefcount == 0 && u->refcount == 0);
  if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
    if (u->size >= kLargeBufferBytes) {
      munmap(u->origdata, mappingLength(u->size));
    } else {
      cv::fastFree(u->origdata);
    }
  }
  delete u;
}

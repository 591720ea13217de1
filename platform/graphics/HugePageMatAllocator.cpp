#include "platform/graphics/HugePageMatAllocator.h"

#include <new>

#include "platform/foundation/HugePageMapping.h"
#include "platform/foundation/SanitizerBuild.h"

namespace {

// The rows of a large buffer in a mapping of its own, or null when the
// memory cannot be had.
uchar* mapLargeBuffer(size_t bytes) {
  try {
    return mapHugePages(hugePageLength(bytes));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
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
    uchar* data = mapLargeBuffer(total);
    if (!data) {
      delete u;
      CV_Error_(cv::Error::StsNoMem, ("Failed to map %zu bytes", total));
    }
    u->data = u->origdata = data;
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
      unmapHugePages(u->origdata, hugePageLength(u->size));
    } else {
      cv::fastFree(u->origdata);
    }
  }
  delete u;
}

#include "platform/graphics/OpenCvThreads.h"

#include <mutex>
#include <opencv2/core.hpp>

bool OpenCvThreads::confineToCallingThreads() {
  static std::once_flag once;
  // One thread: OpenCV's parallel loops then run their body directly on the
  // caller, with no pool and no hand-off.
  std::call_once(once, [] { cv::setNumThreads(1); });
  return true;
}

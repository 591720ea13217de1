#include "imaging/StitchImages.h"

#include <mutex>

namespace {

struct StitchInputs {
  std::mutex mutex;
  std::vector<cv::Mat> matrices;  // guarded by mutex
};

StitchInputs& stitchInputs() {
  static StitchInputs inputs;
  return inputs;
}

}  // namespace

cv::Mat stitchImages(const std::vector<cv::Mat>& images) {
  std::vector<cv::Mat> replacement(images);  // shares pixels through the reference count
  StitchInputs& inputs = stitchInputs();
  {
    std::lock_guard lock(inputs.mutex);
    inputs.matrices.swap(replacement);
  }
  // The previous matrices are let go here, outside the lock.
  return cv::Mat();
}

std::vector<cv::Mat> stitchInputsSnapshot() {
  StitchInputs& inputs = stitchInputs();
  std::lock_guard lock(inputs.mutex);
  return inputs.matrices;
}

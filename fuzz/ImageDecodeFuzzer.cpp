// Photo data from a damaged library: decoding, drawing into the RGB matrix
// and scoring must refuse or answer, never crash or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "imaging/CVWrapper.h"
#include "imaging/UIImageOpenCV.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr double kLargestDrawnPixels = 2'000'000;

// A tiny picture to score against: a size that fuzzed pictures rarely match,
// so the size-mismatch road is taken as well as the full comparison.
UIImagePtr smallImage() {
  static const UIImagePtr image = [] {
    cv::Mat pixels(3, 5, CV_8UC3, cv::Scalar(10, 200, 30));
    return imageWithCVMat(pixels);
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UIImagePtr image = UIImage::imageWithData(NSData::dataWithBytes(data, size));
  if (!image) return 0;
  // A few bytes can declare a legitimately large canvas (a GIF of one pixel
  // on a 65000 x 250 screen); drawing that under coverage instrumentation
  // takes tens of seconds and teaches the fuzzer nothing that a small canvas
  // does not, so large pictures are only decoded.
  if (image->size().width * image->size().height > kLargestDrawnPixels) return 0;
  cv::Mat rgb = CVMat3(*image);
  (void)rgb;
  CVWrapper::calculateSimilarity(image, image);
  CVWrapper::calculateSimilarity(image, smallImage());
  return 0;
}

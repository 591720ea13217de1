// Photo data from a damaged library: decoding, drawing into the RGB matrix
// and scoring must refuse or answer, never crash or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "imaging/CVWrapper.h"
#include "imaging/UIImageOpenCV.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"

namespace {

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
  cv::Mat rgb = CVMat3(*image);
  (void)rgb;
  CVWrapper::calculateSimilarity(image, image);
  CVWrapper::calculateSimilarity(image, smallImage());
  return 0;
}

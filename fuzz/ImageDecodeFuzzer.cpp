// Photo data from a damaged library: decoding, drawing into the RGB matrix
// and scoring must refuse or answer, never crash or allocate without bound.
//
// The one failure the image layer documents is an allocation that cannot be
// had (OpenCV's StsNoMem, or std::bad_alloc); any other exception that leaves
// it for a photo within the pixel limit is a fault, so it is left uncaught
// and libFuzzer reports the input.
#include <cstddef>
#include <cstdint>
#include <new>

#include <opencv2/core.hpp>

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

void decodeDrawAndScore(const uint8_t* data, size_t size) {
  UIImagePtr image = UIImage::imageWithData(NSData::dataWithBytes(data, size));
  // Making the image reads only the header; the pixels decode at first use.
  if (!image || !image->CGImage()) return;
  // A few bytes can declare a legitimately large canvas (a GIF of one pixel
  // on a 65000 x 250 screen); drawing that under coverage instrumentation
  // takes tens of seconds and teaches the fuzzer nothing that a small canvas
  // does not, so large pictures are only decoded.
  if (image->size().width * image->size().height > kLargestDrawnPixels) return;
  cv::Mat rgb = CVMat3(*image);
  (void)rgb;
  CVWrapper::calculateSimilarity(image, image);
  CVWrapper::calculateSimilarity(image, smallImage());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    decodeDrawAndScore(data, size);
  } catch (const cv::Exception& error) {
    if (error.code != cv::Error::StsNoMem) throw;
  } catch (const std::bad_alloc&) {
    // The picture cannot be had: the documented outcome, not a finding.
  }
  return 0;
}

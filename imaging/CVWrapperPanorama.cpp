// The panorama path of CVWrapper: upright redraw, RGB matrices, stitch step.
#include "imaging/CVWrapper.h"
#include "imaging/StitchImages.h"
#include "imaging/UIImageOpenCV.h"
#include "imaging/UIImageRotation.h"
#include "platform/foundation/NSLog.h"

UIImagePtr CVWrapper::processImageWithOpenCV(const UIImagePtr& image) {
  std::vector<std::any> images;
  if (image) images.emplace_back(image);
  return processWithArray(images);
}

UIImagePtr CVWrapper::processWithOpenCVImage1(const UIImagePtr& image1, const UIImagePtr& image2) {
  // The list ends at the first missing image, as a list literal with nil would.
  std::vector<std::any> images;
  if (image1) {
    images.emplace_back(image1);
    if (image2) images.emplace_back(image2);
  }
  return processWithArray(images);
}

UIImagePtr CVWrapper::processWithArray(const std::optional<std::vector<std::any>>& imageArray) {
  if (!imageArray || imageArray->empty()) {
    NSLog("imageArray is empty");
    return nullptr;
  }
  std::vector<cv::Mat> matrices;
  for (const std::any& element : *imageArray) {
    const auto* image = std::any_cast<UIImagePtr>(&element);
    // Not an image, or one whose picture does not decode: passed over.
    if (image == nullptr || !*image || !(*image)->CGImage()) continue;
    const UIImagePtr upright = rotateToImageOrientation(*image);
    cv::Mat matrix = upright ? CVMat3(*upright) : cv::Mat();
    NSLog("matImage: " + (*image)->description());
    matrices.push_back(std::move(matrix));
  }
  NSLog("stitching...");
  const cv::Mat stitched = stitchImages(matrices);
  return imageWithCVMat(stitched);
}

#include "imaging/CVWrapper.h"

#include <opencv2/core.hpp>
#include <opencv2/core/version.hpp>

#include "imaging/UIImageOpenCV.h"

NSNumber CVWrapper::calculateSimilarity(const UIImagePtr& image1, const UIImagePtr& image2) {
  if (!image1 || !image2) return missingImageScore();
  const cv::Mat first = CVMat3(*image1);
  const cv::Mat second = CVMat3(*image2);
  if (first.rows < 1 || first.rows != second.rows || first.cols < 1 || first.cols != second.cols) {
    return sizeMismatchScore();
  }
  const double norm = cv::norm(first, second, cv::NORM_L2);
  const double pixelCount = static_cast<double>(first.rows) * static_cast<double>(first.cols);
  return NSNumber::numberWithDouble(norm / pixelCount);
}

std::string CVWrapper::openCVVersionString() {
  // Fixed when the system is built, from the headers it is built with.
  return std::string("OpenCV Version ") + CV_VERSION;
}

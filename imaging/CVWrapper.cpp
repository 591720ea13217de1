#include "imaging/CVWrapper.h"

#include <opencv2/core/version.hpp>

#include "imaging/SimilarityScore.h"

NSNumber CVWrapper::calculateSimilarity(const UIImagePtr& image1, const UIImagePtr& image2) {
  return similarityScore(image1, image2, ScorePath::ReadBitmapsWherePossible);
}

std::string CVWrapper::openCVVersionString() {
  // Fixed when the system is built, from the headers it is built with.
  return std::string("OpenCV Version ") + CV_VERSION;
}

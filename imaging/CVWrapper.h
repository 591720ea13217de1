// CVWrapper: the image matrix layer's entry points for the rest of the
// system. Class methods only; it has no instances and keeps no state apart
// from the panorama path's stitch inputs (see StitchImages.h).
//
// calculateSimilarity scores how alike two images are: the L2 norm of the
// difference of their RGB matrices (UIImageOpenCV.h) divided by the pixel
// count, as a double; missingImageScore when an image is null or its bitmap
// cannot be had (a body that does not decode); otherwise sizeMismatchScore
// when the matrices would differ in rows or columns or either would be
// empty. It may run on many threads at
// once and caches nothing: each call reads both images' pixels anew (only
// the platform's decoded bitmaps are reused), straight from the bitmaps
// where drawing would only copy them (see SimilarityScore.h). OpenCV's
// allocation errors propagate to the caller.
//
// The panorama path (processImageWithOpenCV, processWithOpenCVImage1,
// processWithArray) redraws each image of a list upright, converts it to an
// RGB matrix, hands the matrices to stitchImages and converts its result
// back to an image. The stitch step combines nothing, so the result is
// always null; the path logs "imageArray is empty" for no list or an empty
// one, "matImage: <image>" for each image and "stitching..." before the
// stitch step. List elements are images when they hold a UIImagePtr that is
// not null and whose picture decodes; anything else is passed over. Callable from any thread.
#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIImage.h"

class CVWrapper {
 public:
  CVWrapper() = delete;

  // The 64-bit integer 9999999999.
  static NSNumber missingImageScore() { return NSNumber::numberWithLong(9999999999); }
  // The double 1.0e8.
  static NSNumber sizeMismatchScore() { return NSNumber::numberWithDouble(1.0e8); }

  static NSNumber calculateSimilarity(const UIImagePtr& image1, const UIImagePtr& image2);
  // "OpenCV Version " and the version the system was built with.
  static std::string openCVVersionString();

  static UIImagePtr processImageWithOpenCV(const UIImagePtr& image);
  static UIImagePtr processWithOpenCVImage1(const UIImagePtr& image1, const UIImagePtr& image2);
  // std::nullopt stands for no list.
  static UIImagePtr processWithArray(const std::optional<std::vector<std::any>>& imageArray);
};

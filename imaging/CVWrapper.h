// CVWrapper: the image matrix layer's entry points for the rest of the
// system. Class methods only; it has no instances and keeps no state apart
// from the panorama path's stitch inputs (see StitchImages.h).
//
// calculateSimilarity scores how alike two images are: the L2 norm of the
// difference of their RGB matrices (UIImageOpenCV.h) divided by the pixel
// count, as a double; sizeMismatchScore when the matrices differ in rows or
// columns or either is empty; missingImageScore when an image is null. It
// may run on many threads at once and caches nothing: each call draws both
// images anew (only the platform's decoded bitmaps are reused). OpenCV's
// allocation errors propagate to the caller.
#pragma once

#include <string>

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
};

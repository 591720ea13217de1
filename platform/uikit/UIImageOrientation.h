// The orientation tag of an image: how its stored bitmap is to be turned or
// mirrored for display. A signed 64-bit number, as the platform keeps it;
// numbers outside 0 to 7 may be stored and are passed through untouched.
#pragma once

#include <cstdint>

enum UIImageOrientation : int64_t {
  UIImageOrientationUp = 0,
  UIImageOrientationDown = 1,           // half turn
  UIImageOrientationLeft = 2,           // quarter turn anticlockwise
  UIImageOrientationRight = 3,          // quarter turn clockwise
  UIImageOrientationUpMirrored = 4,
  UIImageOrientationDownMirrored = 5,
  UIImageOrientationLeftMirrored = 6,
  UIImageOrientationRightMirrored = 7,
};

// The tag for an EXIF orientation value (1 to 8); Up for anything else.
UIImageOrientation UIImageOrientationFromExif(int exifOrientation);

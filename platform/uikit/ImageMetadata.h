// Metadata of encoded photo data that UIImage needs besides the pixels:
// the orientation, as an EXIF orientation number (from EXIF, or for HEIF
// and AVIF from the primary item's rotation and mirror boxes), and an
// embedded ICC profile.
//
// Internal to uikit. Thread-safe. Unreadable metadata counts as none: the
// orientation is then 1 (upright) and there is no profile.
#pragma once

#include "platform/foundation/NSData.h"
#include "platform/uikit/ImageDecoding.h"

struct ImageMetadata {
  int exifOrientation = 1;  // 1 to 8
  NSDataPtr iccProfile;
};

ImageMetadata readImageMetadata(const NSData& data, ImageFormat format);

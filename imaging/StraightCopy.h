// StraightCopy: recognises the images whose drawing into an RGBX matrix
// (CVMat, UIImageOpenCV.h) copies the stored bitmap's colour bytes unchanged,
// so that a score may read the bitmap itself instead of a drawing.
//
// That is the case when the drawing rectangle is the bitmap's own size in
// pixels (scale 1, and a size in points that equals the pixel size: no
// quarter-turn tag, or a square picture; the tag is otherwise not drawn),
// the bitmap has no alpha (an opaque picture replaces every pixel it
// covers), its colour model is RGB (the context takes the image's own space,
// so no conversion happens), and its red, green and blue are bytes 0-2 of
// 3- or 4-byte pixels, as in decoded photos.
//
// The returned rows borrow `bitmap`'s bytes; the caller keeps `bitmap`
// alive while it reads them. Pure function; thread-safe.
#pragma once

#include <optional>

#include "imaging/RgbDifference.h"
#include "platform/uikit/UIImage.h"

// `bitmap` is `image`'s stored bitmap (UIImage::CGImage()). nullopt when
// drawing would do more than copy.
std::optional<RgbRows> straightCopyRows(const UIImage& image, const CGImage& bitmap);

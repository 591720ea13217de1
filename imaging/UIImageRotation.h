// The upright redraw: turning an image's stored bitmap by its orientation
// tag, and retagging a bitmap.
//
// rotateToImageOrientation: the image itself when it is tagged Up; otherwise
// a new upright image (scale 1, tag Up) whose bitmap is the stored bitmap
// drawn through the tag's turn and mirror into a context of the image's size
// in points (truncated), in the stored bitmap's own layout. At scale 1 every
// pixel moves exactly (no resampling); other scales are resampled. A tag
// outside 0 to 7 is drawn unturned. Null for a null image or when no context
// accepts the bitmap's layout or size.
//
// rotateExifToOrientation: a new image over the same bitmap (shared, not
// copied) with the same scale and the given tag, passed on unchecked.
//
// rotateBitmapToOrientation: retags, then redraws upright.
//
// No state; thread-safe. The receiver is never changed.
#pragma once

#include <cstdint>

#include "platform/uikit/UIImage.h"

UIImagePtr rotateToImageOrientation(const UIImagePtr& image);
UIImagePtr rotateExifToOrientation(const UIImagePtr& image, int64_t orientation);
UIImagePtr rotateBitmapToOrientation(const UIImagePtr& image, int64_t orientation);

// JPEG encoding of an image's stored bitmap at its full size.
//
// Thread-safe. The bitmap is written unturned; an orientation tag other than
// Up is carried in an EXIF orientation field, as the platform does, so the
// picture displays as the image does. Gray bitmaps stay gray; every other
// bitmap is written as RGB (alpha composited over black).
#pragma once

#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"

// `quality` from 0.0 (most compression) to 1.0 (least: libjpeg quality 100).
// Null when there is no image or it cannot be encoded.
NSDataPtr UIImageJPEGRepresentation(const UIImagePtr& image, CGFloat quality);

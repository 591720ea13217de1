// WholePixelCopy: draws an image under a mapping that moves whole pixels
// (scale 1, quarter turns, mirrors, whole offsets) by moving them exactly,
// without resampling.
//
// Internal to the graphics layer. Reads the image only; writes the context
// through `target`. Not thread-safe beyond what the context is.
#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/graphics/ContextPixels.h"
#include "platform/graphics/PixelMapping.h"

class WholePixelCopy {
 public:
  // `mapping.movesWholePixels()` must hold.
  static void draw(const CGImage& image, const PixelMapping& mapping, ContextPixels& target);

  // The pixels within `bounds` that draw replaces outright with the
  // picture's opaque colour, whatever they held: where the picture lands for
  // an image without alpha; empty for one with alpha, which is composited.
  static cv::Rect replacedRegion(const CGImage& image, const PixelMapping& mapping,
                                 cv::Rect bounds);
};

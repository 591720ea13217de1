// ResamplingDraw: draws an image under any mapping that does not move whole
// pixels, by bilinear resampling.
//
// Two ways, by the picture:
// - An opaque picture whose mapping keeps the axes goes through
//   AxisAlignedResize (its colour only; see there for its drawing model).
// - Any other warps colour and alpha bilinearly (edges repeat outward), and
//   a coverage plane, warped nearest-neighbour, decides which destination
//   pixels the picture reaches; the result is composited source over
//   destination.
//
// cv::warpAffine refuses sources with a side of 32 767 pixels or more. A
// source below that on both sides is warped in one call. A larger one is
// drawn in destination tiles, each warped from the source region its pixels
// read, with a margin for the filter (a tiled warp). OpenCV rounds positions
// per call, so a tiled warp may differ from a single one by a level or two;
// like a single one, it stays within 5 levels per channel of exact bilinear
// interpolation (on noise, the worst case), and a pixel whose centre lies
// within about 1/1000 pixel of the picture's edge may fall either way.
//
// Internal to the graphics layer. Reads the image only; writes the context
// through `target`. Not thread-safe beyond what the context is.
#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/graphics/ContextPixels.h"
#include "platform/graphics/PixelMapping.h"

class ResamplingDraw {
 public:
  static void draw(const CGImage& image, const PixelMapping& mapping, ContextPixels& target);

  // The pixels within `bounds` that draw replaces outright with the
  // picture's colour, whatever they held: those AxisAlignedResize writes when
  // it takes the draw; empty for the composited warp, which blends by alpha
  // and whose fixed-point coverage can leave pixels at the picture's edge
  // undrawn.
  static cv::Rect replacedRegion(const CGImage& image, const PixelMapping& mapping,
                                 cv::Rect bounds);

  // Whether draw resizes only the rows `target` shows (AxisAlignedResize);
  // false for the composited warp.
  static bool drawsOnlyVisibleRows(const CGImage& image, const PixelMapping& mapping,
                                   const ContextPixels& target);
};

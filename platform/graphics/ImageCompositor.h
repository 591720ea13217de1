// ImageCompositor: draws one bitmap image into a bitmap context, the work
// behind CGContextDrawImage (see CGContext.h for the drawing model).
//
// It maps the image into the context once (PixelMapping) and hands the draw
// to one of two algorithms: WholePixelCopy when the mapping moves whole
// pixels, ResamplingDraw otherwise. The same choice answers which pixels a
// draw would replace outright, without drawing.
//
// Internal to the graphics layer. Borrows the context for one draw; not
// thread-safe beyond what the context is.
#pragma once

#include <optional>
#include <opencv2/core.hpp>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/PixelMapping.h"

class ImageCompositor {
 public:
  explicit ImageCompositor(CGContext& context) : context_(context) {}
  void draw(const CGImage& image, CGRect rect);

  // The context pixels that draw(image, rect) would replace outright, each
  // byte set from the picture alone whatever it held before. Empty where the
  // draw composites (an image with alpha, or the warp, whose coverage may
  // leave edge pixels undrawn) or draws nothing. Reads no pixel.
  cv::Rect replacedRegion(const CGImage& image, CGRect rect) const;
  // Whether draw(image, rect) works on the rows the context shows alone,
  // not on the whole picture (see CGContextDrawImageDrawsOnlyVisibleRows).
  bool drawsOnlyVisibleRows(const CGImage& image, CGRect rect) const;

 private:
  // nullopt for a draw that draws nothing (an empty rectangle, numbers that
  // are not finite).
  std::optional<PixelMapping> mappingFor(const CGImage& image, CGRect rect) const;

  CGContext& context_;
};

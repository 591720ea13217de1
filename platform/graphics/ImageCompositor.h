// ImageCompositor: draws one bitmap image into a bitmap context, the work
// behind CGContextDrawImage (see CGContext.h for the drawing model).
//
// It maps the image into the context once (PixelMapping) and hands the draw
// to one of two algorithms: WholePixelCopy when the mapping moves whole
// pixels, ResamplingDraw otherwise.
//
// Internal to the graphics layer. Borrows the context for one draw; not
// thread-safe beyond what the context is.
#pragma once

#include "platform/graphics/CGContext.h"

class ImageCompositor {
 public:
  explicit ImageCompositor(CGContext& context) : context_(context) {}
  void draw(const CGImage& image, CGRect rect);

 private:
  CGContext& context_;
};

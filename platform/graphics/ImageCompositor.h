// ImageCompositor: draws one bitmap image into a bitmap context, the work
// behind CGContextDrawImage (see CGContext.h for the drawing model).
//
// Internal to the graphics layer. Borrows the context for one draw; not
// thread-safe beyond what the context is.
#pragma once

#include <opencv2/core.hpp>

#include "platform/graphics/CGContext.h"

class ImageCompositor {
 public:
  explicit ImageCompositor(CGContext& context) : context_(context) {}
  void draw(const CGImage& image, CGRect rect);

 private:
  // Premultiplied colour components in the context's model, and coverage
  // alpha (empty when every pixel is opaque).
  struct Planes {
    cv::Mat colour;
    cv::Mat alpha;
  };

  cv::Mat destinationPixels(cv::Rect region);
  Planes planesOf(const CGImage& image) const;
  void copyOpaque(const cv::Mat& sourcePixels, const PixelLayout& sourceLayout, cv::Rect region);
  void composite(const Planes& source, cv::Rect region);

  CGContext& context_;
};

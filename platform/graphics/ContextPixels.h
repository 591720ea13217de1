// ContextPixels: a bitmap context's pixel grid as the drawing algorithms
// write it: opaque copies and source-over compositing into a region.
//
// Internal to the graphics layer. Borrows the context for one draw; not
// thread-safe beyond what the context is. Regions must lie within bounds().
#pragma once

#include <opencv2/core.hpp>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/ColourPlanes.h"

class ContextPixels {
 public:
  explicit ContextPixels(CGContext& context) : context_(context) {}

  cv::Rect bounds() const;
  const PixelLayout& layout() const { return context_.layout(); }
  // The context's own bytes under `region`, every byte of each pixel.
  cv::Mat region(cv::Rect region);

  // Replaces the pixels under `region` with `source`, whose pixels are laid
  // out as `sourceLayout` says (colour in the context's model, no alpha).
  // The context's extra byte, if any, becomes opaque.
  void copyOpaque(const cv::Mat& source, const PixelLayout& sourceLayout, cv::Rect region);
  // Whether copyOpaque takes such a source byte for byte, its extra byte
  // with it: same pixel size, colour in the same place, and no alpha in the
  // context to set.
  bool copiesByteForByte(const PixelLayout& sourceLayout) const;
  // Source over destination: premultiplied colour plus the destination
  // weighted by the source's remaining transparency.
  void composite(const ColourPlanes& source, cv::Rect region);

 private:
  CGContext& context_;
};

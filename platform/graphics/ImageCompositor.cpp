/*
 * Each entry point maps the image into the context once through mappingFor and then branches on
 * movesWholePixels, WholePixelCopy for whole-pixel moves and ResamplingDraw otherwise. Because
 * draw, replacedRegion and drawsOnlyVisibleRows all take that same branch, they agree on which
 * algorithm a given image and rectangle use.
 */
#include "platform/graphics/ImageCompositor.h"

#include "platform/graphics/ContextPixels.h"
#include "platform/graphics/ResamplingDraw.h"
#include "platform/graphics/WholePixelCopy.h"

std::optional<PixelMapping> ImageCompositor::mappingFor(const CGImage& image, CGRect rect) const {
  // The negated comparisons also refuse a NaN width or height, which fails every comparison, as
  // well as zero and negative sizes.
  if (!(rect.size.width > 0) || !(rect.size.height > 0)) return std::nullopt;
  return PixelMapping::between(image, rect, context_.ctm(), context_.height());
}

void ImageCompositor::draw(const CGImage& image, CGRect rect) {
  const auto mapping = mappingFor(image, rect);
  if (!mapping) return;
  ContextPixels target(context_);
  if (mapping->movesWholePixels()) {
    WholePixelCopy::draw(image, *mapping, target);
  } else {
    ResamplingDraw::draw(image, *mapping, target);
  }
}

cv::Rect ImageCompositor::replacedRegion(const CGImage& image, CGRect rect) const {
  const auto mapping = mappingFor(image, rect);
  if (!mapping) return {};
  const cv::Rect bounds = ContextPixels(context_).bounds();
  return mapping->movesWholePixels() ? WholePixelCopy::replacedRegion(image, *mapping, bounds)
                                     : ResamplingDraw::replacedRegion(image, *mapping, bounds);
}

bool ImageCompositor::drawsOnlyVisibleRows(const CGImage& image, CGRect rect) const {
  const auto mapping = mappingFor(image, rect);
  if (!mapping) return true;  // draws nothing at all
  // Whole pixels are moved as one picture; only the resize is known to keep
  // to the rows shown.
  return !mapping->movesWholePixels() &&
         ResamplingDraw::drawsOnlyVisibleRows(image, *mapping, ContextPixels(context_));
}

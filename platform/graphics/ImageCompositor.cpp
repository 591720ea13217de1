#include "platform/graphics/ImageCompositor.h"

#include "platform/graphics/ContextPixels.h"
#include "platform/graphics/PixelMapping.h"
#include "platform/graphics/ResamplingDraw.h"
#include "platform/graphics/WholePixelCopy.h"

void ImageCompositor::draw(const CGImage& image, CGRect rect) {
  if (!(rect.size.width > 0) || !(rect.size.height > 0)) return;
  const auto mapping = PixelMapping::between(image, rect, context_.ctm(), context_.height());
  if (!mapping) return;
  ContextPixels target(context_);
  if (mapping->movesWholePixels()) {
    WholePixelCopy::draw(image, *mapping, target);
  } else {
    ResamplingDraw::draw(image, *mapping, target);
  }
}

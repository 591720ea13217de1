/*
 * Checks a bitmap description and builds a PixelLayout from it. Only 8-bit components are
 * accepted, with default or 32-bit big-endian byte order and no flags besides alpha info and byte
 * order; every other combination answers nullopt.
 */
#include "platform/graphics/PixelLayout.h"

std::optional<PixelLayout> PixelLayout::describe(const CGColorSpaceRef& space,
                                                 size_t bitsPerComponent, size_t bitsPerPixel,
                                                 CGBitmapInfo info) {
  if (!space || bitsPerComponent != 8) return std::nullopt;
  const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
  if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big) return std::nullopt;
  if ((info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0) return std::nullopt;

  PixelLayout layout;
  layout.model = space->model();
  layout.colourComponents = space->numberOfComponents();
  // A space with no colour components is refused here, before bytesPerPixel could come out as the
  // extra byte alone.
  if (layout.colourComponents == 0) return std::nullopt;
  switch (info & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaNone: layout.extra = Extra::None; break;
    case kCGImageAlphaPremultipliedLast:
      layout.extra = Extra::AlphaLast;
      layout.premultiplied = true;
      break;
    case kCGImageAlphaPremultipliedFirst:
      layout.extra = Extra::AlphaFirst;
      layout.premultiplied = true;
      break;
    case kCGImageAlphaLast: layout.extra = Extra::AlphaLast; break;
    case kCGImageAlphaFirst: layout.extra = Extra::AlphaFirst; break;
    case kCGImageAlphaNoneSkipLast: layout.extra = Extra::SkipLast; break;
    case kCGImageAlphaNoneSkipFirst: layout.extra = Extra::SkipFirst; break;
    default: return std::nullopt;  // alpha-only masks are not bitmaps of a picture
  }
  if (layout.model == kCGColorSpaceModelIndexed && layout.extra != Extra::None) return std::nullopt;
  // The pixel size must equal the layout exactly: RGB with AlphaLast is 4 bytes, so only 32 bits
  // per pixel pass, and 24 or any padded size answers nullopt.
  if (bitsPerPixel != 8 * layout.bytesPerPixel()) return std::nullopt;
  return layout;
}

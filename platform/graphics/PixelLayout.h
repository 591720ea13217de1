// PixelLayout: how the bytes of one pixel are arranged, worked out from a
// colour space, bits per component, bits per pixel and bitmap info.
//
// Internal to the graphics layer. `describe` answers nullopt for any
// combination the layer cannot read (it then refuses to make the image).
#pragma once

#include <cstddef>
#include <optional>

#include "platform/graphics/CGBitmapInfo.h"
#include "platform/graphics/CGColorSpace.h"

struct PixelLayout {
  enum class Extra { None, AlphaFirst, AlphaLast, SkipFirst, SkipLast };

  CGColorSpaceModel model = kCGColorSpaceModelUnknown;
  size_t colourComponents = 0;  // 1, 3 or 4
  Extra extra = Extra::None;
  bool premultiplied = false;

  size_t bytesPerPixel() const { return colourComponents + (extra == Extra::None ? 0 : 1); }
  bool hasAlpha() const { return extra == Extra::AlphaFirst || extra == Extra::AlphaLast; }
  // Byte offset of the first colour component within a pixel.
  size_t colourOffset() const {
    return extra == Extra::AlphaFirst || extra == Extra::SkipFirst ? 1 : 0;
  }
  // Byte offset of the alpha or skipped byte; only meaningful with an extra byte.
  size_t extraOffset() const { return colourOffset() == 1 ? 0 : colourComponents; }

  static std::optional<PixelLayout> describe(const CGColorSpaceRef& space,
                                             size_t bitsPerComponent, size_t bitsPerPixel,
                                             CGBitmapInfo info);
};

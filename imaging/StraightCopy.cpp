/*
 * Decides whether a score can read a bitmap's own bytes as RGB rows. It requires an opaque RGB
 * layout with colour at byte 0 in 3- or 4-byte pixels, and an image size equal to the bitmap's
 * pixel size.
 */
#include "imaging/StraightCopy.h"

std::optional<RgbRows> straightCopyRows(const UIImage& image, const CGImage& bitmap) {
  const PixelLayout& layout = bitmap.layout();
  const size_t pixelBytes = layout.bytesPerPixel();
  if (layout.model != kCGColorSpaceModelRGB || layout.hasAlpha() || layout.colourOffset() != 0 ||
      (pixelBytes != 3 && pixelBytes != 4)) {
    return std::nullopt;
  }
  // Only this rectangle maps bitmap pixels one to one onto matrix pixels.
  const CGSize size = image.size();
  if (size.width != static_cast<CGFloat>(bitmap.width()) ||
      size.height != static_cast<CGFloat>(bitmap.height())) {
    return std::nullopt;
  }
  // These rows point into the bitmap's bytes, so they are valid only while the caller keeps the
  // bitmap alive.
  return RgbRows{bitmap.bytes(), bitmap.bytesPerRow(), pixelBytes};
}

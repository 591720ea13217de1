/*
 * Checks a requested bitmap layout against its data provider and, only if every check passes,
 * wraps the provider's bytes in an immutable CGImage without copying them. The getters below read
 * that image back and answer 0, null or kCGImageAlphaNone for a null handle. Which layouts are
 * readable is decided by PixelLayout::describe.
 */
#include "platform/graphics/CGImage.h"

CGImage::CGImage(size_t width, size_t height, size_t bytesPerRow, CGColorSpaceRef space,
                 CGBitmapInfo info, PixelLayout layout, CGDataProviderRef provider)
    : width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      space_(std::move(space)),
      bitmapInfo_(info),
      layout_(layout),
      provider_(std::move(provider)) {}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent,
                         size_t bitsPerPixel, size_t bytesPerRow, const CGColorSpaceRef& space,
                         CGBitmapInfo bitmapInfo, const CGDataProviderRef& provider,
                         const double* decode, bool /*shouldInterpolate*/,
                         CGColorRenderingIntent /*intent*/) {
  // A decode array or an empty provider gives null before any layout is examined. A zero width or
  // height is refused here too, which also keeps height - 1 below from wrapping around.
  if (decode != nullptr || !provider || !provider->data() || width == 0 || height == 0) {
    return nullptr;
  }
  const auto layout = PixelLayout::describe(space, bitsPerComponent, bitsPerPixel, bitmapInfo);
  if (!layout) return nullptr;
  const size_t pixelBytes = layout->bytesPerPixel();
  // The first test keeps width * pixelBytes from overflowing before it is used as the shortest
  // allowed row.
  if (width > SIZE_MAX / pixelBytes || bytesPerRow < width * pixelBytes) return nullptr;
  // The last row need only hold its pixels, not a whole padded row.
  if (height - 1 > (SIZE_MAX - width * pixelBytes) / bytesPerRow) return nullptr;
  // For example, 3 pixels of 4 bytes with bytesPerRow 16 and height 2 need 16 + 12 = 28 bytes, not
  // 32.
  const size_t needed = (height - 1) * bytesPerRow + width * pixelBytes;
  if (provider->data()->length() < needed) return nullptr;
  return std::make_shared<const CGImage>(width, height, bytesPerRow, space, bitmapInfo, *layout,
                                         provider);
}

size_t CGImageGetWidth(const CGImageRef& image) { return image ? image->width() : 0; }
size_t CGImageGetHeight(const CGImageRef& image) { return image ? image->height() : 0; }
size_t CGImageGetBitsPerComponent(const CGImageRef& image) {
  return image ? image->bitsPerComponent() : 0;
}
size_t CGImageGetBitsPerPixel(const CGImageRef& image) { return image ? image->bitsPerPixel() : 0; }
size_t CGImageGetBytesPerRow(const CGImageRef& image) { return image ? image->bytesPerRow() : 0; }
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image) {
  return image ? image->colorSpace() : nullptr;
}
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) {
  return image ? image->bitmapInfo() : 0;
}
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image) {
  // Only the alpha bits of the bitmap info are returned; the other flags are masked off.
  return image ? image->bitmapInfo() & kCGBitmapAlphaInfoMask : kCGImageAlphaNone;
}
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) {
  return image ? image->dataProvider() : nullptr;
}

// Bitmap images: a grid of pixels in a colour space and a stated layout.
//
// Ownership: immutable, shared through CGImageRef; a null handle is "no
// image". The pixel bytes belong to the image's data provider and are shared
// by reference, never copied, by the getters. Thread-safe to read.
//
// Errors: CGImageCreate answers null for any layout the graphics layer cannot
// read (see PixelLayout), a zero width or height, a row shorter than its
// pixels, or a provider holding fewer bytes than the rows declare.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/graphics/CGBitmapInfo.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGDataProvider.h"
#include "platform/graphics/PixelLayout.h"

class CGImage;
using CGImageRef = std::shared_ptr<const CGImage>;

class CGImage {
 public:
  size_t width() const { return width_; }
  size_t height() const { return height_; }
  size_t bitsPerComponent() const { return 8; }
  size_t bitsPerPixel() const { return 8 * layout_.bytesPerPixel(); }
  size_t bytesPerRow() const { return bytesPerRow_; }
  const CGColorSpaceRef& colorSpace() const { return space_; }
  CGBitmapInfo bitmapInfo() const { return bitmapInfo_; }
  const CGDataProviderRef& dataProvider() const { return provider_; }
  const uint8_t* bytes() const { return provider_->data()->bytes(); }
  const PixelLayout& layout() const { return layout_; }
  // Bytes the image keeps alive: what a cache of decoded bitmaps counts.
  size_t byteCount() const { return provider_->data()->length(); }

  CGImage(size_t width, size_t height, size_t bytesPerRow, CGColorSpaceRef space,
          CGBitmapInfo info, PixelLayout layout, CGDataProviderRef provider);

 private:
  size_t width_;
  size_t height_;
  size_t bytesPerRow_;
  CGColorSpaceRef space_;
  CGBitmapInfo bitmapInfo_;
  PixelLayout layout_;
  CGDataProviderRef provider_;
};

// `decode` must be null and `shouldInterpolate` is accepted for the form of
// the call only: this layer has no decode arrays and interpolates whenever it
// resamples.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent,
                         size_t bitsPerPixel, size_t bytesPerRow, const CGColorSpaceRef& space,
                         CGBitmapInfo bitmapInfo, const CGDataProviderRef& provider,
                         const double* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);

size_t CGImageGetWidth(const CGImageRef& image);
size_t CGImageGetHeight(const CGImageRef& image);
size_t CGImageGetBitsPerComponent(const CGImageRef& image);
size_t CGImageGetBitsPerPixel(const CGImageRef& image);
size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image);
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image);
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image);
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image);

// Small helpers for graphics tests: bitmaps from literal pixel bytes.
#pragma once

#include <vector>

#include "platform/graphics/CGImage.h"

inline CGImageRef makeImage(size_t width, size_t height, const CGColorSpaceRef& space,
                            CGBitmapInfo info, std::vector<uint8_t> pixels) {
  const size_t bytesPerPixel = pixels.size() / (width * height);
  return CGImageCreate(width, height, 8, 8 * bytesPerPixel, width * bytesPerPixel, space, info,
                       CGDataProviderCreateWithCFData(NSData::dataWithVector(std::move(pixels))),
                       nullptr, false, kCGRenderingIntentDefault);
}

// An RGBX bitmap whose every pixel is distinct: (column, row, 7, x).
inline CGImageRef makeNumberedImage(size_t width, size_t height) {
  std::vector<uint8_t> pixels;
  for (size_t row = 0; row < height; ++row) {
    for (size_t col = 0; col < width; ++col) {
      pixels.insert(pixels.end(), {uint8_t(col), uint8_t(row), 7, 0});
    }
  }
  return makeImage(width, height, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                   std::move(pixels));
}

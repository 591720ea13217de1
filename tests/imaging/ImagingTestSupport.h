// Images made from literal pixels, for the matrix layer's tests.
#pragma once

#include <array>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/ImageFixtures.h"

using Rgb = std::array<uint8_t, 3>;

// An RGBX sRGB-like bitmap, `pixel(col, row)` choosing each pixel's colour.
template <typename PixelFunction>
CGImageRef rgbBitmap(size_t width, size_t height, PixelFunction pixel,
                     CGColorSpaceRef space = CGColorSpaceCreateSRGB()) {
  std::vector<uint8_t> bytes;
  bytes.reserve(width * height * 4);
  for (size_t row = 0; row < height; ++row) {
    for (size_t col = 0; col < width; ++col) {
      const Rgb c = pixel(col, row);
      bytes.insert(bytes.end(), {c[0], c[1], c[2], 255});
    }
  }
  return CGImageCreate(width, height, 8, 32, width * 4, space, kCGImageAlphaNoneSkipLast,
                       CGDataProviderCreateWithCFData(NSData::dataWithVector(std::move(bytes))),
                       nullptr, false, kCGRenderingIntentDefault);
}

inline CGImageRef solidBitmap(size_t width, size_t height, Rgb colour) {
  return rgbBitmap(width, height, [&](size_t, size_t) { return colour; });
}

// An image made from a JPEG whose header reads but whose body does not
// decode.
inline UIImagePtr undecodableImage(int width, int height) {
  const auto pixels = fixtures::twoToneRgb(width, height, {200, 10, 20}, {5, 30, 220});
  return UIImage::imageWithData(fixtures::withoutQuantisationTables(fixtures::jpegRgb(pixels, width, height)));
}

inline UIImagePtr imageOf(const CGImageRef& bitmap, double scale = 1,
                          UIImageOrientation orientation = UIImageOrientationUp) {
  return UIImage::initWithCGImage(bitmap, scale, orientation);
}

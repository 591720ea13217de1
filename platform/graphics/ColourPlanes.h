// ColourPlanes: a bitmap image's pixels split into what compositing needs:
// premultiplied colour components in a target colour model, and coverage
// alpha.
//
// Internal to the graphics layer. `rawPixels` wraps the image's own bytes
// without copying (read them only: they are shared and immutable); `of`
// makes new matrices where the layout asks for any change and otherwise
// wraps the image's bytes as well. Thread-safe: reads the image only.
#pragma once

#include <opencv2/core.hpp>

#include "platform/graphics/CGImage.h"

struct ColourPlanes {
  cv::Mat colour;  // one channel per component of the target model
  cv::Mat alpha;   // 8-bit; empty when every pixel is opaque

  static ColourPlanes of(const CGImage& image, CGColorSpaceModel targetModel);
  // The image's pixels as stored, every byte of each pixel.
  static cv::Mat rawPixels(const CGImage& image);
};

// The pixels of a decoded bitmap as plain bytes, for tests that state the
// expected pixels exactly.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIImage.h"

// Every row's pixel bytes, back to back, without row padding; empty for no
// bitmap.
inline std::vector<uint8_t> bitmapBytes(const CGImageRef& bitmap) {
  std::vector<uint8_t> bytes;
  if (!bitmap) return bytes;
  const size_t rowBytes = bitmap->width() * bitmap->bitsPerPixel() / 8;
  for (size_t row = 0; row < bitmap->height(); ++row) {
    const uint8_t* first = bitmap->bytes() + row * bitmap->bytesPerRow();
    bytes.insert(bytes.end(), first, first + rowBytes);
  }
  return bytes;
}

// Makes an image of `data` and expects its bitmap to have `alpha` and, row
// after row, exactly the bytes `expected`.
inline void expectDecodedBitmap(const NSDataPtr& data, CGImageAlphaInfo alpha, const std::vector<uint8_t>& expected) {
  const UIImagePtr image = UIImage::imageWithData(data);
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(CGImageGetAlphaInfo(bitmap), alpha);
  EXPECT_EQ(bitmapBytes(bitmap), expected);
}

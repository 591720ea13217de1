/*
 * Checks how images are made upright and retagged. rotateToImageOrientation redraws the bitmap so
 * that each pixel lands where its tag shows it, at scale 1 and at the size in points. It returns
 * an upright image unchanged and gives null when no drawing context accepts the layout.
 * rotateExifToOrientation and rotateBitmapToOrientation are checked for sharing the source bitmap,
 * and for turning pixels when a new orientation is applied.
 */
#include "imaging/UIImageRotation.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/imaging/ImagingTestSupport.h"

namespace {

// Every pixel distinct: red = column, green = row.
CGImageRef numberedBitmap(size_t width, size_t height) {
  // The blue channel is fixed at 99, so a byte-order slip would show as a wrong value.
  return rgbBitmap(width, height, [](size_t col, size_t row) {
    return Rgb{uint8_t(col), uint8_t(row), 99};
  });
}

Rgb pixelAt(const CGImageRef& bitmap, size_t col, size_t row) {
  // Assumes 4 bytes per pixel at any stride, which holds for rgbBitmap output and for the redrawn
  // bitmaps tested here.
  const uint8_t* p = bitmap->bytes() + row * bitmap->bytesPerRow() + col * 4;
  return {p[0], p[1], p[2]};
}

}  // namespace

TEST(UIImageRotationTest, EveryTagMovesEveryPixelExactly) {
  const size_t W = 5, H = 3;
  using Landing = std::function<std::pair<size_t, size_t>(size_t i, size_t j)>;
  struct Case {
    int64_t tag;
    bool exchanged;  // result H x W
    Landing land;
  };
  // Each landing maps source (i, j) to the result's (column, row). For example, tag 1 with W = 5
  // and H = 3 sends (0, 0) to (4, 2), and tag 6 transposes. Tags 8 and -3 leave every pixel in
  // place.
  const Case cases[] = {
      {1, false, [&](size_t i, size_t j) { return std::pair{W - 1 - i, H - 1 - j}; }},
      {2, true, [&](size_t i, size_t j) { return std::pair{j, W - 1 - i}; }},
      {3, true, [&](size_t i, size_t j) { return std::pair{H - 1 - j, i}; }},
      {4, false, [&](size_t i, size_t j) { return std::pair{W - 1 - i, j}; }},
      {5, false, [&](size_t i, size_t j) { return std::pair{i, H - 1 - j}; }},
      {6, true, [&](size_t i, size_t j) { return std::pair{j, i}; }},
      {7, true, [&](size_t i, size_t j) { return std::pair{H - 1 - j, W - 1 - i}; }},
      {8, false, [&](size_t i, size_t j) { return std::pair{i, j}; }},
      {-3, false, [&](size_t i, size_t j) { return std::pair{i, j}; }},
  };
  const CGImageRef bitmap = numberedBitmap(W, H);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto source = imageOf(bitmap, 1, static_cast<UIImageOrientation>(c.tag));
    const UIImagePtr upright = rotateToImageOrientation(source);
    ASSERT_NE(upright, nullptr);
    // Even an identity move gives a new image, not the source.
    EXPECT_NE(upright, source);
    EXPECT_EQ(upright->imageOrientation(), UIImageOrientationUp);
    EXPECT_EQ(upright->scale(), 1.0);
    const CGImageRef result = upright->CGImage();
    EXPECT_EQ(result->width(), c.exchanged ? H : W);
    EXPECT_EQ(result->height(), c.exchanged ? W : H);
    // The redraw keeps the source's bitmap info, so callers see the same pixel format.
    EXPECT_EQ(CGImageGetBitmapInfo(result), CGImageGetBitmapInfo(bitmap));
    for (size_t j = 0; j < H; ++j) {
      for (size_t i = 0; i < W; ++i) {
        // The comparison covers every pixel, so any wrong landing fails.
        const auto [col, row] = c.land(i, j);
        ASSERT_EQ(pixelAt(result, col, row), (Rgb{uint8_t(i), uint8_t(j), 99}))
            << "source (" << i << ", " << j << ")";
      }
    }
  }
}

TEST(UIImageRotationTest, UprightImageComesBackItself) {
  const auto image = imageOf(numberedBitmap(4, 2), 2, UIImageOrientationUp);
  // An upright image comes back as the same object, with its scale of 2 untouched.
  EXPECT_EQ(rotateToImageOrientation(image), image);
  EXPECT_EQ(image->scale(), 2.0);
  const UIImagePtr turned = rotateToImageOrientation(imageOf(numberedBitmap(4, 2), 1, UIImageOrientationLeft));
  EXPECT_EQ(rotateToImageOrientation(turned), turned);
  // A null image passes through as null.
  EXPECT_EQ(rotateToImageOrientation(nullptr), nullptr);
}

// 100 x 60 pixels at scale 2 is 50 x 30 points, and the solid colour survives resampling at both
// corners.
TEST(UIImageRotationTest, OtherScalesAreResampledToTheSizeInPoints) {
  const auto image = imageOf(solidBitmap(100, 60, {40, 80, 120}), 2, UIImageOrientationDown);
  const UIImagePtr upright = rotateToImageOrientation(image);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->size(), CGSizeMake(50, 30));
  EXPECT_EQ(pixelAt(upright->CGImage(), 0, 0), (Rgb{40, 80, 120}));
  EXPECT_EQ(pixelAt(upright->CGImage(), 49, 29), (Rgb{40, 80, 120}));

  // 67 pixels at scale 2 is 33.5 points: a context 33 pixels wide.
  const auto fractional = imageOf(solidBitmap(67, 10, {1, 2, 3}), 2, UIImageOrientationUpMirrored);
  // Points are truncated: 67 / 2 = 33.5 gives 33 pixels.
  EXPECT_EQ(rotateToImageOrientation(fractional)->CGImage()->width(), 33u);
}

TEST(UIImageRotationTest, NoContextForTheLayoutGivesNoImage) {
  // 24-bit RGB (as imageWithCVMat makes) is no layout a context accepts.
  const auto provider = CGDataProviderCreateWithCFData(NSData::dataWithVector(std::vector<uint8_t>(4 * 2 * 3, 5)));
  const CGImageRef rgb24 = CGImageCreate(4, 2, 8, 24, 12, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNone,
                                         provider, nullptr, false, kCGRenderingIntentDefault);
  // Both the upright redraw and the bitmap turn return null rather than a partial image.
  EXPECT_EQ(rotateToImageOrientation(imageOf(rgb24, 1, UIImageOrientationDown)), nullptr);
  EXPECT_EQ(rotateBitmapToOrientation(imageOf(rgb24), UIImageOrientationLeft), nullptr);
}

TEST(UIImageRotationTest, RetaggingSharesTheBitmap) {
  const CGImageRef bitmap = numberedBitmap(4, 2);
  const auto image = imageOf(bitmap, 2, UIImageOrientationRight);
  // Retagging makes a new image that shares the bitmap and scale. Any tag value, even 42, is
  // stored as given.
  const UIImagePtr same = rotateExifToOrientation(image, UIImageOrientationRight);
  EXPECT_NE(same, image);
  EXPECT_EQ(same->CGImage(), bitmap);
  EXPECT_EQ(same->scale(), 2.0);
  EXPECT_EQ(rotateExifToOrientation(image, 42)->imageOrientation(), 42);

  // An upright target needs no redraw, so the bitmap and scale are kept.
  const UIImagePtr up = rotateBitmapToOrientation(image, UIImageOrientationUp);
  EXPECT_EQ(up->CGImage(), bitmap);
  EXPECT_EQ(up->imageOrientation(), UIImageOrientationUp);
  EXPECT_EQ(up->scale(), 2.0);

  // Left on an upright 4 x 2 bitmap: its top row becomes the left column,
  // read from bottom to top.
  const UIImagePtr left = rotateBitmapToOrientation(imageOf(bitmap), UIImageOrientationLeft);
  ASSERT_EQ(left->CGImage()->width(), 2u);
  ASSERT_EQ(left->CGImage()->height(), 4u);
  // Source pixel (i, 0) lands at (0, 3 - i): i = 0 at the bottom, i = 3 at the top.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pixelAt(left->CGImage(), 0, 3 - i), (Rgb{uint8_t(i), 0, 99}));
}

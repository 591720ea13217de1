// GIF files decode to the picture they show: the first frame on its screen,
// interlaced rows put back in order, the transparent index transparent.
#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/GifFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::GifFrame;

const std::vector<std::array<uint8_t, 3>> kTable = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}};

Bytes rgbxOf(const std::vector<uint8_t>& indices, const std::vector<std::array<uint8_t, 3>>& table) {
  Bytes out;
  for (const uint8_t index : indices) out.insert(out.end(), {table[index][0], table[index][1], table[index][2], 255});
  return out;
}

}  // namespace

TEST(GifDecodingTest, InterlacedRowsComeBackInOrder) {
  // Nine rows, each its own colour, so that every pass shows.
  const int w = 3, h = 9;
  std::vector<uint8_t> indices;
  for (int y = 0; y < h; ++y) indices.insert(indices.end(), w, static_cast<uint8_t>(y % 5));
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    const UIImagePtr image = UIImage::imageWithData(fixtures::gifAnimation(
        w, h, kTable, {GifFrame{.width = w, .height = h, .indices = indices, .interlaced = interlaced}}));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetAlphaInfo(image->CGImage()), kCGImageAlphaNoneSkipLast);
    EXPECT_EQ(bitmapBytes(image->CGImage()), rgbxOf(indices, kTable));
  }
}

TEST(GifDecodingTest, AnAnimationShowsItsFirstFrameOnItsScreen) {
  // A 2 x 2 first frame with its own two-colour table at (1, 1) of a 4 x 3
  // screen, one pixel transparent; the second frame would cover the screen.
  const GifFrame first{.left = 1, .top = 1, .width = 2, .height = 2, .indices = {0, 1, 1, 0},
                       .colourTable = {{10, 20, 30}, {40, 50, 60}}, .transparentIndex = 0};
  const GifFrame second{.width = 4, .height = 3, .indices = std::vector<uint8_t>(12, 1)};
  const UIImagePtr image = UIImage::imageWithData(fixtures::gifAnimation(4, 3, kTable, {first, second}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), CGSizeMake(4, 3));
  EXPECT_EQ(CGImageGetAlphaInfo(image->CGImage()), kCGImageAlphaPremultipliedLast);
  const Bytes clear = {0, 0, 0, 0}, colour = {40, 50, 60, 255};
  Bytes expected;
  for (const Bytes& pixel : {clear, clear, clear, clear, clear, clear, colour, clear, clear, colour, clear, clear}) {
    expected.insert(expected.end(), pixel.begin(), pixel.end());
  }
  EXPECT_EQ(bitmapBytes(image->CGImage()), expected);
}

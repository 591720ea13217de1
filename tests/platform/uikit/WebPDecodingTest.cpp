// WebP files decode to the picture they show: alpha premultiplied as for
// every other format, an animation's first frame on its canvas, and the
// EXIF orientation and profile of the file's chunks.
#include <gtest/gtest.h>

#include <png.h>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/HeifFixtures.h"
#include "tests/platform/uikit/ImageFixtures.h"
#include "tests/platform/uikit/PngFixtures.h"
#include "tests/platform/uikit/WebPFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every alpha with colours spread over their range, straight.
Bytes rampRgba(int width, int height) {
  Bytes rgba;
  // Pixel i gets alpha i, so a 16 x 16 picture holds every alpha from 0 to 255 once; the casts
  // wrap the colours, e.g. i = 40 gives red 280 mod 256 = 24, green 215, blue 525 mod 256 = 13.
  for (int i = 0; i < width * height; ++i) {
    rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13 + 5),
                             static_cast<uint8_t>(i)});
  }
  return rgba;
}

fixtures::WebPFrame solid(int width, int height, std::array<uint8_t, 4> rgba, int x = 0, int y = 0) {
  // Offsets x and y place the frame on an animation canvas; every pixel gets the same four bytes.
  fixtures::WebPFrame frame{width, height, {}, x, y};
  for (int i = 0; i < width * height; ++i) frame.rgba.insert(frame.rgba.end(), rgba.begin(), rgba.end());
  return frame;
}

}  // namespace

TEST(WebPDecodingTest, AlphaIsPremultipliedAsForAPngOfTheSamePicture) {
  const int w = 16, h = 16;  // all 256 alphas
  const Bytes rgba = rampRgba(w, h);
  const UIImagePtr webp = UIImage::imageWithData(fixtures::webpLossless(rgba, w, h));
  fixtures::PngPicture picture{.width = w, .height = h, .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 8};
  picture.samples.assign(rgba.begin(), rgba.end());
  // The same straight samples go through the PNG path, whose premultiplied bitmap is the
  // reference.
  const UIImagePtr png = UIImage::imageWithData(fixtures::png(picture));
  ASSERT_NE(webp, nullptr);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(CGImageGetAlphaInfo(webp->CGImage()), kCGImageAlphaPremultipliedLast);
  // Matching bytes means the WebP decoder premultiplies exactly as the PNG one does, rounding
  // included.
  EXPECT_EQ(bitmapBytes(webp->CGImage()), bitmapBytes(png->CGImage()));
}

TEST(WebPDecodingTest, AnAnimationShowsItsFirstFrameOnItsCanvas) {
  const std::array<uint8_t, 4> red{200, 20, 20, 255}, blue{20, 20, 200, 255};
  struct Case {
    const char* name;
    std::vector<fixtures::WebPFrame> frames;
    CGImageAlphaInfo alpha;
    Bytes expected;  // row after row of the 4 x 2 canvas
  };
  // redX is red at full alpha; clear is a canvas pixel no frame has painted.
  const Bytes redX = {200, 20, 20, 255}, clear = {0, 0, 0, 0};
  const auto rows = [](std::initializer_list<Bytes> pixels) {
    Bytes out;
    for (const Bytes& pixel : pixels) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
  };
  // In every case the blue second frame must never show. An opaque frame covering the canvas
  // yields a bitmap without alpha; a 2-wide frame at x = 2 paints columns 2 and 3 only, so columns
  // 0 and 1 stay clear; a half-transparent frame shows premultiplied, 200 x 128 / 255 ≈ 100 and 20
  // x 128 / 255 ≈ 10.
  const Case cases[] = {
      {"a first frame that covers the canvas", {solid(4, 2, red), solid(4, 2, blue)}, kCGImageAlphaNoneSkipLast,
       rows({redX, redX, redX, redX, redX, redX, redX, redX})},
      {"a smaller first frame, placed", {solid(2, 2, red, 2, 0), solid(4, 2, blue)}, kCGImageAlphaPremultipliedLast,
       rows({clear, clear, redX, redX, clear, clear, redX, redX})},
      {"a half-transparent first frame", {solid(4, 2, {200, 20, 20, 128}), solid(4, 2, blue)},
       kCGImageAlphaPremultipliedLast,
       rows({{100, 10, 10, 128}, {100, 10, 10, 128}, {100, 10, 10, 128}, {100, 10, 10, 128},
             {100, 10, 10, 128}, {100, 10, 10, 128}, {100, 10, 10, 128}, {100, 10, 10, 128}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NSDataPtr animation = fixtures::webpAnimation(4, 2, c.frames);
    // Read before imageWithData so that making the image is checked to add no decode; the bitmap
    // is asked for only afterwards.
    const uint64_t decodesBefore = UIImage::decodeCount();
    const UIImagePtr image = UIImage::imageWithData(animation);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(UIImage::decodeCount(), decodesBefore);
    // The image size is the canvas, not the size of the first frame.
    EXPECT_EQ(image->size(), CGSizeMake(4, 2));
    const CGImageRef bitmap = image->CGImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(CGImageGetAlphaInfo(bitmap), c.alpha);
    EXPECT_EQ(bitmapBytes(bitmap), c.expected);
  }
}

TEST(WebPDecodingTest, TheChunksGiveTheTagAndTheProfile) {
  const fixtures::WebPFrame picture = solid(6, 4, {10, 200, 30, 255});
  const Bytes profile = fixtures::iccProfile("RGB ");
  // The EXIF chunk body is the six-byte Exif header followed by a TIFF block holding orientation
  // 6.
  const Bytes exif = [] {
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = fixtures::exifBlockWithOrientation(6);
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
  }();
  const UIImagePtr image = UIImage::imageWithData(fixtures::webpWithChunks(picture, profile, exif));
  ASSERT_NE(image, nullptr);
  // Orientation 6 maps to UIImageOrientationRight, which swaps the reported size to 4 x 6 while
  // the bitmap keeps the stored 6 x 4 pixels.
  EXPECT_EQ(image->imageOrientation(), UIImageOrientationRight);
  EXPECT_EQ(image->size(), CGSizeMake(4, 6));
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(CGSizeMake(bitmap->width(), bitmap->height()), CGSizeMake(6, 4));
  ASSERT_NE(bitmap->colorSpace()->iccData(), nullptr);
  // The ICC chunk reaches the bitmap's colour space with its length unchanged.
  EXPECT_EQ(bitmap->colorSpace()->iccData()->length(), profile.size());
}

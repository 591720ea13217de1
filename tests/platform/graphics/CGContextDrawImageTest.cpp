/*
 * Tests drawing bitmaps into bitmap contexts: exact copies, whole-pixel offsets and clipping,
 * scaling, colour-model conversion, alpha compositing, transforms set on the context, and the
 * query that predicts whether a draw overwrites every destination pixel. Each test builds an RGBX
 * canvas that owns its byte vector and a context writing into it, then reads the results straight
 * from those bytes. Drawing space has y growing upward, so buffer row 0 is the top of the picture;
 * the offset, clipping and turn tests depend on this.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

namespace {

struct RgbxCanvas {
  explicit RgbxCanvas(size_t width, size_t height, uint8_t fill = 0)
      : width(width), height(height), pixels(width * height * 4, fill),
        context(CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4,
                                      CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast)) {}
  // Returns the three colour bytes of the pixel at (col, row), with rows counted from the top of
  // the buffer and the fourth, skipped byte left out.
  std::array<uint8_t, 3> rgb(size_t col, size_t row) const {
    const uint8_t* p = &pixels[(row * width + col) * 4];
    return {p[0], p[1], p[2]};
  }
  size_t width, height;
  std::vector<uint8_t> pixels;
  // Declared after pixels, so member initialisation order builds the buffer before the context is
  // created over pixels.data(). Each row is width × 4 bytes with no padding.
  CGContextRef context;
};

}  // namespace

TEST(CGContextDrawImageTest, SameSizeIdentityIsAnExactCopy) {
  const auto image = makeNumberedImage(5, 4);
  RgbxCanvas canvas(5, 4);
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 5, 4), image);
  // Five by four pixels of 4 bytes each make 80 bytes, the canvas layout exactly, so the whole
  // vectors are compared, fourth bytes included.
  EXPECT_EQ(std::vector<uint8_t>(image->bytes(), image->bytes() + 80), canvas.pixels);
}

TEST(CGContextDrawImageTest, OffsetsAndClipsWholePixels) {
  const auto image = makeNumberedImage(4, 4);
  RgbxCanvas canvas(4, 4);
  // Moved right by 2 and up by 1: source (0, 1) lands at column 2, row 0.
  CGContextDrawImage(canvas.context, CGRectMake(2, 1, 4, 4), image);
  // The picture spans y 1 to 5 on a canvas 4 high, so its top row is cut off. Source row 1 falls
  // at y 3 to 4, which is canvas row 0. Source (1, 3) falls at column 3, y 1 to 2, which is canvas
  // row 2.
  EXPECT_EQ(canvas.rgb(2, 0), (std::array<uint8_t, 3>{0, 1, 7}));
  EXPECT_EQ(canvas.rgb(3, 2), (std::array<uint8_t, 3>{1, 3, 7}));
  EXPECT_EQ(canvas.rgb(1, 0), (std::array<uint8_t, 3>{0, 0, 0}));  // untouched
  // Canvas row 3 covers y 0 to 1, below the rectangle's origin at y = 1.
  EXPECT_EQ(canvas.rgb(3, 3), (std::array<uint8_t, 3>{0, 0, 0}));  // below the picture
}

TEST(CGContextDrawImageTest, ScalesIntoTheRectangle) {
  // A 4 x 2 bitmap of two solid halves drawn at half size: 2 x 1.
  std::vector<uint8_t> pixels;
  for (int row = 0; row < 2; ++row) {
    // The red byte is 200 in columns 0 and 1 and 40 in columns 2 and 3.
    for (int col = 0; col < 4; ++col) pixels.insert(pixels.end(), {uint8_t(col < 2 ? 200 : 40), 0, 0, 0});
  }
  const auto image = makeImage(4, 2, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast, pixels);
  RgbxCanvas canvas(2, 1);
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 2, 1), image);
  // Each destination pixel covers two source pixels of equal value, so any averaging keeps 200 and
  // 40 exactly.
  EXPECT_EQ(canvas.rgb(0, 0)[0], 200);
  EXPECT_EQ(canvas.rgb(1, 0)[0], 40);
}

TEST(CGContextDrawImageTest, ConvertsBetweenModels) {
  const auto rgbPixel = makeImage(1, 1, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                                  {200, 100, 50, 0});
  std::vector<uint8_t> gray(1, 0);
  const auto grayContext = CGBitmapContextCreate(gray.data(), 1, 1, 8, 1,
                                                 CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone);
  CGContextDrawImage(grayContext, CGRectMake(0, 0, 1, 1), rgbPixel);
  EXPECT_EQ(gray[0], 124);  // 0.299*200 + 0.587*100 + 0.114*50 = 124.2

  RgbxCanvas canvas(2, 1);
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 1, 1),
                     makeImage(1, 1, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone, {90}));
  CGContextDrawImage(canvas.context, CGRectMake(1, 0, 1, 1),
                     makeImage(1, 1, CGColorSpaceCreateDeviceCMYK(), kCGImageAlphaNone, {0, 255, 255, 51}));
  EXPECT_EQ(canvas.rgb(0, 0), (std::array<uint8_t, 3>{90, 90, 90}));
  // Matches 255 × (1 − c) × (1 − k): red is 255 × 1 × 0.8 = 204, and green and blue are 0 because
  // magenta and yellow are full.
  EXPECT_EQ(canvas.rgb(1, 0), (std::array<uint8_t, 3>{204, 0, 0}));

  // Indexed pixels read through their table; straight alpha is premultiplied.
  const auto palette = CGColorSpaceCreateIndexed(CGColorSpaceCreateDeviceRGB(), 1, {0, 0, 0, 10, 20, 30});
  // The table holds two RGB entries, and the pixel byte 1 selects the second, (10, 20, 30).
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 1, 1),
                     makeImage(1, 1, palette, kCGImageAlphaNone, {1}));
  // Lands on the pixel the CMYK draw left at (204, 0, 0); the expected blend below depends on that
  // earlier draw.
  CGContextDrawImage(canvas.context, CGRectMake(1, 0, 1, 1),
                     makeImage(1, 1, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast, {255, 255, 255, 51}));
  EXPECT_EQ(canvas.rgb(0, 0), (std::array<uint8_t, 3>{10, 20, 30}));
  // White at alpha 0.2 over (204, 0, 0): 51 + 204 * 0.8 = 214.
  EXPECT_EQ(canvas.rgb(1, 0), (std::array<uint8_t, 3>{214, 51, 51}));
}

TEST(CGContextDrawImageTest, CompositesAlphaOverTheDestination) {
  // Every byte starts at 100, so the background reads (100, 100, 100).
  RgbxCanvas canvas(2, 1, 100);
  // Premultiplied: half-transparent red, and a fully transparent pixel.
  const auto image = makeImage(2, 1, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast,
                               {128, 0, 0, 128, 0, 0, 0, 0});
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 2, 1), image);
  // Red is 128 + 100 × (1 − 128/255) ≈ 177.8, which rounds to 178. Green and blue are 100 × 0.498
  // ≈ 50. The second pixel's alpha is 0, so it leaves the background as it was.
  EXPECT_EQ(canvas.rgb(0, 0), (std::array<uint8_t, 3>{128 + 50, 50, 50}));
  EXPECT_EQ(canvas.rgb(1, 0), (std::array<uint8_t, 3>{100, 100, 100}));
}

TEST(CGContextDrawImageTest, FractionalRectangleIsCutNotSqueezed) {
  // 3 pixels drawn 1.5 units wide into a 1-pixel context: only the first
  // pixel's worth of the picture shows.
  const auto image = makeImage(3, 1, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
                               {0, 0, 0, 0, 0, 0, 0, 0, 240, 0, 0, 0});
  RgbxCanvas canvas(1, 1);
  // Each source pixel is 0.5 units wide, so the canvas pixel holds source pixels 0 and 1, both
  // black. Squeezing all three into it would average to 80 instead, which the bound of 40 rejects.
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 1.5, 1), image);
  EXPECT_LT(canvas.rgb(0, 0)[0], 40);
}

TEST(CGContextDrawImageTest, ConcatenatedTransformTurnsWholePixels) {
  const auto image = makeNumberedImage(3, 2);
  RgbxCanvas canvas(2, 3);
  // Quarter turn anticlockwise about the origin, moved back into view.
  CGContextConcatCTM(canvas.context, {0, 1, -1, 0, 2, 0});
  CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), image);
  // The source's top row, read left to right, becomes the left column read
  // from bottom to top.
  for (size_t i = 0; i < 3; ++i) {
    // Source row 0 lies at drawing y 1 to 2, which maps to x 0 to 1, canvas column 0. Source
    // column i maps to y i to i + 1, which is canvas row 2 − i.
    EXPECT_EQ(canvas.rgb(0, 2 - i), (std::array<uint8_t, 3>{uint8_t(i), 0, 7})) << i;
    EXPECT_EQ(canvas.rgb(1, 2 - i), (std::array<uint8_t, 3>{uint8_t(i), 1, 7})) << i;
  }
}

TEST(CGContextDrawImageTest, DrawingLeavesTheSourceBitmapUntouched) {
  const auto image = makeNumberedImage(3, 2);
  const std::vector<uint8_t> before(image->bytes(), image->bytes() + image->byteCount());
  // Each flip maps the 3 × 2 rectangle back onto the 3 × 2 canvas: the first flips both axes, the
  // second only x, the third only y.
  const CGAffineTransform flips[] = {{-1, 0, 0, -1, 3, 2}, {-1, 0, 0, 1, 3, 0}, {1, 0, 0, -1, 0, 2}};
  for (const CGAffineTransform& flip : flips) {
    RgbxCanvas canvas(3, 2);
    CGContextConcatCTM(canvas.context, flip);
    CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), image);
    EXPECT_EQ(std::vector<uint8_t>(image->bytes(), image->bytes() + image->byteCount()), before);
  }
}

TEST(CGContextDrawImageTest, ReplacesEveryPixelOnlyWhereTheDrawDoes) {
  const auto rgb = CGColorSpaceCreateDeviceRGB();
  const auto opaque = [&](size_t width, size_t height) { return makeNumberedImage(width, height); };
  // Every pixel opaque, but laid out with alpha: the draw composites.
  const auto withAlpha = makeImage(2, 2, rgb, kCGImageAlphaPremultipliedLast,
                                   {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255});
  const auto gray = makeImage(2, 2, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone, {0, 90, 180, 255});
  const CGAffineTransform upright = CGAffineTransformIdentity;
  // Maps (x, y) to (6 − y, x).
  const CGAffineTransform quarterTurn{0, 1, -1, 0, 6, 0};  // 8 x 6 drawing space onto 6 x 8 pixels
  // A rotation of 10 degrees about (2, 2). The 40 × 40 picture covers the whole 4 × 4 canvas, yet
  // this case expects false.
  const CGAffineTransform tilted = CGAffineTransformRotate({1, 0, 0, 1, 2, 2}, 10 * M_PI / 180);
  struct Case {
    const char* name;
    CGImageRef image;
    size_t width, height;  // the context
    CGAffineTransform ctm;
    CGRect rect;
    bool replacesEveryPixel;
  };
  const Case cases[] = {
      {"straight copy", opaque(5, 4), 5, 4, upright, CGRectMake(0, 0, 5, 4), true},
      {"gray into RGB", gray, 2, 2, upright, CGRectMake(0, 0, 2, 2), true},
      {"stretched 8x6 into 6x8", opaque(8, 6), 6, 8, upright, CGRectMake(0, 0, 6, 8), true},
      {"scale 2", opaque(10, 8), 5, 4, upright, CGRectMake(0, 0, 5, 4), true},
      {"quarter turn, whole pixels", opaque(8, 6), 6, 8, quarterTurn, CGRectMake(0, 0, 8, 6), true},
      {"quarter turn, stretched", opaque(16, 12), 6, 8, quarterTurn, CGRectMake(0, 0, 8, 6), true},
      {"larger than the context", opaque(6, 6), 4, 4, upright, CGRectMake(-1, -1, 6, 6), true},
      {"alpha", withAlpha, 2, 2, upright, CGRectMake(0, 0, 2, 2), false},
      {"alpha, stretched", withAlpha, 3, 3, upright, CGRectMake(0, 0, 3, 3), false},
      {"offset by a pixel", opaque(5, 4), 5, 4, upright, CGRectMake(1, 0, 5, 4), false},
      {"stretched short of the bottom row", opaque(8, 6), 6, 8, upright, CGRectMake(0, 1, 6, 7), false},
      {"tilted by 10 degrees, covering", opaque(40, 40), 4, 4, tilted, CGRectMake(-20, -20, 40, 40), false},
      {"empty rectangle", opaque(5, 4), 5, 4, upright, CGRectMake(0, 0, 0, 4), false},
  };
  for (const Case& c : cases) {
    // One canvas starts zeroed and the other holds 0xAB junk. A draw that replaces every pixel
    // must leave the two identical.
    RgbxCanvas zeroed(c.width, c.height), junk(c.width, c.height, 0xAB);
    CGContextConcatCTM(zeroed.context, c.ctm);
    CGContextConcatCTM(junk.context, c.ctm);
    EXPECT_EQ(CGContextDrawImageReplacesEveryPixel(junk.context, c.rect, c.image), c.replacesEveryPixel)
        << c.name;
    // Cases that are not expected to replace every pixel are not drawn, because leftover bytes may
    // rightly differ between the two canvases.
    if (!c.replacesEveryPixel) continue;
    // The promise itself: nothing the context held survives the draw.
    CGContextDrawImage(zeroed.context, c.rect, c.image);
    CGContextDrawImage(junk.context, c.rect, c.image);
    EXPECT_EQ(junk.pixels, zeroed.pixels) << c.name;
  }

  RgbxCanvas canvas(5, 4);
  // A null context or a null image gives false.
  EXPECT_FALSE(CGContextDrawImageReplacesEveryPixel(nullptr, CGRectMake(0, 0, 5, 4), opaque(5, 4)));
  EXPECT_FALSE(CGContextDrawImageReplacesEveryPixel(canvas.context, CGRectMake(0, 0, 5, 4), nullptr));
}

// BMP files decode to the picture they show: rows in either order, every
// channel mask scaled to 8 bits, alpha only where a mask says so and
// premultiplied once, palettes and run lengths, an embedded profile.
#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/BmpFixtures.h"
#include "tests/platform/uikit/PngFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::BmpPicture;
using fixtures::bmpRows;

// BMP compression field values: 3 and 6 put channel masks in the header (6 with an alpha mask),
// while 1 and 2 are run lengths of 8-bit and 4-bit palette indices.
constexpr uint32_t kBitfields = 3, kAlphaBitfields = 6, kRle8 = 1, kRle4 = 2;

// Two pixels a row, two rows: red, green over blue, orange.
const Bytes kRgbx = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 255};

// Rows are given top row first, each as pixel values that bmpRows packs at `bits` bits, and by
// default the file stores them bottom-up. A header size of 40 is the common info header, and 12 is
// the OS/2 one, which bmp() writes with 16-bit sizes and 3-byte palette entries.
BmpPicture twoByTwo(uint16_t bits, std::vector<std::vector<uint32_t>> rows, uint32_t headerSize = 40,
                    uint32_t compression = 0, std::vector<uint32_t> masks = {}) {
  return {.width = 2, .height = 2, .headerSize = headerSize, .bitsPerPixel = bits, .compression = compression,
          .masks = std::move(masks), .pixelData = bmpRows(rows, bits)};
}

// Both steps are needed: the flag makes bmp() write a negative height, and the rows must be packed
// again in the given order, or the stored rows would still be bottom-up and decode upside down.
BmpPicture topDown(BmpPicture picture, const std::vector<std::vector<uint32_t>>& rows) {
  picture.topDown = true;
  picture.pixelData = bmpRows(rows, picture.bitsPerPixel, true);
  return picture;
}

BmpPicture withPalette(BmpPicture picture, std::vector<std::array<uint8_t, 3>> palette) {
  picture.palette = std::move(palette);
  return picture;
}

// One expectation: the alpha info the bitmap must report, and its bytes row after row, top row
// first.
struct Case {
  const char* name;
  BmpPicture picture;
  CGImageAlphaInfo alpha;
  Bytes expected;
};

}  // namespace

TEST(BmpDecodingTest, EveryLayoutAndMaskGivesThePictureAsShown) {
  // Values are 0xRRGGBB, which packed low byte first at 24 bits are stored blue, green, red:
  // 0xC86432 becomes 0x32, 0x64, 0xC8, the orange 200, 100, 50 of kRgbx.
  const std::vector<std::vector<uint32_t>> rgb24 = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xC86432}};
  // The same colours in 32-bit pixels: the low byte blue, then green, red,
  // and a fourth byte that is padding unless a mask says otherwise.
  const std::vector<std::vector<uint32_t>> bgrx = {{0x77FF0000, 0x7700FF00}, {0x770000FF, 0x77C86432}};
  const std::vector<std::vector<uint32_t>> zeroPadded = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xC86432}};
  // Byte order red, green, blue, alpha: masks 0xFF, 0xFF00, 0xFF0000, 0xFF000000.
  const std::vector<std::vector<uint32_t>> rgba = {{0x800000FF, 0xFF00FF00}, {0x00FF0000, 0x403264C8}};
  // Alpha is premultiplied with rounding. In the last pixel, alpha is 0x40 = 64 and red is 200, so
  // 200 * 64 / 255 = 50.2 gives 50, and blue gives 50 * 64 / 255 = 12.5, so 13. The blue pixel
  // with alpha 0 becomes all zero.
  const Bytes rgbaDecoded = {128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0, 50, 25, 13, 64};
  const std::vector<uint32_t> rgbaMasks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  // 5-bit channels: 31 is 255 and 12 is 99, not 248 and 96.
  const std::vector<std::vector<uint32_t>> rgb555 = {{31u << 10, 31u << 5}, {31u, 12u << 10 | 12u << 5 | 12u}};
  // Each channel is scaled as value * 255 / max and rounded: 12 * 255 / 31 = 98.7.
  const Bytes rgb555Decoded = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 99, 99, 99, 255};
  const std::vector<std::vector<uint32_t>> rgb565 = {{31u << 11, 63u << 5}, {31u, 25u << 11 | 25u << 5 | 6u}};
  // Green has six bits here: 25 * 255 / 63 = 101.2. Red is 25 * 255 / 31 = 205.6, and blue is 6 *
  // 255 / 31 = 49.4.
  const Bytes rgb565Decoded = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 206, 101, 49, 255};
  const std::vector<std::vector<uint32_t>> argb4444 = {{0x8F00, 0xF0F0}, {0x000F, 0x4C63}};
  // The top nibble is alpha. For 0x4C63, alpha 4 scales to 68 and red 12 to 204 before one
  // premultiply: 204 * 68 / 255 = 54.4, so 54.
  const Bytes argb4444Decoded = {136, 0, 0, 136, 0, 255, 0, 255, 0, 0, 0, 0, 54, 27, 14, 68};
  // 1023 is 255, and 512 * 255 / 1023 = 127.6, so 128; the zero alpha mask in its case leaves the
  // pixels opaque.
  const std::vector<std::vector<uint32_t>> rgb101010 = {{1023u << 20, 1023u << 10}, {1023u, 512u << 20 | 512u << 10 | 512u}};
  // Entries are red, green, blue, orange, so indices 0 to 3 over two rows give kRgbx.
  const std::vector<std::array<uint8_t, 3>> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}};

  // An alpha mask over all-zero alpha bytes gives an opaque picture, not a transparent one. A
  // palette of only gray entries gives one byte a pixel with no alpha. An index past the four
  // entries reads as opaque black.
  const Case cases[] = {
      {"24-bit, bottom-up", twoByTwo(24, rgb24), kCGImageAlphaNoneSkipLast, kRgbx},
      {"24-bit, top-down", topDown(twoByTwo(24, rgb24), rgb24), kCGImageAlphaNoneSkipLast, kRgbx},
      {"24-bit, OS/2 header", twoByTwo(24, rgb24, 12), kCGImageAlphaNoneSkipLast, kRgbx},
      {"32-bit, padding byte set", twoByTwo(32, bgrx), kCGImageAlphaNoneSkipLast, kRgbx},
      {"32-bit masks after a 40-byte header, padding zero",
       twoByTwo(32, zeroPadded, 40, kBitfields, {0xFF0000, 0xFF00, 0xFF}), kCGImageAlphaNoneSkipLast, kRgbx},
      {"32-bit masks after a 40-byte header, red first",
       twoByTwo(32, {{0xFF, 0xFF00}, {0xFF0000, 0x3264C8}}, 40, kBitfields, {0xFF, 0xFF00, 0xFF0000}),
       kCGImageAlphaNoneSkipLast, kRgbx},
      {"32-bit with an alpha mask, version 4", twoByTwo(32, rgba, 108, kBitfields, rgbaMasks),
       kCGImageAlphaPremultipliedLast, rgbaDecoded},
      {"32-bit with an alpha mask, version 5", twoByTwo(32, rgba, 124, kBitfields, rgbaMasks),
       kCGImageAlphaPremultipliedLast, rgbaDecoded},
      {"32-bit with an alpha mask after a 40-byte header", twoByTwo(32, rgba, 40, kAlphaBitfields, rgbaMasks),
       kCGImageAlphaPremultipliedLast, rgbaDecoded},
      {"32-bit with an alpha mask, every alpha 0",
       twoByTwo(32, zeroPadded, 124, kBitfields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), kCGImageAlphaNoneSkipLast,
       kRgbx},
      {"32-bit, 10 bits a channel", twoByTwo(32, rgb101010, 56, kBitfields, {0x3FF00000, 0xFFC00, 0x3FF, 0}),
       kCGImageAlphaNoneSkipLast, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 255}},
      {"16-bit 5-5-5", twoByTwo(16, rgb555), kCGImageAlphaNoneSkipLast, rgb555Decoded},
      {"16-bit 5-6-5, version 5", twoByTwo(16, rgb565, 124, kBitfields, {0xF800, 0x7E0, 0x1F}),
       kCGImageAlphaNoneSkipLast, rgb565Decoded},
      {"16-bit 4-4-4-4 with alpha, version 5", twoByTwo(16, argb4444, 124, kBitfields, {0xF00, 0xF0, 0xF, 0xF000}),
       kCGImageAlphaPremultipliedLast, argb4444Decoded},
      {"8-bit palette", withPalette(twoByTwo(8, {{0, 1}, {2, 3}}), colours), kCGImageAlphaNoneSkipLast, kRgbx},
      {"4-bit palette", withPalette(twoByTwo(4, {{0, 1}, {2, 3}}), colours), kCGImageAlphaNoneSkipLast, kRgbx},
      {"1-bit palette", withPalette(twoByTwo(1, {{0, 1}, {1, 0}}), {{255, 0, 0}, {0, 0, 255}}),
       kCGImageAlphaNoneSkipLast, {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255}},
      {"8-bit palette, OS/2 header", withPalette(twoByTwo(8, {{0, 1}, {2, 3}}, 12), colours),
       kCGImageAlphaNoneSkipLast, kRgbx},
      {"8-bit gray palette", withPalette(twoByTwo(8, {{0, 1}, {2, 3}}), {{0, 0, 0}, {77, 77, 77}, {200, 200, 200}, {255, 255, 255}}),
       kCGImageAlphaNone, {0, 77, 200, 255}},
      {"an index past the palette", withPalette(twoByTwo(8, {{0, 1}, {2, 9}}), colours), kCGImageAlphaNoneSkipLast,
       {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case checks the image's size, and expectDecodedBitmap then decodes the same bytes again
    // to check alpha and pixels.
    const NSDataPtr data = fixtures::bmp(c.picture);
    const UIImagePtr image = UIImage::imageWithData(data);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeMake(2, 2));
    expectDecodedBitmap(data, c.alpha, c.expected);
  }
}

TEST(BmpDecodingTest, RunLengthsFillTheirPixelsAndLeaveSkippedOnesTransparent) {
  const std::vector<std::array<uint8_t, 3>> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 100, 50}};
  const Bytes red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255}, orange = {200, 100, 50, 255};
  const Bytes clear = {0, 0, 0, 0};
  // Concatenates pixels top row first, the order bitmapBytes returns.
  const auto rows = [](std::initializer_list<Bytes> pixels) {
    Bytes out;
    for (const Bytes& pixel : pixels) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
  };
  // The run data goes into the file as it stands, not through bmpRows.
  const auto runs = [&](uint32_t compression, uint16_t bits, Bytes data) {
    return BmpPicture{.width = 4, .height = 2, .bitsPerPixel = bits, .compression = compression, .palette = colours,
                      .pixelData = std::move(data)};
  };
  // Pairs are a count, then an index, and a count of 0 opens an escape. The 8-bit data reads:
  // (4,0) four reds, (0,0) end of row, (0,3) three literal indices 1, 2, 3 plus a pad byte to an
  // even length, (1,3) one orange, and (0,1) end of picture. In the 4-bit data each byte holds two
  // indices, so 0x12 0x30 gives 1, 2, 3. In the skipping data, (0,2) moves by the next two bytes,
  // and pixels never written stay 0, 0, 0, 0.
  const Case cases[] = {
      // Bottom row: a run of four reds; top row: green, blue as they are,
      // then a run of two oranges.
      {"8-bit runs", runs(kRle8, 8, {4, 0, 0, 0, 0, 3, 1, 2, 3, 0, 1, 3, 0, 1}), kCGImageAlphaNoneSkipLast,
       rows({green, blue, orange, orange, red, red, red, red})},
      {"4-bit runs", runs(kRle4, 4, {4, 0x00, 0, 0, 0, 3, 0x12, 0x30, 1, 0x33, 0, 1}), kCGImageAlphaNoneSkipLast,
       rows({green, blue, orange, orange, red, red, red, red})},
      // Bottom row: one red, then a move two right and one up, one blue.
      {"8-bit runs that skip pixels", runs(kRle8, 8, {1, 0, 0, 2, 2, 1, 1, 2, 0, 1}), kCGImageAlphaPremultipliedLast,
       rows({clear, clear, clear, blue, red, clear, clear, clear})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectDecodedBitmap(fixtures::bmp(c.picture), c.alpha, c.expected);
  }
}

// A 124-byte header places the profile after the pixels, and its bytes must reach the colour space
// whole while the pixels decode as usual.
TEST(BmpDecodingTest, AnEmbeddedProfileIsAttachedAndFilesWithoutPixelsAreRefused) {
  BmpPicture picture = twoByTwo(24, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xC86432}}, 124);
  picture.iccProfile = fixtures::iccProfile("RGB ");
  const UIImagePtr image = UIImage::imageWithData(fixtures::bmp(picture));
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bitmap->colorSpace()->iccData(), nullptr);
  EXPECT_EQ(bitmap->colorSpace()->iccData()->length(), picture.iccProfile.size());
  EXPECT_EQ(bitmapBytes(bitmap), kRgbx);

  // Compression 4 marks JPEG data inside the file, which the decoder refuses.
  BmpPicture jpegInside = twoByTwo(24, {{0, 0}, {0, 0}});
  jpegInside.compression = 4;
  EXPECT_EQ(UIImage::imageWithData(fixtures::bmp(jpegInside)), nullptr);
  // bmp() still writes the full 40-byte field layout here, so only the declared size of 20 is
  // unknown, and that alone gets the file refused.
  BmpPicture unknownHeader = twoByTwo(24, {{0, 0}, {0, 0}});
  unknownHeader.headerSize = 20;
  EXPECT_EQ(UIImage::imageWithData(fixtures::bmp(unknownHeader)), nullptr);
}

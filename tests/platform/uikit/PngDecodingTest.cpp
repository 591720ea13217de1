// PNG files decode to the picture they show: samples of every bit depth
// scaled to 8 bits (16-bit samples taken as sRGB-encoded unless a gAMA
// chunk says otherwise), transparency premultiplied once, colour chunks that
// only describe the samples leaving them alone.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/PngFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Four pixels in a row. The 16-bit samples 258, 32896, 50000 and 65535 are
// 1, 128, 195 and 255 in 8 bits; read as linear light they would come out
// 20, 186, 225 and 255.
fixtures::PngPicture row(int colourType, int bitDepth, std::vector<uint16_t> samples) {
  // The width is fixed at 4 and the height at 1, so `samples` must hold 4 values per channel: 4
  // for gray, 8 for gray and alpha, 12 for RGB, 16 for RGBA.
  return {.width = 4, .height = 1, .colourType = colourType, .bitDepth = bitDepth, .samples = std::move(samples)};
}

const std::vector<uint16_t> kGray16 = {258, 32896, 50000, 65535};
// Four RGB pixels: (258, 32896, 50000), (65535, 0, 258), (32896, 32896, 32896) and (50000, 65535,
// 0).
const std::vector<uint16_t> kRgb16 = {258, 32896, 50000, 65535, 0, 258, 32896, 32896, 32896, 50000, 65535, 0};
// Each pixel of kRgb16 scaled to 8 bits, followed by a 255 filler byte as the skip-last layout
// stores it. For example, pixel 2 (65535, 0, 258) becomes 255, 0, 1, 255.
const Bytes kRgb16As8 = {1, 128, 195, 255, 255, 0, 1, 255, 128, 128, 128, 255, 195, 255, 0, 255};

// The picture is taken by value, so `change` edits a copy and shared constants such as kRgb16 stay
// intact. Only captureless lambdas convert to this function pointer.
fixtures::PngPicture with(fixtures::PngPicture picture, void (*change)(fixtures::PngPicture&)) {
  change(picture);
  return picture;
}

struct Case {
  const char* name;
  fixtures::PngPicture picture;
  CGImageAlphaInfo alpha;
  Bytes expected;  // the bitmap's bytes, row after row
};

// SCOPED_TRACE tags any failure inside with the case name, because every case in a table shares
// the same assertions.
void expectDecodesTo(const Case& c) {
  SCOPED_TRACE(c.name);
  expectDecodedBitmap(fixtures::png(c.picture), c.alpha, c.expected);
}

}  // namespace

// In "gray and alpha", pixel 2 is gray 32896 (128) at alpha 32896 (128), and premultiplying gives
// 128 * 128 / 255, about 64. In "gray with tRNS", only the 50000 pixel matches the key, so it
// alone turns fully transparent and zero.
TEST(PngDecodingTest, SixteenBitSamplesWithoutAColourChunkAreScaledNotReencoded) {
  const Case cases[] = {
      {"gray", row(PNG_COLOR_TYPE_GRAY, 16, kGray16), kCGImageAlphaNone, {1, 128, 195, 255}},
      {"gray with tRNS",
       with(row(PNG_COLOR_TYPE_GRAY, 16, kGray16), [](auto& p) { p.transparent = {{50000, 0, 0}}; }),
       kCGImageAlphaPremultipliedLast,
       {1, 1, 1, 255, 128, 128, 128, 255, 0, 0, 0, 0, 255, 255, 255, 255}},
      {"gray and alpha",
       row(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {258, 65535, 32896, 32896, 50000, 0, 65535, 16448}),
       kCGImageAlphaPremultipliedLast,
       {1, 1, 1, 255, 64, 64, 64, 128, 0, 0, 0, 0, 64, 64, 64, 64}},
      {"RGB", row(PNG_COLOR_TYPE_RGB, 16, kRgb16), kCGImageAlphaNoneSkipLast, kRgb16As8},
      {"RGB with tRNS",
       with(row(PNG_COLOR_TYPE_RGB, 16, kRgb16), [](auto& p) { p.transparent = {{65535, 0, 258}}; }),
       kCGImageAlphaPremultipliedLast,
       {1, 128, 195, 255, 0, 0, 0, 0, 128, 128, 128, 255, 195, 255, 0, 255}},
      {"RGBA",
       row(PNG_COLOR_TYPE_RGB_ALPHA, 16,
           {258, 32896, 50000, 65535, 65535, 0, 258, 32896, 32896, 32896, 32896, 0, 50000, 65535, 0, 16448}),
       kCGImageAlphaPremultipliedLast,
       {1, 128, 195, 255, 128, 0, 1, 128, 0, 0, 0, 0, 49, 64, 0, 64}},
      {"RGB with only an ICC profile",
       with(row(PNG_COLOR_TYPE_RGB, 16, kRgb16), [](auto& p) { p.iccProfile = fixtures::iccProfile("RGB "); }),
       kCGImageAlphaNoneSkipLast, kRgb16As8},
      {"RGB with sRGB", with(row(PNG_COLOR_TYPE_RGB, 16, kRgb16), [](auto& p) { p.sRGB = true; }),
       kCGImageAlphaNoneSkipLast, kRgb16As8},
      {"RGB with an sRGB-like gAMA", with(row(PNG_COLOR_TYPE_RGB, 16, kRgb16), [](auto& p) { p.gamma = 1 / 2.2; }),
       kCGImageAlphaNoneSkipLast, kRgb16As8},
      {"interlaced RGB", with(row(PNG_COLOR_TYPE_RGB, 16, kRgb16), [](auto& p) { p.interlaced = true; }),
       kCGImageAlphaNoneSkipLast, kRgb16As8},
  };
  for (const Case& c : cases) expectDecodesTo(c);
}

// In "2-bit gray", sample 1 scales to 1 * 255 / 3 = 85. In "2-bit palette with tRNS", entry 0
// (200, 100, 50) at alpha 128 premultiplies to (100, 50, 25). Entry 3 lies past the three alpha
// values and stays opaque.
TEST(PngDecodingTest, SamplesOfEveryOtherDepthAndTransparencyComeOutAsStored) {
  const fixtures::PngPicture palette = {
      .width = 4, .height = 1, .colourType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 2, .samples = {0, 1, 2, 3},
      .palette = {{200, 100, 50}, {10, 20, 30}, {255, 255, 255}, {0, 0, 0}}};
  const Case cases[] = {
      {"1-bit gray", row(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0}), kCGImageAlphaNone, {0, 255, 255, 0}},
      {"2-bit gray", row(PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3}), kCGImageAlphaNone, {0, 85, 170, 255}},
      {"4-bit gray", row(PNG_COLOR_TYPE_GRAY, 4, {0, 5, 10, 15}), kCGImageAlphaNone, {0, 85, 170, 255}},
      {"8-bit gray", row(PNG_COLOR_TYPE_GRAY, 8, {0, 77, 200, 255}), kCGImageAlphaNone, {0, 77, 200, 255}},
      {"8-bit gray with tRNS",
       with(row(PNG_COLOR_TYPE_GRAY, 8, {0, 77, 200, 255}), [](auto& p) { p.transparent = {{77, 0, 0}}; }),
       kCGImageAlphaPremultipliedLast, {0, 0, 0, 255, 0, 0, 0, 0, 200, 200, 200, 255, 255, 255, 255, 255}},
      {"8-bit RGB with tRNS",
       with(row(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 1, 2, 3, 7, 8, 9}),
            [](auto& p) { p.transparent = {{1, 2, 3}}; }),
       kCGImageAlphaPremultipliedLast, {0, 0, 0, 0, 4, 5, 6, 255, 0, 0, 0, 0, 7, 8, 9, 255}},
      {"2-bit palette", palette, kCGImageAlphaNoneSkipLast,
       {200, 100, 50, 255, 10, 20, 30, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"2-bit palette with tRNS", with(palette, [](auto& p) { p.paletteAlpha = {128, 0, 255}; }),
       kCGImageAlphaPremultipliedLast, {100, 50, 25, 128, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"8-bit RGB with cHRM", with(row(PNG_COLOR_TYPE_RGB, 8, {1, 128, 195, 255, 0, 1, 128, 128, 128, 195, 255, 0}),
                                   [](auto& p) { p.chromaticities = true; }),
       kCGImageAlphaNoneSkipLast, kRgb16As8},
  };
  for (const Case& c : cases) expectDecodesTo(c);
}

// The one conversion a decoder makes: samples that a gAMA chunk declares
// other than sRGB-like are brought to sRGB, at 8 bits as at 16.
TEST(PngDecodingTest, AGammaChunkIsAppliedAtEveryBitDepth) {
  for (const int bitDepth : {8, 16}) {
    SCOPED_TRACE(bitDepth);
    // A factor of 257 maps an 8-bit value to the same fraction at 16 bits: 128 becomes 32896 and
    // 255 becomes 65535.
    const uint16_t scale = bitDepth == 16 ? 257 : 1;
    fixtures::PngPicture picture = row(PNG_COLOR_TYPE_GRAY, bitDepth, {0, uint16_t(64 * scale), uint16_t(128 * scale), uint16_t(255 * scale)});
    // An encoding exponent of 1/1.8 differs from the sRGB-like 1/2.2, so the decoder must
    // re-encode the samples.
    picture.gamma = 1 / 1.8;
    const UIImagePtr image = UIImage::imageWithData(fixtures::png(picture));
    ASSERT_NE(image, nullptr);
    const Bytes decoded = bitmapBytes(image->CGImage());
    ASSERT_EQ(decoded.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const double stored = picture.samples[i] / (255.0 * scale);
      // The expected value is 255 * stored^(1.8 / 2.2). For 128: 0.502^0.818 is about 0.569, which
      // gives about 145. For 64: 0.251^0.818 is about 0.323, which gives about 82.
      EXPECT_NEAR(decoded[i], 255 * std::pow(stored, 1.8 / 2.2), 2) << "pixel " << i;
    }
    EXPECT_GT(decoded[2], 140);  // mid-gray brightened, not left at 128
  }
}

// The pixels must equal kRgb16As8 exactly, which shows the profile was attached but no conversion
// was made through it.
TEST(PngDecodingTest, AnEmbeddedProfileIsAttachedNotApplied) {
  fixtures::PngPicture picture = row(PNG_COLOR_TYPE_RGB, 16, kRgb16);
  picture.iccProfile = fixtures::iccProfile("RGB ");
  const UIImagePtr image = UIImage::imageWithData(fixtures::png(picture));
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  const NSDataPtr& attached = bitmap->colorSpace()->iccData();
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(Bytes(attached->bytes(), attached->bytes() + attached->length()), picture.iccProfile);
  EXPECT_EQ(bitmapBytes(bitmap), kRgb16As8);
}

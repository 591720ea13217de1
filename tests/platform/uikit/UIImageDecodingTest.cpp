/*
 * Checks that UIImage::imageWithData turns JPEG, PNG, TIFF, BMP, WebP, GIF, HEIC and AVIF fixtures
 * into bitmaps with the expected size, bits per pixel, alpha kind, colour model and first pixel
 * bytes. EXIF orientation becomes the image's orientation tag while the stored bitmap keeps its
 * unturned layout. Data that is not a picture, or that declares enormous dimensions, yields
 * nullptr. An image's size comes from the header without a decode, and UIImage::decodeCount must
 * stay unchanged until CGImage() is asked for. The HEIF cases skip or pass over a case when the
 * fixture helper returns null for lack of an encoder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/HeifFixtures.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

// The two colours differ in every channel, so any channel of a sampled pixel tells the red left
// half from the blue right half.
constexpr std::array<uint8_t, 3> kRed{220, 20, 30};
constexpr std::array<uint8_t, 3> kBlue{10, 40, 230};

// Expands packed RGB to RGBA with one alpha for every pixel; the input length is taken as a
// multiple of three.
std::vector<uint8_t> rgbaOf(const std::vector<uint8_t>& rgb, uint8_t alpha) {
  std::vector<uint8_t> rgba;
  for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], alpha});
  return rgba;
}

const uint8_t* pixelAt(const CGImageRef& bitmap, size_t col, size_t row) {
  // Rows are reached through bytesPerRow, which may include padding, and columns through
  // bitsPerPixel / 8. For example, at 32 bits per pixel and 256 bytes per row, pixel (2, 2) starts
  // at 2 * 256 + 2 * 4 = 520.
  return bitmap->bytes() + row * bitmap->bytesPerRow() + col * bitmap->bitsPerPixel() / 8;
}

}  // namespace

TEST(UIImageDecodingTest, DecodesEveryFormatIntoThePlatformsLayouts) {
  const int w = 8, h = 4;
  const auto rgb = fixtures::twoToneRgb(w, h, kRed, kBlue);
  const std::vector<uint8_t> gray(w * h, 77);
  struct Case {
    const char* name;
    std::function<NSDataPtr()> make;
    size_t bitsPerPixel;
    CGImageAlphaInfo alpha;
    CGColorSpaceModel model;
    std::vector<uint8_t> leftPixel;  // expected first bytes of pixel (0, 0)
    int tolerance;
  };
  const std::vector<uint8_t> red(kRed.begin(), kRed.end());
  // Colour formats come out at 32 bits with the fourth byte skipped, grey at 8 bits and CMYK at 32
  // bits. Alpha is premultiplied: at alpha 128, red 220 * 128 / 255 ≈ 110, 20 gives 10 and 30
  // gives 15. The lossy JPEG cases get wider tolerances.
  const Case cases[] = {
      {"jpeg", [&] { return fixtures::jpegRgb(rgb, w, h); }, 32, kCGImageAlphaNoneSkipLast,
       kCGColorSpaceModelRGB, red, 6},
      {"gray jpeg", [&] { return fixtures::jpegGray(gray, w, h); }, 8, kCGImageAlphaNone,
       kCGColorSpaceModelMonochrome, {77}, 1},
      {"cmyk jpeg", [&] { return fixtures::jpegCmyk(std::vector<uint8_t>(w * h * 4, 40), w, h); }, 32,
       kCGImageAlphaNone, kCGColorSpaceModelCMYK, {40, 40, 40, 40}, 2},
      {"png", [&] { return fixtures::encodeWithOpenCV(".png", rgb, w, h, 3); }, 32,
       kCGImageAlphaNoneSkipLast, kCGColorSpaceModelRGB, red, 0},
      {"png with alpha (premultiplied)",
       [&] { return fixtures::encodeWithOpenCV(".png", rgbaOf(rgb, 128), w, h, 4); }, 32,
       kCGImageAlphaPremultipliedLast, kCGColorSpaceModelRGB, {110, 10, 15, 128}, 1},
      {"gray png", [&] { return fixtures::encodeWithOpenCV(".png", gray, w, h, 1); }, 8,
       kCGImageAlphaNone, kCGColorSpaceModelMonochrome, {77}, 0},
      {"tiff", [&] { return fixtures::encodeWithOpenCV(".tiff", rgb, w, h, 3); }, 32,
       kCGImageAlphaNoneSkipLast, kCGColorSpaceModelRGB, red, 0},
      {"bmp", [&] { return fixtures::encodeWithOpenCV(".bmp", rgb, w, h, 3); }, 32,
       kCGImageAlphaNoneSkipLast, kCGColorSpaceModelRGB, red, 0},
      {"webp", [&] { return fixtures::webpLossless(rgbaOf(rgb, 255), w, h); }, 32,
       kCGImageAlphaNoneSkipLast, kCGColorSpaceModelRGB, red, 0},
      {"gif", [&] {
         // Every pixel uses palette index 1, which is kRed.
         std::vector<uint8_t> indices(w * h, 1);
         return fixtures::gifIndexed(indices, w, h, {{0, 0, 0}, kRed});
       }, 32, kCGImageAlphaNoneSkipLast, kCGColorSpaceModelRGB, red, 0},
      {"gif with transparency", [&] {
         std::vector<uint8_t> indices(w * h, 0);
         // Every pixel uses index 0, and the trailing 0 makes that index transparent. The expected
         // bytes are therefore all zero after premultiplying, whatever the palette colour.
         return fixtures::gifIndexed(indices, w, h, {{9, 9, 9}, kRed}, 0);
       }, 32, kCGImageAlphaPremultipliedLast, kCGColorSpaceModelRGB, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UIImagePtr image = UIImage::imageWithData(c.make());
    ASSERT_NE(image, nullptr);
    const CGImageRef bitmap = image->CGImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), size_t(w));
    EXPECT_EQ(bitmap->height(), size_t(h));
    EXPECT_EQ(bitmap->bitsPerPixel(), c.bitsPerPixel);
    EXPECT_EQ(CGImageGetAlphaInfo(bitmap), c.alpha);
    EXPECT_EQ(CGColorSpaceGetModel(bitmap->colorSpace()), c.model);
    EXPECT_EQ(image->scale(), 1.0);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientationUp);
    // Only as many bytes as the case lists are compared: one for grey, three for RGB, four for
    // CMYK or premultiplied RGBA.
    for (size_t i = 0; i < c.leftPixel.size(); ++i) {
      EXPECT_NEAR(pixelAt(bitmap, 0, 0)[i], c.leftPixel[i], c.tolerance) << "byte " << i;
    }
  }
}

TEST(UIImageDecodingTest, DecodesHeic) {
  const auto rgb = fixtures::twoToneRgb(64, 32, kRed, kBlue);
  const NSDataPtr data = fixtures::heic(rgb, 64, 32);
  if (!data) GTEST_SKIP() << "libheif has no HEVC encoder here";
  const UIImagePtr image = UIImage::imageWithData(data);
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  EXPECT_EQ(image->size(), CGSizeMake(64, 32));
  EXPECT_EQ(CGImageGetAlphaInfo(bitmap), kCGImageAlphaNoneSkipLast);
  // At 64 pixels wide, column 2 lies in the red left half and column 60 in the blue right half.
  // Tolerance 12 allows for lossy HEVC coding.
  EXPECT_NEAR(pixelAt(bitmap, 2, 2)[0], kRed[0], 12);
  EXPECT_NEAR(pixelAt(bitmap, 60, 2)[2], kBlue[2], 12);
}

// Some writers put a brand of their own first and name HEIF only among the
// compatible brands; the photo library lists such files as photos, so they
// must decode too.
TEST(UIImageDecodingTest, DecodesHeifNamedOnlyByItsCompatibleBrands) {
  const NSDataPtr heic = fixtures::heic(fixtures::twoToneRgb(64, 32, kRed, kBlue), 64, 32);
  if (!heic) GTEST_SKIP() << "libheif has no HEVC encoder here";
  // The brand is swapped on an otherwise valid HEIC, so a failure here can only come from brand
  // detection.
  const UIImagePtr image = UIImage::imageWithData(fixtures::withMajorBrand(heic, "miaf"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), CGSizeMake(64, 32));
  EXPECT_NEAR(pixelAt(image->CGImage(), 2, 2)[0], kRed[0], 12);
}

TEST(UIImageDecodingTest, ExifOrientationBecomesTheTagAndTheBitmapStaysUnturned) {
  const int w = 6, h = 4;
  const auto jpeg = fixtures::jpegRgb(fixtures::twoToneRgb(w, h, kRed, kBlue), w, h);
  // Indexed by EXIF value minus one; for example, EXIF 6 gives UIImageOrientationRight and EXIF 8
  // gives UIImageOrientationLeft.
  const UIImageOrientation expected[] = {
      UIImageOrientationUp,           UIImageOrientationUpMirrored, UIImageOrientationDown,
      UIImageOrientationDownMirrored, UIImageOrientationLeftMirrored, UIImageOrientationRight,
      UIImageOrientationRightMirrored, UIImageOrientationLeft};
  for (int exif = 1; exif <= 8; ++exif) {
    SCOPED_TRACE(exif);
    const UIImagePtr image = UIImage::imageWithData(fixtures::withExifOrientation(jpeg, exif));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->imageOrientation(), expected[exif - 1]);
    // EXIF 5 to 8 are quarter turns, so the 6 × 4 picture reports a size of 4 × 6 while the bitmap
    // stays 6 wide.
    EXPECT_EQ(image->size(), exif >= 5 ? CGSizeMake(h, w) : CGSizeMake(w, h));
    const CGImageRef bitmap = image->CGImage();
    EXPECT_EQ(bitmap->width(), size_t(w));
    EXPECT_NEAR(pixelAt(bitmap, 0, 0)[0], kRed[0], 6);  // left stays red
  }
}

TEST(UIImageDecodingTest, RefusesDataThatIsNotAPicture) {
  const auto jpeg = fixtures::jpegRgb(fixtures::twoToneRgb(16, 16, kRed, kBlue), 16, 16);
  const auto png = fixtures::encodeWithOpenCV(".png", fixtures::twoToneRgb(16, 16, kRed, kBlue), 16, 16, 3);
  std::vector<uint8_t> corrupt(png->bytes(), png->bytes() + png->length());
  // A PNG's 8-byte signature and 25-byte IHDR chunk fill the first 33 bytes, so scrambling from
  // byte 40 keeps the header readable and damages only the image data.
  for (size_t i = 40; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  struct Case {
    const char* name;
    NSDataPtr data;
  };
  // The last two cases declare 10^10 pixels, and a width of 10^8 with a height of only 2; each
  // must be refused rather than allocated.
  const Case cases[] = {
      {"null", nullptr},
      {"empty", NSData::dataWithBytes("", 0)},
      {"text", NSData::dataWithBytes("hello, world", 12)},
      {"jpeg signature only", NSData::dataWithBytes(jpeg->bytes(), 4)},
      {"png with damaged data", NSData::dataWithVector(corrupt)},
      {"png header only", NSData::dataWithBytes(png->bytes(), 33)},
      {"decompression bomb", fixtures::pngDeclaring(100000, 100000)},
      {"bomb within the width limit", fixtures::pngDeclaring(100'000'000, 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UIImage::imageWithData(c.data), nullptr) << c.name;
  }
}

TEST(UIImageDecodingTest, TruncatedJpegDecodesTheSameEveryTime) {
  const auto jpeg = fixtures::jpegRgb(fixtures::twoToneRgb(64, 64, kRed, kBlue), 64, 64);
  const auto half = NSData::dataWithBytes(jpeg->bytes(), jpeg->length() / 2);
  const UIImagePtr first = UIImage::imageWithData(half);
  const UIImagePtr second = UIImage::imageWithData(half);
  // A truncated JPEG may decode or not, but two decodes of the same bytes must agree on that and,
  // when they succeed, on every byte.
  ASSERT_EQ(first == nullptr, second == nullptr);
  if (first) {
    const CGImageRef a = first->CGImage(), b = second->CGImage();
    EXPECT_EQ(0, std::memcmp(a->bytes(), b->bytes(), a->byteCount()));
  }
}

// An image made from data knows its size from the header alone; the pixels,
// decoded at the first use, must come out at exactly that size.
TEST(UIImageDecodingTest, TheHeaderGivesTheSizeTheDecoderGives) {
  const int w = 12, h = 5;
  const auto rgb = fixtures::twoToneRgb(w, h, kRed, kBlue);
  // Kept as a factory so that the GIF screen cases can wrap a fresh copy of the same 12 × 5 GIF.
  const auto gif = [&] { return fixtures::gifIndexed(std::vector<uint8_t>(w * h, 1), w, h, {{0, 0, 0}, kRed}); };
  const auto topDownBmp = [&] {
    const NSDataPtr bmp = fixtures::encodeWithOpenCV(".bmp", rgb, w, h, 3);
    std::vector<uint8_t> bytes(bmp->bytes(), bmp->bytes() + bmp->length());
    const int32_t negative = -h;  // rows stored top-down
    // Offset 22 is the height field of a BMP's info header (14-byte file header, then 4-byte size
    // and 4-byte width). A negative height marks rows stored top to bottom.
    std::memcpy(bytes.data() + 22, &negative, 4);
    return NSData::dataWithVector(std::move(bytes));
  };
  struct Case {
    const char* name;
    std::function<NSDataPtr()> make;
    CGSize size;  // of the stored bitmap
    bool quarterTurn = false;  // the tag exchanges the image's width and height
  };
  const CGSize stored = CGSizeMake(w, h);
  // Returns a factory that captures by value, so each HEIF case builds its data only when the loop
  // runs it.
  const auto heif = [](int width, int height, int orientation, fixtures::HeifCodec codec, fixtures::HeifCrop crop) {
    return [=] {
      return fixtures::heif({.width = width, .height = height, .pixels = fixtures::twoToneRgb(width, height, kRed, kBlue),
                             .codec = codec, .orientation = orientation, .crop = crop});
    };
  };
  // A GIF's size is its logical screen when given: a 20 × 9 or 7 × 3 screen wins over the 12 × 5
  // frame. A zero screen dimension falls back to the frame's, so 20 × 0 gives 20 × 5. HEIF
  // orientations 5, 6 and 8 exchange the image's width and height but not the bitmap's.
  const Case cases[] = {
      {"jpeg", [&] { return fixtures::jpegRgb(rgb, w, h); }, stored},
      {"cmyk jpeg", [&] { return fixtures::jpegCmyk(std::vector<uint8_t>(w * h * 4, 40), w, h); }, stored},
      {"png", [&] { return fixtures::encodeWithOpenCV(".png", rgb, w, h, 3); }, stored},
      {"tiff", [&] { return fixtures::encodeWithOpenCV(".tiff", rgb, w, h, 3); }, stored},
      {"bmp", [&] { return fixtures::encodeWithOpenCV(".bmp", rgb, w, h, 3); }, stored},
      {"top-down bmp", topDownBmp, stored},
      {"webp", [&] { return fixtures::webpLossless(rgbaOf(rgb, 255), w, h); }, stored},
      {"gif", gif, stored},
      {"gif on a larger screen", [&] { return fixtures::withGifScreen(gif(), 20, 9); }, CGSizeMake(20, 9)},
      {"gif on a smaller screen", [&] { return fixtures::withGifScreen(gif(), 7, 3); }, CGSizeMake(7, 3)},
      {"gif whose screen has no size", [&] { return fixtures::withGifScreen(gif(), 0, 0); }, stored},
      {"gif whose screen has no height", [&] { return fixtures::withGifScreen(gif(), 20, 0); }, CGSizeMake(20, h)},
      {"heic", [&] { return fixtures::heic(fixtures::twoToneRgb(64, 32, kRed, kBlue), 64, 32); }, CGSizeMake(64, 32)},
      {"heic turned a quarter", heif(64, 32, 6, fixtures::HeifCodec::Hevc, fixtures::HeifCrop::GridWrapper),
       CGSizeMake(64, 32), true},
      {"heic cropped by a clean aperture", heif(61, 33, 1, fixtures::HeifCodec::Hevc, fixtures::HeifCrop::CleanAperture),
       CGSizeMake(61, 33)},
      {"heic cropped and turned", heif(61, 33, 5, fixtures::HeifCodec::Hevc, fixtures::HeifCrop::CleanAperture),
       CGSizeMake(61, 33), true},
      {"avif turned a quarter", heif(61, 33, 8, fixtures::HeifCodec::Av1, fixtures::HeifCrop::CleanAperture),
       CGSizeMake(61, 33), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NSDataPtr data = c.make();
    // A null fixture means the HEIF encoder is missing; that case is passed over rather than
    // failed.
    if (!data) continue;  // no HEVC encoder here
    const uint64_t decodesBefore = UIImage::decodeCount();
    const UIImagePtr image = UIImage::imageWithData(data);
    ASSERT_NE(image, nullptr);
    // An unchanged count shows the size came from the header with no decode.
    EXPECT_EQ(UIImage::decodeCount(), decodesBefore);  // the header alone
    EXPECT_EQ(image->size(), c.quarterTurn ? CGSizeMake(c.size.height, c.size.width) : c.size);
    const CGImageRef bitmap = image->CGImage();
    ASSERT_NE(bitmap, nullptr);
    // The decoded bitmap keeps the stored, unturned size even when the image's size is exchanged.
    EXPECT_EQ(CGSizeMake(bitmap->width(), bitmap->height()), c.size);
  }
}

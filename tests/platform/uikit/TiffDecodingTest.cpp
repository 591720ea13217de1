// TIFF files decode to the picture they show: alpha premultiplied exactly
// once whatever its kind, every bit depth and layout read as stored, the
// Orientation tag becoming the image's tag over unturned pixels.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/TiffFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::TiffLayout;
using fixtures::TiffPicture;

// Four pixels in a row: half-transparent red, opaque green, transparent
// blue and quarter-opaque orange, unpremultiplied...
const std::vector<uint16_t> kStraightRgba = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0, 200, 100, 50, 64};
// ...and premultiplied, as associated alpha stores them and as they decode.
const std::vector<uint16_t> kPremultipliedRgba = {128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0, 50, 25, 13, 64};
// The premultiplied samples are all at most 255, so they narrow to bytes exactly.
const Bytes kDecodedRgba(kPremultipliedRgba.begin(), kPremultipliedRgba.end());

// Multiplying by 257 gives the same fraction at 16 bits: 128 becomes 32896 and 255 becomes 65535.
std::vector<uint16_t> widened(std::vector<uint16_t> samples) {
  for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample * 257);
  return samples;
}

TiffPicture rowOfFour(int photometric, int samplesPerPixel, int bitsPerSample, std::vector<uint16_t> samples) {
  return {.width = 4, .height = 1, .photometric = photometric, .samplesPerPixel = samplesPerPixel,
          .bitsPerSample = bitsPerSample, .samples = std::move(samples)};
}

// A 16-bit picture gets widened samples, so both depths describe the same picture. A nullopt
// extraSample leaves the ExtraSamples tag out.
TiffPicture rgba(int bitsPerSample, std::optional<uint16_t> extraSample, const std::vector<uint16_t>& samples) {
  TiffPicture picture = rowOfFour(PHOTOMETRIC_RGB, 4, bitsPerSample, bitsPerSample == 16 ? widened(samples) : samples);
  picture.extraSample = extraSample;
  return picture;
}

TiffPicture laidOut(TiffPicture picture, TiffLayout layout) {
  picture.layout = layout;
  return picture;
}

struct Case {
  const char* name;
  TiffPicture picture;
  CGImageAlphaInfo alpha;
  Bytes expected;
};

void expectDecodesTo(const Case& c) {
  SCOPED_TRACE(c.name);
  expectDecodedBitmap(fixtures::tiff(c.picture), c.alpha, c.expected);
}

}  // namespace

// Only unassociated alpha is multiplied in. Associated, unspecified and missing ExtraSamples all
// feed premultiplied samples and expect them back unchanged.
TEST(TiffDecodingTest, AlphaIsPremultipliedExactlyOnceWhateverItsKind) {
  const Case cases[] = {
      {"8-bit unassociated", rgba(8, EXTRASAMPLE_UNASSALPHA, kStraightRgba), kCGImageAlphaPremultipliedLast,
       kDecodedRgba},
      {"8-bit associated", rgba(8, EXTRASAMPLE_ASSOCALPHA, kPremultipliedRgba), kCGImageAlphaPremultipliedLast,
       kDecodedRgba},
      {"8-bit without ExtraSamples", rgba(8, std::nullopt, kPremultipliedRgba), kCGImageAlphaPremultipliedLast,
       kDecodedRgba},
      {"8-bit unspecified", rgba(8, EXTRASAMPLE_UNSPECIFIED, kPremultipliedRgba), kCGImageAlphaPremultipliedLast,
       kDecodedRgba},
      {"16-bit unassociated", rgba(16, EXTRASAMPLE_UNASSALPHA, kStraightRgba), kCGImageAlphaPremultipliedLast,
       kDecodedRgba},
      {"16-bit associated", rgba(16, EXTRASAMPLE_ASSOCALPHA, kPremultipliedRgba), kCGImageAlphaPremultipliedLast,
       kDecodedRgba},
      {"8-bit unassociated, planar", laidOut(rgba(8, EXTRASAMPLE_UNASSALPHA, kStraightRgba), TiffLayout::PlanarStrips),
       kCGImageAlphaPremultipliedLast, kDecodedRgba},
      {"16-bit unassociated, tiled", laidOut(rgba(16, EXTRASAMPLE_UNASSALPHA, kStraightRgba), TiffLayout::Tiles),
       kCGImageAlphaPremultipliedLast, kDecodedRgba},
      {"8-bit gray, unassociated",
       [] {
         // Gray and alpha pairs: (200, 128) premultiplies to 100, (100, 255) stays 100, (50, 0)
         // becomes 0, and (255, 64) becomes 64.
         TiffPicture p = rowOfFour(PHOTOMETRIC_MINISBLACK, 2, 8, {200, 128, 100, 255, 50, 0, 255, 64});
         p.extraSample = EXTRASAMPLE_UNASSALPHA;
         return p;
       }(),
       kCGImageAlphaPremultipliedLast, {100, 100, 100, 128, 100, 100, 100, 255, 0, 0, 0, 0, 64, 64, 64, 64}},
      {"16-bit gray, associated, planar",
       [] {
         TiffPicture p = rowOfFour(PHOTOMETRIC_MINISBLACK, 2, 16, widened({100, 128, 100, 255, 0, 0, 64, 64}));
         p.extraSample = EXTRASAMPLE_ASSOCALPHA;
         p.layout = TiffLayout::PlanarStrips;
         return p;
       }(),
       kCGImageAlphaPremultipliedLast, {100, 100, 100, 128, 100, 100, 100, 255, 0, 0, 0, 0, 64, 64, 64, 64}},
      {"16-bit min-is-white gray, unassociated, tiled",
       [] {
         // Min-is-white stores 255 - gray. Stored 55 reads as 200, which premultiplied by alpha
         // 128 gives 100, the same result as the other gray cases.
         TiffPicture p = rowOfFour(PHOTOMETRIC_MINISWHITE, 2, 16, widened({55, 128, 155, 255, 205, 0, 0, 64}));
         p.extraSample = EXTRASAMPLE_UNASSALPHA;
         p.layout = TiffLayout::Tiles;
         return p;
       }(),
       kCGImageAlphaPremultipliedLast, {100, 100, 100, 128, 100, 100, 100, 255, 0, 0, 0, 0, 64, 64, 64, 64}},
  };
  for (const Case& c : cases) expectDecodesTo(c);
}

TEST(TiffDecodingTest, EveryBitDepthAndLayoutReadsAsStored) {
  const std::vector<uint16_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 100, 50};
  // The same four RGB pixels with the skip-last filler byte 255 appended to each.
  const Bytes rgbx = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 255};
  // The colour map has 2^bits entries of 16-bit components: red at 0, green at 1, (200, 100, 50) *
  // 257 at the end, and black elsewhere. At 1 bit the last entry is index 1, so index 1 decodes as
  // (200, 100, 50), not green.
  const auto palette = [](int bits, std::vector<uint16_t> indices) {
    TiffPicture p = rowOfFour(PHOTOMETRIC_PALETTE, 1, bits, std::move(indices));
    p.colourMap.assign(size_t{1} << bits, {0, 0, 0});
    p.colourMap[0] = {65535, 0, 0};
    p.colourMap[1] = {0, 65535, 0};
    p.colourMap.back() = {200 * 257, 100 * 257, 50 * 257};
    return p;
  };
  // 8-bit min-is-white 77 reads as 255 - 77 = 178, and 2-bit gray 1 reads as 85. The CMYK cases
  // expect the stored ink back unconverted.
  const Case cases[] = {
      {"8-bit RGB", rowOfFour(PHOTOMETRIC_RGB, 3, 8, rgb), kCGImageAlphaNoneSkipLast, rgbx},
      {"8-bit RGB, planar", laidOut(rowOfFour(PHOTOMETRIC_RGB, 3, 8, rgb), TiffLayout::PlanarStrips),
       kCGImageAlphaNoneSkipLast, rgbx},
      {"8-bit RGB, tiled", laidOut(rowOfFour(PHOTOMETRIC_RGB, 3, 8, rgb), TiffLayout::Tiles),
       kCGImageAlphaNoneSkipLast, rgbx},
      {"16-bit RGB", rowOfFour(PHOTOMETRIC_RGB, 3, 16, widened(rgb)), kCGImageAlphaNoneSkipLast, rgbx},
      {"16-bit RGB, planar", laidOut(rowOfFour(PHOTOMETRIC_RGB, 3, 16, widened(rgb)), TiffLayout::PlanarStrips),
       kCGImageAlphaNoneSkipLast, rgbx},
      {"1-bit gray", rowOfFour(PHOTOMETRIC_MINISBLACK, 1, 1, {0, 1, 1, 0}), kCGImageAlphaNone, {0, 255, 255, 0}},
      {"1-bit min-is-white", rowOfFour(PHOTOMETRIC_MINISWHITE, 1, 1, {0, 1, 1, 0}), kCGImageAlphaNone,
       {255, 0, 0, 255}},
      {"2-bit gray", rowOfFour(PHOTOMETRIC_MINISBLACK, 1, 2, {0, 1, 2, 3}), kCGImageAlphaNone, {0, 85, 170, 255}},
      {"4-bit gray", rowOfFour(PHOTOMETRIC_MINISBLACK, 1, 4, {0, 5, 10, 15}), kCGImageAlphaNone, {0, 85, 170, 255}},
      {"8-bit min-is-white", rowOfFour(PHOTOMETRIC_MINISWHITE, 1, 8, {0, 77, 200, 255}), kCGImageAlphaNone,
       {255, 178, 55, 0}},
      {"16-bit gray", rowOfFour(PHOTOMETRIC_MINISBLACK, 1, 16, {258, 32896, 50000, 65535}), kCGImageAlphaNone,
       {1, 128, 195, 255}},
      {"1-bit palette", palette(1, {0, 1, 1, 0}), kCGImageAlphaNoneSkipLast,
       {255, 0, 0, 255, 200, 100, 50, 255, 200, 100, 50, 255, 255, 0, 0, 255}},
      {"4-bit palette", palette(4, {0, 1, 15, 2}), kCGImageAlphaNoneSkipLast,
       {255, 0, 0, 255, 0, 255, 0, 255, 200, 100, 50, 255, 0, 0, 0, 255}},
      {"8-bit palette", palette(8, {0, 1, 255, 2}), kCGImageAlphaNoneSkipLast,
       {255, 0, 0, 255, 0, 255, 0, 255, 200, 100, 50, 255, 0, 0, 0, 255}},
      {"8-bit CMYK", rowOfFour(PHOTOMETRIC_SEPARATED, 4, 8, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 40, 40, 40, 40}),
       kCGImageAlphaNone, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 40, 40, 40, 40}},
      {"16-bit CMYK", rowOfFour(PHOTOMETRIC_SEPARATED, 4, 16, widened({0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 40, 40, 40, 40})),
       kCGImageAlphaNone, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 40, 40, 40, 40}},
  };
  for (const Case& c : cases) expectDecodesTo(c);
}

TEST(TiffDecodingTest, TheOrientationTagBecomesTheImagesTagOverUnturnedPixels) {
  // Entry k - 1 is the orientation expected for Orientation tag value k.
  const UIImageOrientation expected[] = {
      UIImageOrientationUp,           UIImageOrientationUpMirrored,   UIImageOrientationDown,
      UIImageOrientationDownMirrored, UIImageOrientationLeftMirrored, UIImageOrientationRight,
      UIImageOrientationRightMirrored, UIImageOrientationLeft};
  // Three pixels wide, two high: red, green, blue over three grays.
  TiffPicture picture = {.width = 3, .height = 2, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3,
                         .bitsPerSample = 8,
                         .samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 10, 10, 20, 20, 20, 30, 30, 30}};
  // The six pixels in stored order with a 255 filler byte each. The bitmap must equal this for
  // every tag value, since the turn is left to the orientation.
  const Bytes stored = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                        10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    picture.orientation = orientation;
    for (const int bits : {8, 16}) {
      // Each depth works on a copy, so `picture` keeps its 8-bit samples to widen on the next
      // pass.
      TiffPicture atDepth = picture;
      atDepth.bitsPerSample = bits;
      if (bits == 16) atDepth.samples = widened(picture.samples);
      const UIImagePtr image = UIImage::imageWithData(fixtures::tiff(atDepth));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->imageOrientation(), expected[orientation - 1]);
      // Tags 5 to 8 swap the axes, so the 3 x 2 picture reports a size of 2 x 3.
      EXPECT_EQ(image->size(), orientation >= 5 ? CGSizeMake(2, 3) : CGSizeMake(3, 2));
      EXPECT_EQ(bitmapBytes(image->CGImage()), stored) << bits << "-bit";
    }
  }
}

TEST(TiffDecodingTest, AnEmbeddedProfileIsAttachedNotApplied) {
  // A hand-made 132-byte header: the size field's low byte is 132, the data colour space is CMYK,
  // and the signature is "acsp". Only its length is checked against what gets attached.
  const std::vector<uint8_t> profile = [] {
    std::vector<uint8_t> icc(132, 0);
    icc[3] = 132;
    std::memcpy(&icc[16], "CMYK", 4);
    std::memcpy(&icc[36], "acsp", 4);
    return icc;
  }();
  TiffPicture picture = rowOfFour(PHOTOMETRIC_SEPARATED, 4, 8, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 40, 40, 40, 40});
  picture.iccProfile = profile;
  const UIImagePtr image = UIImage::imageWithData(fixtures::tiff(picture));
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(CGColorSpaceGetModel(bitmap->colorSpace()), kCGColorSpaceModelCMYK);
  ASSERT_NE(bitmap->colorSpace()->iccData(), nullptr);
  EXPECT_EQ(bitmap->colorSpace()->iccData()->length(), profile.size());
  // The CMYK samples come back as stored bytes, so the profile was not applied.
  EXPECT_EQ(bitmapBytes(bitmap), Bytes(picture.samples.begin(), picture.samples.end()));
}

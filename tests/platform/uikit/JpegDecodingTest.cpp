// JPEG files decode to the picture they show: progressive coding changes
// nothing, Adobe's inverted CMYK reads as the ink it stands for, and an
// embedded profile is attached.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/ImageFixtures.h"
#include "tests/platform/uikit/PngFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sample i is (i * 41 + 7) % 256, so neighbouring samples differ by 41 modulo 256 (the first pixel
// is 7, 48, 89). That gives the encoders busy detail to code rather than flat colour. The result
// holds width * height * 3 bytes.
Bytes busyRgb(int width, int height) {
  Bytes rgb;
  for (int i = 0; i < width * height * 3; ++i) rgb.push_back(static_cast<uint8_t>((i * 41 + 7) % 256));
  return rgb;
}

// `jpeg` with `profile` in an APP2 ICC_PROFILE segment (one chunk of one).
NSDataPtr withIccProfile(const NSDataPtr& jpeg, const Bytes& profile) {
  // sizeof kTag is 12 because the terminating NUL is counted, and the segment stores it.
  constexpr char kTag[] = "ICC_PROFILE";  // with its NUL
  // The segment holds the marker (2 bytes), the length (2), the tag (12), the chunk number and
  // count (2), then the profile.
  Bytes segment(4 + sizeof kTag + 2 + profile.size());
  // A JPEG segment length counts its own two bytes and the payload but not the marker. A 132-byte
  // profile gives a 150-byte segment whose length field reads 148.
  const size_t length = segment.size() - 2;
  segment[0] = 0xFF, segment[1] = 0xE2;
  segment[2] = static_cast<uint8_t>(length >> 8), segment[3] = static_cast<uint8_t>(length);
  std::copy(kTag, kTag + sizeof kTag, segment.begin() + 4);
  segment[4 + sizeof kTag] = 1, segment[5 + sizeof kTag] = 1;  // chunk 1 of 1
  std::copy(profile.begin(), profile.end(), segment.begin() + 6 + sizeof kTag);
  // Only the first two bytes (the SOI marker) come before the new segment, so the APP2 segment
  // becomes the first segment of the file.
  Bytes bytes(jpeg->bytes(), jpeg->bytes() + 2);
  bytes.insert(bytes.end(), segment.begin(), segment.end());
  bytes.insert(bytes.end(), jpeg->bytes() + 2, jpeg->bytes() + jpeg->length());
  return NSData::dataWithVector(std::move(bytes));
}

}  // namespace

// The same busy pixels are coded both ways. The decoded bitmaps must match byte for byte, not
// merely within a tolerance.
TEST(JpegDecodingTest, ProgressiveCodingGivesTheBaselinePicture) {
  const Bytes rgb = busyRgb(24, 16);
  const UIImagePtr baseline = UIImage::imageWithData(fixtures::jpegRgb(rgb, 24, 16));
  const UIImagePtr progressive = UIImage::imageWithData(fixtures::jpegProgressive(rgb, 24, 16));
  ASSERT_NE(baseline, nullptr);
  ASSERT_NE(progressive, nullptr);
  EXPECT_EQ(bitmapBytes(progressive->CGImage()), bitmapBytes(baseline->CGImage()));
}

TEST(JpegDecodingTest, AdobeCmykReadsAsTheInkItStandsFor) {
  // No ink, full cyan, full black, and a light mix, stored inverted.
  const Bytes ink = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 40, 80, 120, 20};
  Bytes cmyk;
  // The four-pixel pattern repeated 16 times fills the 8 x 8 picture: 64 pixels of four samples
  // each.
  for (int repeat = 0; repeat < 16; ++repeat) cmyk.insert(cmyk.end(), ink.begin(), ink.end());
  const UIImagePtr image = UIImage::imageWithData(fixtures::jpegCmyk(cmyk, 8, 8));
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(CGColorSpaceGetModel(bitmap->colorSpace()), kCGColorSpaceModelCMYK);
  const Bytes decoded = bitmapBytes(bitmap);
  ASSERT_EQ(decoded.size(), cmyk.size());
  // Only the first four pixels are checked, each sample within 3 of the uninverted ink, so a
  // decoder that left Adobe's inversion in place would fail by about 255.
  for (size_t i = 0; i < ink.size(); ++i) EXPECT_NEAR(decoded[i], ink[i], 3) << "sample " << i;
}

// The profile must come back byte for byte on the colour space, while the pixels stay identical to
// those of the same JPEG without a profile.
TEST(JpegDecodingTest, AnEmbeddedProfileIsAttachedNotApplied) {
  const Bytes profile = fixtures::iccProfile("RGB ");
  const Bytes rgb = busyRgb(16, 8);
  const UIImagePtr plain = UIImage::imageWithData(fixtures::jpegRgb(rgb, 16, 8));
  const UIImagePtr withProfile = UIImage::imageWithData(withIccProfile(fixtures::jpegRgb(rgb, 16, 8), profile));
  ASSERT_NE(withProfile, nullptr);
  const CGImageRef bitmap = withProfile->CGImage();
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bitmap->colorSpace()->iccData(), nullptr);
  const NSDataPtr& attached = bitmap->colorSpace()->iccData();
  EXPECT_EQ(Bytes(attached->bytes(), attached->bytes() + attached->length()), profile);
  EXPECT_EQ(bitmapBytes(bitmap), bitmapBytes(plain->CGImage()));
}

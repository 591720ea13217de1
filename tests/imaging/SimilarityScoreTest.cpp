/*
 * Holds the direct bitmap reads, the drawing path and the public CVWrapper call to one reference:
 * each image is drawn with CVMat3 and the pair scored with cv::norm, compared bit for bit and by
 * kind of number. Batches of one first image against many seconds must give each pair the number
 * it gets alone. straightCopyRows decides which stored bitmaps may be read without drawing. Images
 * whose body fails to decode must score as missing even when their header is fine. A last test
 * pins the rule for reusing pooled drawing buffers.
 */
#include "imaging/SimilarityScore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "imaging/CVWrapper.h"
#include "imaging/DrawingBufferPool.h"
#include "imaging/RgbDifference.h"
#include "imaging/StraightCopy.h"
#include "imaging/UIImageOpenCV.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/uikit/DecodedBitmapCache.h"
#include "tests/imaging/ImagingTestSupport.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

// The score as drawing, converting and cv::norm give it: what the direct
// reads of stored bitmaps must reproduce bit for bit.
NSNumber scoreByDrawingAndNorm(const UIImagePtr& first, const UIImagePtr& second) {
  // Missing images are checked before any drawing, so a missing image outranks a size mismatch.
  if (!first || !second) return CVWrapper::missingImageScore();
  const cv::Mat a = CVMat3(*first);
  const cv::Mat b = CVMat3(*second);
  // An empty drawing, for example of an image under one point, also gets the size sentinel. When a
  // is not empty, a different size in b is caught by the size check.
  if (a.empty() || a.size() != b.size()) return CVWrapper::sizeMismatchScore();
  // The pixel count is formed in double, so even a 70 000-pixel row divides without integer
  // overflow.
  return NSNumber::numberWithDouble(cv::norm(a, b, cv::NORM_L2) /
                                    (static_cast<double>(a.rows) * static_cast<double>(a.cols)));
}

std::string describe(const NSNumber& number) {
  return number.kind() == NSNumber::Kind::Double ? std::to_string(number.doubleValue()) + " (double)"
                                                 : std::to_string(number.longLongValue());
}

::testing::AssertionResult sameBits(const NSNumber& actual, const NSNumber& expected) {
  // Comparing the raw bits fails on any last-bit rounding difference, or on 0.0 against -0.0.
  // Integer results are compared by value.
  const bool same =
      actual.kind() == expected.kind() &&
      (actual.kind() == NSNumber::Kind::Double
           ? std::bit_cast<uint64_t>(actual.doubleValue()) == std::bit_cast<uint64_t>(expected.doubleValue())
           : actual.longLongValue() == expected.longLongValue());
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe(actual) << " vs " << describe(expected);
}

// Busy, colourful pixels, so that any misplaced byte shows in the sum.
std::vector<uint8_t> busyPixels(int width, int height, int channels, unsigned seed) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // For x = y = c = 0 and seed 1 this gives 53. The (x ^ y) & 15 term breaks the straight
        // ramp, so neighbouring pixels and channels rarely repeat.
        pixels.push_back(static_cast<uint8_t>((x * 37 + y * 11 + c * 71 + seed * 53 + ((x ^ y) & 15) * 9) & 255));
      }
    }
  }
  return pixels;
}

UIImagePtr jpeg(int width, int height, unsigned seed, int exifOrientation = 0) {
  NSDataPtr data = fixtures::jpegRgb(busyPixels(width, height, 3, seed), width, height);
  // An orientation of 0 adds no EXIF tag at all.
  if (exifOrientation != 0) data = fixtures::withExifOrientation(data, exifOrientation);
  return UIImage::imageWithData(data);
}

UIImagePtr withScale(const UIImagePtr& image, double scale) {
  // Reuses the same pixels under a new scale, so 80 x 60 pixels at scale 2 become 40 x 30 points.
  return UIImage::initWithCGImage(image->CGImage(), scale, UIImageOrientationUp);
}

// `width` x `height` RGB pixels in a bitmap of `pixelBytes` (3, or 4 with
// the colour first or last), with padded rows; padding and the extra byte
// hold junk that must never be read.
UIImagePtr paddedBitmap(size_t width, size_t height, size_t pixelBytes, CGImageAlphaInfo alphaInfo,
                        unsigned seed) {
  // Each row carries 13 extra bytes, and every byte starts as 0xA5, so padding that is never
  // overwritten keeps that junk.
  const size_t rowBytes = width * pixelBytes + 13;
  // With SkipFirst the colour starts at byte 1 and byte 0 is filler; otherwise the filler, when
  // there is one, is byte 3.
  const size_t colourAt = alphaInfo == kCGImageAlphaNoneSkipFirst ? 1 : 0;
  std::vector<uint8_t> bytes(rowBytes * height, 0xA5);
  const std::vector<uint8_t> rgb = busyPixels(static_cast<int>(width), static_cast<int>(height), 3, seed);
  for (size_t row = 0; row < height; ++row) {
    for (size_t col = 0; col < width; ++col) {
      uint8_t* pixel = bytes.data() + row * rowBytes + col * pixelBytes;
      // The filler changes with column and row, so a sum that reads it would be off.
      if (pixelBytes == 4) pixel[colourAt == 1 ? 0 : 3] = static_cast<uint8_t>(col * 7 + row);
      for (size_t c = 0; c < 3; ++c) pixel[colourAt + c] = rgb[(row * width + col) * 3 + c];
    }
  }
  const CGImageRef bitmap =
      CGImageCreate(width, height, 8, 8 * pixelBytes, rowBytes, CGColorSpaceCreateDeviceRGB(),
                    alphaInfo, CGDataProviderCreateWithCFData(NSData::dataWithVector(std::move(bytes))),
                    nullptr, false, kCGRenderingIntentDefault);
  return imageOf(bitmap);
}

struct PairCase {
  const char* name;
  // Factories rather than images, so each case decodes its pictures inside its own trace scope.
  std::function<UIImagePtr()> first;
  std::function<UIImagePtr()> second;
};

}  // namespace

TEST(SimilarityScoreTest, EveryPathGivesTheDoubleOfDrawingAndNorm) {
  const auto black = [](size_t w, size_t h) { return [=] { return imageOf(solidBitmap(w, h, {0, 0, 0})); }; };
  const auto white = [](size_t w, size_t h) { return [=] { return imageOf(solidBitmap(w, h, {255, 255, 255})); }; };
  const std::vector<PairCase> cases = {
      {"upright JPEGs", [] { return jpeg(40, 30, 1); }, [] { return jpeg(40, 30, 2); }},
      {"the same JPEG", [] { return jpeg(40, 30, 1); }, [] { return jpeg(40, 30, 1); }},
      {"EXIF 3 against 1", [] { return jpeg(40, 30, 1, 3); }, [] { return jpeg(40, 30, 2, 1); }},
      {"EXIF 2 against 4", [] { return jpeg(40, 30, 1, 2); }, [] { return jpeg(40, 30, 2, 4); }},
      {"EXIF 6 against 8", [] { return jpeg(40, 30, 1, 6); }, [] { return jpeg(40, 30, 2, 8); }},
      {"EXIF 5 against 7", [] { return jpeg(40, 30, 1, 5); }, [] { return jpeg(40, 30, 2, 7); }},
      {"EXIF 6 against upright", [] { return jpeg(40, 30, 1, 6); }, [] { return jpeg(30, 40, 2); }},
      {"square EXIF 6 against upright", [] { return jpeg(32, 32, 1, 6); }, [] { return jpeg(32, 32, 2); }},
      // Large enough to be drawn and summed a band of rows at a time.
      {"large EXIF 6 against 8", [] { return jpeg(1200, 900, 1, 6); }, [] { return jpeg(1200, 900, 2, 8); }},
      {"large EXIF 5 against upright", [] { return jpeg(1200, 900, 1, 5); }, [] { return jpeg(900, 1200, 2); }},
      {"gray JPEG", [] { return UIImage::imageWithData(fixtures::jpegGray(busyPixels(40, 30, 1, 3), 40, 30)); },
       [] { return jpeg(40, 30, 2); }},
      {"CMYK JPEG", [] { return jpeg(40, 30, 2); },
       [] { return UIImage::imageWithData(fixtures::jpegCmyk(busyPixels(40, 30, 4, 4), 40, 30)); }},
      {"PNG with alpha",
       [] { return UIImage::imageWithData(fixtures::encodeWithOpenCV(".png", busyPixels(40, 30, 4, 5), 40, 30, 4)); },
       [] { return jpeg(40, 30, 1); }},
      {"PNG without alpha",
       [] { return UIImage::imageWithData(fixtures::encodeWithOpenCV(".png", busyPixels(40, 30, 3, 6), 40, 30, 3)); },
       [] { return jpeg(40, 30, 1); }},
      {"scale 2 against scale 1", [] { return withScale(jpeg(80, 60, 1), 2); }, [] { return jpeg(40, 30, 2); }},
      {"scale 2 on both", [] { return withScale(jpeg(80, 60, 1), 2); }, [] { return withScale(jpeg(80, 60, 2), 2); }},
      {"fractional size", [] { return withScale(jpeg(81, 61, 1), 2); }, [] { return jpeg(40, 30, 2); }},
      {"different widths", [] { return jpeg(40, 30, 1); }, [] { return jpeg(41, 30, 2); }},
      {"landscape against portrait", [] { return jpeg(40, 30, 1); }, [] { return jpeg(30, 40, 2); }},
      {"under one point", [] { return withScale(jpeg(1, 30, 1), 2); }, [] { return withScale(jpeg(1, 30, 2), 2); }},
      {"missing first", [] { return UIImagePtr(); }, [] { return jpeg(40, 30, 2); }},
      {"missing second", [] { return jpeg(40, 30, 1); }, [] { return UIImagePtr(); }},
      {"black against white", black(64, 48), white(64, 48)},
      {"black against white, rows of 12 000", black(12000, 2), white(12000, 2)},
      {"white against black, rows of 70 000", white(70000, 1), black(70000, 1)},
      {"padded RGBX rows", [] { return paddedBitmap(37, 5, 4, kCGImageAlphaNoneSkipLast, 1); },
       [] { return paddedBitmap(37, 5, 4, kCGImageAlphaNoneSkipLast, 2); }},
      {"padded RGB rows", [] { return paddedBitmap(37, 5, 3, kCGImageAlphaNone, 1); },
       [] { return paddedBitmap(37, 5, 4, kCGImageAlphaNoneSkipLast, 2); }},
      {"padded XRGB rows", [] { return paddedBitmap(37, 5, 4, kCGImageAlphaNoneSkipFirst, 1); },
       [] { return paddedBitmap(37, 5, 3, kCGImageAlphaNone, 2); }},
  };
  for (const PairCase& pair : cases) {
    SCOPED_TRACE(pair.name);
    const UIImagePtr first = pair.first();
    const UIImagePtr second = pair.second();
    const NSNumber expected = scoreByDrawingAndNorm(first, second);
    // Both ways of scoring must reproduce the reference exactly, including the kind of number.
    EXPECT_TRUE(sameBits(similarityScore(first, second, ScorePath::ReadBitmapsWherePossible), expected));
    EXPECT_TRUE(sameBits(similarityScore(first, second, ScorePath::DrawEveryImage), expected));
    // The public call takes the images in swapped order, so the score must also be symmetric to
    // the last bit.
    EXPECT_TRUE(sameBits(CVWrapper::calculateSimilarity(second, first), expected));
  }
}

// One first image against many seconds at once gives, for each second, the
// number of that single pair: read directly, drawn, missing or mismatched,
// in any mix within one batch.
TEST(SimilarityScoreTest, ABatchGivesEachPairTheNumberOfThatPairAlone) {
  // The first images cover a directly readable JPEG, a rotated one, a scaled one, one whose body
  // does not decode, and a missing one.
  const std::vector<std::function<UIImagePtr()>> firsts = {
      [] { return jpeg(40, 30, 1); },
      [] { return jpeg(40, 30, 1, 6); },
      [] { return withScale(jpeg(80, 60, 1), 2); },
      [] { return undecodableImage(40, 30); },
      [] { return UIImagePtr(); },
  };
  std::vector<UIImagePtr> seconds = {
      jpeg(40, 30, 2),
      jpeg(40, 30, 1),  // the same picture: a duplicate
      UIImagePtr(),
      jpeg(30, 40, 3),  // another shape
      jpeg(40, 30, 4, 3),
      jpeg(40, 30, 5, 8),
      undecodableImage(40, 30),
      UIImage::imageWithData(fixtures::encodeWithOpenCV(".png", busyPixels(40, 30, 4, 6), 40, 30, 4)),
      paddedBitmap(40, 30, 3, kCGImageAlphaNone, 7),
  };
  // Three more ordinary seconds lengthen the batch beyond the special cases above.
  for (int round = 0; round < 3; ++round) seconds.push_back(jpeg(40, 30, 10 + round));
  for (size_t f = 0; f < firsts.size(); ++f) {
    SCOPED_TRACE(f);
    const UIImagePtr first = firsts[f]();
    for (const ScorePath path : {ScorePath::ReadBitmapsWherePossible, ScorePath::DrawEveryImage}) {
      const std::vector<NSNumber> scores = similarityScores(first, seconds, path);
      // One score per second, in the order given.
      ASSERT_EQ(scores.size(), seconds.size());
      for (size_t k = 0; k < seconds.size(); ++k) {
        EXPECT_TRUE(sameBits(scores[k], similarityScore(first, seconds[k], path))) << "second " << k;
      }
    }
  }
  // An empty list of seconds gives an empty list of scores.
  EXPECT_TRUE(similarityScores(jpeg(4, 3, 1), {}, ScorePath::ReadBitmapsWherePossible).empty());
}

TEST(SimilarityScoreTest, BitmapsAreReadDirectlyOnlyWhereDrawingCopiesThem) {
  const struct {
    const char* name;
    std::function<UIImagePtr()> image;
    bool direct;
  } cases[] = {
      {"upright JPEG", [] { return jpeg(40, 30, 1); }, true},
      {"EXIF 3 (size unchanged)", [] { return jpeg(40, 30, 1, 3); }, true},
      {"EXIF 6", [] { return jpeg(40, 30, 1, 6); }, false},
      {"square EXIF 6", [] { return jpeg(32, 32, 1, 6); }, true},
      {"scale 2", [] { return withScale(jpeg(80, 60, 1), 2); }, false},
      {"gray", [] { return UIImage::imageWithData(fixtures::jpegGray(busyPixels(40, 30, 1, 3), 40, 30)); }, false},
      {"CMYK", [] { return UIImage::imageWithData(fixtures::jpegCmyk(busyPixels(40, 30, 4, 4), 40, 30)); }, false},
      {"alpha", [] { return UIImage::imageWithData(fixtures::encodeWithOpenCV(".png", busyPixels(40, 30, 4, 5), 40, 30, 4)); }, false},
      {"RGB, 3 bytes", [] { return paddedBitmap(7, 3, 3, kCGImageAlphaNone, 1); }, true},
      {"XRGB", [] { return paddedBitmap(7, 3, 4, kCGImageAlphaNoneSkipFirst, 1); }, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const UIImagePtr image = test.image();
    ASSERT_TRUE(image);
    const CGImageRef bitmap = image->CGImage();
    // The table shows direct reads for upright JPEGs, EXIF 3, square EXIF 6 and 3-byte RGB.
    // Size-changing rotation, scale 2, gray, CMYK, alpha and colour-last XRGB are not read
    // directly.
    EXPECT_EQ(straightCopyRows(*image, *bitmap).has_value(), test.direct);
  }
}

TEST(SimilarityScoreTest, SumIsExactPastThirtyTwoBitsAndSkipsPaddingAndTheFourthByte) {
  // 70 000 maximally different pixels overflow any 32-bit sum; odd widths
  // leave a tail after the four-pixel steps.
  for (const int width : {1, 3, 5, 4099, 70001}) {
    SCOPED_TRACE(width);
    // The matrices are 3 and 5 pixels wider than the summed width, so the rows have trailing bytes
    // that must not be read. The fourth channel differs too, 255 against 0, and must not count.
    cv::Mat black(2, width + 3, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cv::Mat white(2, width + 5, CV_8UC4, cv::Scalar(255, 255, 255, 0));
    const RgbRows a{black.data, black.step[0], 4};
    const RgbRows b{white.data, white.step[0], 4};
    // Width 70001 gives 2 * 70001 * 3 * 65 025 = 27 310 890 150, far past 2^32 = 4 294 967 296.
    const uint64_t expected = uint64_t{2} * width * 3 * 255 * 255;
    EXPECT_EQ(sumOfSquaredRgbDifferences(a, b, width, 2), expected);
    cv::Mat white3(2, width, CV_8UC3, cv::Scalar::all(255));
    // A 3-byte second against a 4-byte first must give the same sum.
    EXPECT_EQ(sumOfSquaredRgbDifferences(a, {white3.data, white3.step[0], 3}, width, 2), expected);
  }
}

namespace {

// Lets the decoded-bitmap cache keep nothing for the guard's life, so that
// every CGImage() of an image made from data decodes anew.
class CacheOff {
  ScopedBitmapCacheBudget budget_{0};
};

// An image made from JPEG bytes that the test can spoil after the image is
// made, so that decoding its body fails.
struct SpoilableImage {
  std::shared_ptr<std::vector<uint8_t>> bytes;
  UIImagePtr image;

  static SpoilableImage make(int width, int height, unsigned seed) {
    const NSDataPtr encoded = fixtures::jpegRgb(busyPixels(width, height, 3, seed), width, height);
    auto bytes = std::make_shared<std::vector<uint8_t>>(encoded->bytes(), encoded->bytes() + encoded->length());
    // The vector is passed as the data's owner along with its bytes, so it outlives the image's
    // use of it, and spoil() reaches the bytes the image decodes later.
    const NSDataPtr borrowed = NSData::dataWithBytesNoCopy(bytes->data(), bytes->size(), bytes);
    return {bytes, UIImage::imageWithData(borrowed)};
  }
  // Zeroing everything, header included, leaves the image's already-read size but no decodable
  // body.
  void spoil() { std::fill(bytes->begin(), bytes->end(), 0); }
};

}  // namespace

TEST(SimilarityScoreTest, ImageWhoseBodyDoesNotDecodeIsAMissingImage) {
  // With nothing cached, each CGImage() decodes the spoiled bytes again instead of returning a
  // bitmap decoded before spoiling.
  const CacheOff cacheOff;
  SpoilableImage first = SpoilableImage::make(40, 30, 1);
  SpoilableImage second = SpoilableImage::make(40, 30, 2);
  SpoilableImage portrait = SpoilableImage::make(30, 40, 3);
  const UIImagePtr healthy = jpeg(40, 30, 4);
  ASSERT_TRUE(first.image && second.image && portrait.image);
  first.spoil();
  second.spoil();
  portrait.spoil();
  // Confirms the spoiling took effect before any score is taken.
  ASSERT_FALSE(first.image->CGImage());

  for (const ScorePath path : {ScorePath::ReadBitmapsWherePossible, ScorePath::DrawEveryImage}) {
    // Two blank drawings would score 0, a duplicate.
    EXPECT_TRUE(sameBits(similarityScore(first.image, second.image, path), CVWrapper::missingImageScore()));
    // Even an image against itself must not score 0.
    EXPECT_TRUE(sameBits(similarityScore(first.image, first.image, path), CVWrapper::missingImageScore()));
    EXPECT_TRUE(sameBits(similarityScore(healthy, second.image, path), CVWrapper::missingImageScore()));
    // Missing before mismatched: the portrait's header promised a size, but
    // its body gives no picture at all.
    EXPECT_TRUE(sameBits(similarityScore(portrait.image, healthy, path), CVWrapper::missingImageScore()));
    EXPECT_TRUE(sameBits(similarityScore(healthy, portrait.image, path), CVWrapper::missingImageScore()));
  }
}

TEST(SimilarityScoreTest, DrawingStorageIsReusedOnlyWhenNobodyElseHoldsIt) {
  DrawingBufferPool& pool = DrawingBufferPool::shared();
  const cv::Size size(33, 7);  // a size no other test draws
  // A size unused elsewhere keeps other tests' buffers out of this pool slot.
  cv::Mat first = pool.take(size);
  const uchar* storage = first.data;
  pool.giveBack(first);
  // Giving a buffer back empties the caller's matrix, so the caller cannot keep writing into
  // pooled storage.
  EXPECT_TRUE(first.empty());
  cv::Mat again = pool.take(size);
  // The returned storage is handed out again for the same size.
  EXPECT_EQ(again.data, storage);

  const cv::Mat stillRead = again;  // someone keeps reading it
  pool.giveBack(again);
  cv::Mat other = pool.take(size);
  // Another holder still refers to the returned storage, so the pool gives out fresh storage
  // instead, still CV_8UC4 and of the requested size.
  EXPECT_NE(other.data, stillRead.data);
  EXPECT_EQ(other.type(), CV_8UC4);
  EXPECT_EQ(other.size(), size);
  // Returns the last buffer so the pool is left with nothing in use.
  pool.giveBack(other);
}

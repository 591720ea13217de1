/*
 * Checks what CVWrapper::calculateSimilarity returns. A missing image gives an integer 9999999999,
 * mismatched shapes give the double 1.0e8, and otherwise the score is the double L2 norm of the
 * RGB difference divided by the pixel count. The kind of number is checked as well as its value.
 * Further tests cover concurrent scoring and the version text.
 */
#include "imaging/CVWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <opencv2/core/version.hpp>
#include <thread>

#include "tests/imaging/ImagingTestSupport.h"

namespace {

void expectDouble(const NSNumber& score, double expected) {
  EXPECT_EQ(score.kind(), NSNumber::Kind::Double);
  // The tolerance is relative for scores above 1 and absolute, 1e-9, below that.
  EXPECT_NEAR(score.doubleValue(), expected, 1e-9 * std::max(1.0, expected));
}

}  // namespace

TEST(CVWrapperTest, MissingImageGivesTheIntegerSentinel) {
  const auto image = imageOf(solidBitmap(2, 2, {0, 0, 0}));
  // Each of the three ways a pair can lack an image gets the same integer, not a double.
  for (const auto& [first, second] : {std::pair{UIImagePtr(), image}, std::pair{image, UIImagePtr()},
                                      std::pair{UIImagePtr(), UIImagePtr()}}) {
    const NSNumber score = CVWrapper::calculateSimilarity(first, second);
    EXPECT_EQ(score.kind(), NSNumber::Kind::Integer);
    EXPECT_EQ(score.longLongValue(), 9999999999);
  }
}

TEST(CVWrapperTest, ScoreIsTheL2NormOverThePixelCount) {
  const auto black = [](size_t w, size_t h) { return imageOf(solidBitmap(w, h, {0, 0, 0})); };
  const auto white = [](size_t w, size_t h) { return imageOf(solidBitmap(w, h, {255, 255, 255})); };
  const auto oneRed = imageOf(rgbBitmap(2, 1, [](size_t col, size_t) {
    return col == 0 ? Rgb{3, 4, 0} : Rgb{0, 0, 0};
  }));
  // Only one pixel differs, by (3, 4, 0): the norm is sqrt(9 + 16) = 5, and 5 over 2 pixels is
  // 2.5. Both argument orders give it.
  expectDouble(CVWrapper::calculateSimilarity(black(2, 1), oneRed), 2.5);
  expectDouble(CVWrapper::calculateSimilarity(oneRed, black(2, 1)), 2.5);
  // 10 000 pixels, each 255 off in three channels, give a norm of 255 * sqrt(30 000). Quadrupling
  // the pixels doubles the norm, so the 200 x 200 score is half the 100 x 100 one.
  expectDouble(CVWrapper::calculateSimilarity(black(100, 100), white(100, 100)),
               255 * std::sqrt(30000.0) / 10000);
  expectDouble(CVWrapper::calculateSimilarity(black(200, 200), white(200, 200)),
               255 * std::sqrt(120000.0) / 40000);
  expectDouble(CVWrapper::calculateSimilarity(white(3, 3), white(3, 3)), 0.0);
}

TEST(CVWrapperTest, DifferentShapesGiveTheSizeSentinel) {
  const auto shaped = [](size_t w, size_t h, double scale = 1) {
    return imageOf(solidBitmap(w, h, {9, 9, 9}), scale);
  };
  // Both images have 307 200 pixels, yet swapped width and height still count as a mismatch.
  expectDouble(CVWrapper::calculateSimilarity(shaped(640, 480), shaped(480, 640)), 1.0e8);
  // Two identical images at scale 10 still get the size sentinel, so this value does not depend on
  // the pixels matching.
  expectDouble(CVWrapper::calculateSimilarity(shaped(5, 10, 10), shaped(5, 10, 10)), 1.0e8);  // 0.5 wide
  expectDouble(CVWrapper::calculateSimilarity(shaped(4, 4), shaped(5, 10, 10)), 1.0e8);
}

TEST(CVWrapperTest, OrientationTagsDoNotEnterTheScore) {
  const CGImageRef bitmap = rgbBitmap(6, 4, [](size_t col, size_t row) {
    return Rgb{uint8_t(col * 40), uint8_t(row * 60), 7};
  });
  // The same bitmap tagged Up and Down scores exactly 0, so the orientation tag is not applied
  // before comparing.
  expectDouble(CVWrapper::calculateSimilarity(imageOf(bitmap, 1, UIImageOrientationUp),
                                              imageOf(bitmap, 1, UIImageOrientationDown)),
               0.0);
}

TEST(CVWrapperTest, ManyThreadsScoreAtOnce) {
  const auto first = imageOf(rgbBitmap(64, 48, [](size_t c, size_t r) { return Rgb{uint8_t(c), uint8_t(r), 0}; }));
  const auto second = imageOf(solidBitmap(64, 48, {30, 30, 30}));
  const double expected = CVWrapper::calculateSimilarity(first, second).doubleValue();
  std::vector<std::thread> threads;
  std::atomic<int> agreeing{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        // 8 threads times 25 calls make 200 scores. Every one must equal the single-threaded
        // result exactly, not merely be close.
        if (CVWrapper::calculateSimilarity(first, second).doubleValue() == expected) ++agreeing;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(agreeing.load(), 200);
}

TEST(CVWrapperTest, VersionTextIsTheBuildsOpenCV) {
  // The text is built from the OpenCV headers the test was compiled against, and repeated calls
  // return equal text.
  EXPECT_EQ(CVWrapper::openCVVersionString(), std::string("OpenCV Version ") + CV_VERSION);
  EXPECT_EQ(CVWrapper::openCVVersionString(), CVWrapper::openCVVersionString());
}

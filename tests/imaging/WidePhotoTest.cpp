// A photo wider than one OpenCV warp accepts (32 767 pixels), tagged as a
// portrait: it draws, scores and stands upright like any other photo.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "imaging/CVWrapper.h"
#include "imaging/UIImageOpenCV.h"
#include "imaging/UIImageRotation.h"
#include "tests/platform/graphics/BilinearReference.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

constexpr int kWidth = 40000;
constexpr int kHeight = 20;

// A smooth picture with some texture, as a JPEG of a panorama would be.
const UIImagePtr& widePortraitPhoto() {
  static const UIImagePtr photo = [] {
    std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
    std::mt19937 random(3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
        p[0] = uint8_t((x / 40) % 256), p[1] = uint8_t(y * 12), p[2] = uint8_t(100 + random() % 16);
      }
    }
    // EXIF 6: stored landscape, shown turned a quarter clockwise.
    return UIImage::imageWithData(fixtures::withExifOrientation(fixtures::jpegRgb(rgb, kWidth, kHeight), 6));
  }();
  return photo;
}

// The stored bitmap as an 8-bit RGBX matrix.
cv::Mat storedPixels(const UIImage& image) {
  const CGImageRef bitmap = image.CGImage();
  return cv::Mat(int(bitmap->height()), int(bitmap->width()), CV_8UC(int(bitmap->layout().bytesPerPixel())),
                 const_cast<uint8_t*>(bitmap->bytes()), bitmap->bytesPerRow());
}

}  // namespace

TEST(WidePhotoTest, ScoresZeroAgainstItself) {
  const UIImagePtr& photo = widePortraitPhoto();
  ASSERT_TRUE(photo);
  ASSERT_EQ(photo->imageOrientation(), UIImageOrientationRight);
  const NSNumber score = CVWrapper::calculateSimilarity(photo, photo);
  EXPECT_EQ(score.kind(), NSNumber::Kind::Double);
  EXPECT_EQ(score.doubleValue(), 0.0);
}

// The bitmap is drawn unturned, stretched into a matrix of the shown size:
// 40 000 rows of 20 columns.
TEST(WidePhotoTest, MatrixIsTheStretchedBitmapWithinTolerance) {
  const UIImagePtr& photo = widePortraitPhoto();
  ASSERT_TRUE(photo);
  const cv::Mat matrix = CVMat3(*photo);
  ASSERT_EQ(matrix.rows, kWidth);
  ASSERT_EQ(matrix.cols, kHeight);
  // Destination (x, y) reads source (x * W/20 ..., y * 20/W ...), centres aligned.
  const double across = double(kWidth) / kHeight, down = double(kHeight) / kWidth;
  const cv::Matx23d inverse(across, 0, 0.5 * across - 0.5, 0, down, 0.5 * down - 0.5);
  cv::Mat stored;
  cv::cvtColor(storedPixels(*photo), stored, cv::COLOR_RGBA2RGB);
  const ReferenceDrawing reference = bilinearReference(stored, matrix.size(), inverse);
  EXPECT_LE(maxDifferenceFromReference(matrix, reference, 3, 0), 2);
  EXPECT_EQ(cv::countNonZero(reference.covered == 0), 0);  // the picture fills the matrix
}

// At scale 2 the upright redraw turns the bitmap a quarter clockwise and
// halves it: 10 x 20 000 pixels, source (i, j) near (H/2 - 1 - j/2, i/2).
TEST(WidePhotoTest, UprightRedrawAtScaleTwo) {
  const UIImagePtr& photo = widePortraitPhoto();
  ASSERT_TRUE(photo);
  const UIImagePtr atScaleTwo = UIImage::initWithCGImage(photo->CGImage(), 2, photo->imageOrientation());
  const UIImagePtr upright = rotateToImageOrientation(atScaleTwo);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->imageOrientation(), UIImageOrientationUp);
  const CGImageRef bitmap = upright->CGImage();
  ASSERT_EQ(bitmap->width(), size_t{kHeight / 2});
  ASSERT_EQ(bitmap->height(), size_t{kWidth / 2});
  // Destination (x, y): u = 2y + 0.5, v = H - 1.5 - 2x.
  const cv::Matx23d inverse(0, 2, 0.5, -2, 0, kHeight - 1.5);
  const ReferenceDrawing reference =
      bilinearReference(storedPixels(*photo), cv::Size(kHeight / 2, kWidth / 2), inverse);
  EXPECT_LE(maxDifferenceFromReference(storedPixels(*upright), reference, 3, 0), 2);
  EXPECT_EQ(cv::countNonZero(reference.covered == 0), 0);
}

/*
 * Checks how a UIImage becomes an OpenCV matrix and back. The 4-channel, 3-channel and gray
 * matrices take their shape from the image's size in points, truncated, with rows and columns
 * exchanged for quarter-turn tags. The bitmap is drawn unturned and scaled into that shape. Band
 * drawing must match the whole drawing, and a reused matrix must not keep old content.
 * imageWithCVMat goes the other way: it copies a matrix into a new upright image at scale 1 and
 * refuses layouts no bitmap describes.
 */
#include "imaging/UIImageOpenCV.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/CVWrapper.h"
#include "tests/imaging/ImagingTestSupport.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

// Channels differ strongly, so a swapped channel order or a blend with the other colour would show
// in an exact comparison.
constexpr Rgb kRed{200, 10, 20};
constexpr Rgb kBlue{5, 30, 220};

cv::Vec3b vec(Rgb c) { return {c[0], c[1], c[2]}; }

}  // namespace

// Each case gives the bitmap size, scale and tag, and the expected matrix rows and columns.
TEST(UIImageOpenCVTest, MatrixShapeFollowsSizeInPointsTruncated) {
  struct Case {
    const char* name;
    size_t bitmapWidth, bitmapHeight;
    double scale;
    UIImageOrientation orientation;
    int rows, columns;
  };
  // Example: 1007 x 509 pixels at scale 10 is 100.7 x 50.9 points, so 50 rows of 100 columns.
  // Quarter turns exchange the sides and a half turn keeps them.
  const Case cases[] = {
      {"640 x 480", 640, 480, 1, UIImageOrientationUp, 480, 640},
      {"100.7 x 50.9 points", 1007, 509, 10, UIImageOrientationUp, 50, 100},
      {"scale 2", 200, 100, 2, UIImageOrientationUp, 50, 100},
      {"quarter turn", 400, 300, 1, UIImageOrientationRight, 400, 300},
      {"mirrored quarter turn", 400, 300, 1, UIImageOrientationLeftMirrored, 400, 300},
      {"half turn", 400, 300, 1, UIImageOrientationDown, 300, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = imageOf(solidBitmap(c.bitmapWidth, c.bitmapHeight, kRed), c.scale, c.orientation);
    const cv::Mat four = CVMat(*image), three = CVMat3(*image), gray = CVGrayscaleMat(*image);
    EXPECT_EQ(four.type(), CV_8UC4);
    EXPECT_EQ(three.type(), CV_8UC3);
    EXPECT_EQ(gray.type(), CV_8UC1);
    for (const cv::Mat* m : {&four, &three, &gray}) {
      EXPECT_EQ(m->rows, c.rows);
      EXPECT_EQ(m->cols, c.columns);
      // A row stride equal to columns times channels means the rows are packed with no padding.
      EXPECT_EQ(m->step[0], size_t(c.columns) * m->channels());
    }
    // The bottom-right pixel is still red, so drawing reaches the last row and column.
    EXPECT_EQ(three.at<cv::Vec3b>(c.rows - 1, c.columns - 1), vec(kRed));
  }
}

TEST(UIImageOpenCVTest, UnderOnePointGivesAnEmptyUnconvertedMatrix) {
  // 6 / 10 truncates to 0 columns while 3000 / 10 gives 300 rows.
  const auto image = imageOf(solidBitmap(6, 3000, kRed), 10);  // 0.6 x 300 points
  const cv::Mat three = CVMat3(*image);
  EXPECT_EQ(three.rows, 300);
  EXPECT_EQ(three.cols, 0);
  EXPECT_TRUE(three.empty());
  // The type stays 4-channel, so the empty result is passed on without a colour conversion.
  EXPECT_EQ(three.type(), CV_8UC4);  // returned as CVMat made it
  EXPECT_TRUE(CVGrayscaleMat(*image).empty());
}

TEST(UIImageOpenCVTest, APictureThatDoesNotDecodeGivesEmptyMatrices) {
  const UIImagePtr image = undecodableImage(40, 30);
  ASSERT_NE(image, nullptr);
  // Filled with 7s so that a draw which leaves the old content in place would be caught.
  cv::Mat reused(30, 40, CV_8UC4, cv::Scalar::all(7));
  drawCVMat(*image, reused);
  // All four matrices must be empty, including the one handed to drawCVMat.
  for (const cv::Mat& matrix : {CVMat(*image), CVMat3(*image), CVGrayscaleMat(*image), reused}) {
    EXPECT_TRUE(matrix.empty());
    EXPECT_EQ(matrix.total(), 0u);
  }
}

// Drawing rows first to last alone must give exactly the same bytes as those rows of the full
// drawing. The maximum difference is 0.
TEST(UIImageOpenCVTest, RowsOfAStretchedPictureAreDrawnAloneAsTheWholeDrawingHasThem) {
  // 1200 x 900 pixels tagged with a quarter turn: drawn stretched to 900 x 1200.
  const auto pixels = fixtures::twoToneRgb(1200, 900, {200, 10, 20}, {5, 30, 220});
  const UIImagePtr image =
      UIImage::imageWithData(fixtures::withExifOrientation(fixtures::jpegRgb(pixels, 1200, 900), 6));
  const cv::Mat whole = CVMat(*image);
  ASSERT_EQ(whole.size(), cv::Size(900, 1200));
  for (const auto& [first, last] : {std::pair{0, 200}, std::pair{200, 400}, std::pair{1100, 1200}}) {
    SCOPED_TRACE(first);
    cv::Mat band;
    ASSERT_TRUE(drawCVMatRows(*image, first, last, band));
    EXPECT_EQ(cv::norm(band, whole.rowRange(first, last), cv::NORM_INF), 0.0);
  }
  // A picture moved by whole pixels is copied as one picture (a score reads
  // such a bitmap straight), and one that does not decode draws nothing.
  cv::Mat band;
  // drawCVMatRows answers false for an upright bitmap that needs no stretching and for an image
  // that does not decode, so the caller must draw the whole picture itself in those cases.
  EXPECT_FALSE(drawCVMatRows(*imageOf(solidBitmap(900, 1200, kRed)), 0, 100, band));
  EXPECT_FALSE(drawCVMatRows(*undecodableImage(40, 30), 0, 10, band));
}

TEST(UIImageOpenCVTest, ChannelsHoldTheImagesOwnComponentValues) {
  const Rgb colour{10, 20, 30};
  // An RGB space other than sRGB: the values are taken as they are.
  std::vector<uint8_t> profile(128, 0);
  // Only a header is filled in, enough to create an RGB ICC space that is not sRGB.
  std::copy_n("RGB ", 4, profile.begin() + 16);
  std::copy_n("acsp", 4, profile.begin() + 36);
  const auto wideGamut = CGColorSpaceCreateWithICCData(NSData::dataWithVector(profile));
  // In both spaces the stored components 10, 20 and 30 come back unchanged and in RGB order.
  for (const CGColorSpaceRef& space : {CGColorSpaceCreateSRGB(), wideGamut}) {
    const auto image = imageOf(rgbBitmap(2, 2, [&](size_t, size_t) { return colour; }, space));
    const cv::Mat four = CVMat(*image);
    EXPECT_EQ(four.at<cv::Vec4b>(0, 0)[0], 10);
    EXPECT_EQ(four.at<cv::Vec4b>(0, 0)[1], 20);
    EXPECT_EQ(four.at<cv::Vec4b>(0, 0)[2], 30);
    EXPECT_EQ(CVMat3(*image).at<cv::Vec3b>(1, 1), vec(colour));
  }
  // Device gray by 0.299 R + 0.587 G + 0.114 B.
  const auto image = imageOf(solidBitmap(2, 2, {200, 100, 50}));
  // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 59.8 + 58.7 + 5.7 = 124.2, which gives 124.
  EXPECT_EQ(CVGrayscaleMat(*image).at<uint8_t>(0, 0), 124);
}

TEST(UIImageOpenCVTest, BitmapIsDrawnUnturnedAndScaledToTheSizeInPoints) {
  const auto halves = [](size_t width) {
    return [width](size_t col, size_t) { return col < width / 2 ? kRed : kBlue; };
  };
  // Tagged with a quarter turn: 400 x 300 drawn unturned into 300 x 400.
  const cv::Mat turned = CVMat3(*imageOf(rgbBitmap(400, 300, halves(400)), 1, UIImageOrientationRight));
  EXPECT_EQ(turned.at<cv::Vec3b>(0, 10), vec(kRed));
  EXPECT_EQ(turned.at<cv::Vec3b>(399, 10), vec(kRed));
  EXPECT_EQ(turned.at<cv::Vec3b>(0, 290), vec(kBlue));

  // Scale 2: drawn at half size.
  const cv::Mat half = CVMat3(*imageOf(rgbBitmap(200, 100, halves(200)), 2));
  // 200 pixels at scale 2 become 100 columns, and the red/blue edge moves from column 100 to
  // between 49 and 50.
  EXPECT_EQ(half.at<cv::Vec3b>(25, 49), vec(kRed));
  EXPECT_EQ(half.at<cv::Vec3b>(25, 50), vec(kBlue));

  // 100.7 points wide: the last 0.7 point (7 blue pixels) is cut off, not
  // squeezed in.
  const cv::Mat cut = CVMat3(*imageOf(
      rgbBitmap(1007, 20, [](size_t col, size_t) { return col < 1000 ? kRed : kBlue; }), 10));
  // Column 99 is still red, so the 1000 red pixels fill all 100 columns and the blue tail is
  // dropped.
  ASSERT_EQ(cut.cols, 100);
  EXPECT_EQ(cut.at<cv::Vec3b>(1, 99), vec(kRed));
}

TEST(UIImageOpenCVTest, PicturesInSpacesTheContextRefusesAreStillDrawn) {
  const int w = 8, h = 8;
  const auto grayA = UIImage::imageWithData(fixtures::jpegGray(std::vector<uint8_t>(w * h, 40), w, h));
  const auto grayB = UIImage::imageWithData(fixtures::jpegGray(std::vector<uint8_t>(w * h, 200), w, h));
  ASSERT_NE(grayA, nullptr);
  const cv::Mat drawn = CVMat3(*grayA);
  EXPECT_NEAR(drawn.at<cv::Vec3b>(3, 3)[0], 40, 1);
  EXPECT_EQ(drawn.at<cv::Vec3b>(3, 3)[0], drawn.at<cv::Vec3b>(3, 3)[2]);
  // Two gray JPEGs still convert far enough to get a positive similarity score.
  EXPECT_GT(CVWrapper::calculateSimilarity(grayA, grayB).doubleValue(), 0.0);

  const auto cmyk = UIImage::imageWithData(fixtures::jpegCmyk(std::vector<uint8_t>(w * h * 4, 0), w, h));
  ASSERT_NE(cmyk, nullptr);
  // An all-zero CMYK JPEG still draws, and reads as white.
  EXPECT_NEAR(CVMat3(*cmyk).at<cv::Vec3b>(0, 0)[1], 255, 2);  // no ink: white
}

TEST(UIImageOpenCVTest, TransparentPixelsReadTheSameEveryTime) {
  std::vector<uint8_t> rgba(4 * 4 * 4, 0);  // fully transparent
  const auto image = UIImage::imageWithData(fixtures::encodeWithOpenCV(".png", rgba, 4, 4, 4));
  ASSERT_NE(image, nullptr);
  const cv::Mat first = CVMat3(*image), second = CVMat3(*image);
  // Transparent pixels read as all zeros and come out the same on each call.
  EXPECT_EQ(cv::countNonZero(first.reshape(1)), 0);
  EXPECT_EQ(cv::norm(first, second, cv::NORM_L1), 0);
}

TEST(UIImageOpenCVTest, ReusedMatrixContentNeverShowsThrough) {
  const auto gradient = [](size_t col, size_t row) {
    return Rgb{uint8_t(col * 7), uint8_t(row * 5), uint8_t(col + row)};
  };
  // Premultiplied, with transparent, half-transparent and opaque pixels.
  std::vector<uint8_t> rgba;
  for (size_t i = 0; i < 40 * 30; ++i) {
    // Alpha cycles 0, 128, 255. The colour bytes alpha/2 and alpha/3 stay at or below alpha, which
    // keeps them valid premultiplied values; for example 128 gives 64, 42, 128.
    const uint8_t alpha = i % 3 == 0 ? 0 : (i % 3 == 1 ? 128 : 255);
    rgba.insert(rgba.end(), {uint8_t(alpha / 2), uint8_t(alpha / 3), alpha, alpha});
  }
  const CGImageRef withAlpha = CGImageCreate(
      40, 30, 8, 32, 40 * 4, CGColorSpaceCreateSRGB(), kCGImageAlphaPremultipliedLast,
      CGDataProviderCreateWithCFData(NSData::dataWithVector(std::move(rgba))), nullptr, false,
      kCGRenderingIntentDefault);
  const int w = 8, h = 6;
  struct Case {
    const char* name;
    UIImagePtr image;
  };
  const Case cases[] = {
      {"opaque, upright", imageOf(rgbBitmap(40, 30, gradient))},
      {"opaque, tagged as a portrait (stretched)",
       imageOf(rgbBitmap(40, 30, gradient), 1, UIImageOrientationRight)},
      {"opaque, scale 2", imageOf(rgbBitmap(40, 30, gradient), 2)},
      {"opaque, fractional size", imageOf(rgbBitmap(43, 30, gradient), 2)},
      {"gray, drawn through the RGB fallback",
       UIImage::imageWithData(fixtures::jpegGray(std::vector<uint8_t>(w * h, 90), w, h))},
      {"alpha, upright", imageOf(withAlpha)},
      {"alpha, tagged as a portrait (stretched)", imageOf(withAlpha, 1, UIImageOrientationRight)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.image, nullptr) << c.name;
    // The destination is shaped by CVMatSize, so drawCVMat draws into it without reallocating.
    const cv::Size shape = CVMatSize(*c.image);
    cv::Mat zeroed(shape, CV_8UC4, cv::Scalar::all(0));
    cv::Mat junk(shape, CV_8UC4, cv::Scalar::all(0xAB));
    const uint8_t* storage = junk.data;
    drawCVMat(*c.image, zeroed);
    drawCVMat(*c.image, junk);
    // The data pointer is unchanged, so the picture was drawn over the 0xAB bytes in the same
    // storage.
    ASSERT_EQ(junk.data, storage) << c.name;  // drawn over the junk, not into new storage
    // The junk-filled result must equal the zero-filled one, so no 0xAB byte shows through
    // transparent or uncovered pixels.
    EXPECT_EQ(cv::norm(junk, zeroed, cv::NORM_INF), 0) << c.name;
  }
}

TEST(UIImageOpenCVTest, ImageWithCVMatCopiesTheMatrix) {
  cv::Mat rgb(2, 3, CV_8UC3, cv::Scalar(1, 2, 3));
  const UIImagePtr image = imageWithCVMat(rgb);
  ASSERT_NE(image, nullptr);
  const CGImageRef bitmap = image->CGImage();
  EXPECT_EQ(bitmap->width(), 3u);
  EXPECT_EQ(bitmap->height(), 2u);
  EXPECT_EQ(bitmap->bitsPerPixel(), 24u);
  EXPECT_EQ(CGImageGetAlphaInfo(bitmap), kCGImageAlphaNone);
  EXPECT_EQ(CGColorSpaceGetModel(bitmap->colorSpace()), kCGColorSpaceModelRGB);
  EXPECT_EQ(image->scale(), 1.0);
  EXPECT_EQ(image->imageOrientation(), UIImageOrientationUp);
  // Overwriting and releasing the source after the call must not change the image, which proves
  // imageWithCVMat copied the bytes.
  rgb.setTo(cv::Scalar(9, 9, 9));
  rgb.release();
  // Byte 2 is the third component of the first pixel, 3 from Scalar(1, 2, 3).
  EXPECT_EQ(bitmap->bytes()[2], 3);
  // And back: the picture survives the round trip.
  const cv::Mat back = CVMat3(*image);
  // The round trip keeps the channel order, so the last pixel reads back 1, 2, 3.
  EXPECT_EQ(back.at<cv::Vec3b>(1, 2), (cv::Vec3b{1, 2, 3}));

  const UIImagePtr gray = imageWithCVMat(cv::Mat(4, 5, CV_8UC1, cv::Scalar(7)));
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(gray->CGImage()->bitsPerPixel(), 8u);
  // A one-channel matrix becomes an 8-bit monochrome bitmap.
  EXPECT_EQ(CGColorSpaceGetModel(gray->CGImage()->colorSpace()), kCGColorSpaceModelMonochrome);
}

// Each case has no bitmap layout: an empty matrix, no columns, four channels, three dimensions, or
// a view whose 12-byte rows sit 24 bytes apart.
TEST(UIImageOpenCVTest, ImageWithCVMatRefusesWhatNoBitmapDescribes) {
  const cv::Mat wide(4, 8, CV_8UC3, cv::Scalar(1, 2, 3));
  const int sizes[] = {2, 2, 2};
  struct Case {
    const char* name;
    cv::Mat matrix;
  };
  const Case cases[] = {
      {"default-constructed", cv::Mat()},
      {"no columns", cv::Mat(3, 0, CV_8UC3)},
      {"four channels", cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(1))},
      {"three dimensions", cv::Mat(3, sizes, CV_8UC1, cv::Scalar(1))},
      {"view with gaps between rows", wide(cv::Rect(0, 0, 4, 4))},
  };
  for (const Case& c : cases) EXPECT_EQ(imageWithCVMat(c.matrix), nullptr) << c.name;
}

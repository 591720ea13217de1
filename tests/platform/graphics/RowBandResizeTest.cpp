// A band of a resize is the whole resize's rows, byte for byte, wherever it
// is drawn apart; and a picture drawn band by band into band contexts is
// the whole drawing.
#include "platform/graphics/RowBandResize.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"

namespace {

cv::Mat noise(cv::Size size, int type, unsigned seed) {
  cv::Mat picture(size, type);
  cv::RNG random(seed);
  random.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

std::string describe(cv::Size source, cv::Size size, int first, int last) {
  return std::to_string(source.width) + "x" + std::to_string(source.height) + " to " + std::to_string(size.width) +
         "x" + std::to_string(size.height) + ", rows " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

TEST(RowBandResizeTest, ABandIsTheWholeResizesRowsWhereverItIsDrawnApart) {
  struct Case {
    cv::Size source;
    cv::Size size;
    bool bandsAreDrawnApart;  // the smaller bands, at least
  };
  const Case cases[] = {
      {{400, 300}, {300, 400}, true},    // a landscape photo stretched to portrait
      {{300, 400}, {400, 300}, true},    // and the other way
      {{403, 302}, {302, 403}, false},   // heights without a common factor: no band is smaller than the whole
      {{160, 90}, {90, 160}, true},      // 16:9
      {{600, 400}, {400, 600}, true},    // 3:2, a ratio without an exact binary scale
      {{100, 60}, {200, 120}, true},     // twice the size, OpenCV's path of its own
      {{300, 300}, {100, 100}, true},    // a third
      {{7, 500}, {5, 499}, false},       // almost the same height: the same
  };
  for (const Case& c : cases) {
    for (int type : {CV_8UC4, CV_8UC3, CV_8UC1}) {
      const cv::Mat source = noise(c.source, type, static_cast<unsigned>(c.size.area()));
      cv::Mat whole;
      cv::resize(source, whole, c.size, 0, 0, cv::INTER_LINEAR);
      int drawnApart = 0;
      const int height = c.size.height;
      const std::vector<std::pair<int, int>> bands = {
          {0, 16}, {0, 1}, {height / 2, height / 2 + 1}, {height / 3, height / 3 + 37}, {height - 16, height},
          {height - 1, height}, {0, height}};
      for (const auto& [first, last] : bands) {
        SCOPED_TRACE(describe(c.source, c.size, first, last) + ", channels " + std::to_string(CV_MAT_CN(type)));
        cv::Mat band(last - first, c.size.width, type, cv::Scalar::all(3));
        const bool drawn = RowBandResize::resizeRows(source, c.size, first, last, band);
        EXPECT_EQ(drawn, RowBandResize::canResizeRows(c.source, type, c.size, first, last));
        if (!drawn) {
          EXPECT_EQ(cv::norm(band, cv::NORM_INF), 3.0);  // nothing written
          continue;
        }
        ++drawnApart;
        EXPECT_EQ(cv::norm(band, whole.rowRange(first, last), cv::NORM_INF), 0.0);
      }
      if (c.bandsAreDrawnApart) EXPECT_GE(drawnApart, 3) << describe(c.source, c.size, 0, height);
    }
  }
}

TEST(RowBandResizeTest, APictureDrawnInBandContextsIsTheWholeDrawing) {
  // A photo of 400 x 300 tagged with a quarter turn, drawn stretched into
  // its 300 x 400 matrix, whole and then a band of rows at a time.
  const cv::Size source(400, 300);
  const cv::Mat pixels = noise(source, CV_8UC4, 7);
  const CGImageRef image = CGImageCreate(
      source.width, source.height, 8, 32, source.width * 4, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast,
      CGDataProviderCreateWithCFData(NSData::dataWithBytes(pixels.data, pixels.total() * 4)), nullptr, false,
      kCGRenderingIntentDefault);
  const int width = 300, height = 400;
  const CGRect rect = CGRectMake(0, 0, width, height);
  cv::Mat whole(height, width, CV_8UC4);
  const CGContextRef wholeContext = CGBitmapContextCreate(whole.data, width, height, 8, whole.step[0],
                                                          CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast);
  EXPECT_TRUE(CGContextDrawImageDrawsOnlyVisibleRows(wholeContext, rect, image));
  CGContextDrawImage(wholeContext, rect, image);

  const int bandRows = 48;
  for (int first = 0; first < height; first += bandRows) {
    const int last = std::min(height, first + bandRows);
    SCOPED_TRACE(first);
    cv::Mat band(last - first, width, CV_8UC4, cv::Scalar::all(9));
    const CGContextRef context = CGBitmapContextCreate(band.data, width, last - first, 8, band.step[0],
                                                       CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast);
    // The band context shows matrix rows [first, last): the picture moves
    // down by the rows below the band (y grows upward).
    const CGRect shifted = CGRectMake(0, last - height, width, height);
    EXPECT_TRUE(CGContextDrawImageDrawsOnlyVisibleRows(context, shifted, image));
    CGContextDrawImage(context, shifted, image);
    EXPECT_EQ(cv::norm(band, whole.rowRange(first, last), cv::NORM_INF), 0.0);
  }
}

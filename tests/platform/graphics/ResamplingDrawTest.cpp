// Resampled drawing: the resize path for opaque pictures against the
// composited warp and an independent reference, and pictures past the size
// one warp accepts.
#include <gtest/gtest.h>

#include <numbers>
#include <opencv2/imgproc.hpp>
#include <random>

#include "platform/graphics/CGContext.h"
#include "tests/platform/graphics/BilinearReference.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"

namespace {

constexpr uint8_t kUntouched = 7;

enum class Alpha { None, OpaquePremultiplied };

// Noise is the worst case for resampling differences; a gradient is a photo's
// common case.
enum class Content { Noise, Gradient };

cv::Mat sourcePixels(int width, int height, Content content) {
  cv::Mat pixels(height, width, CV_8UC4);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      cv::Vec4b& p = pixels.at<cv::Vec4b>(y, x);
      if (content == Content::Noise) {
        p = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 255};
      } else {
        p = {uint8_t(x * 255 / width), uint8_t(y * 255 / height), uint8_t((x + y) % 256), 255};
      }
    }
  }
  return pixels;
}

// With Alpha::OpaquePremultiplied the same colours carry an alpha of 255,
// which takes them through the composited warp instead of the resize.
CGImageRef imageOf(const cv::Mat& pixels, Alpha alpha) {
  return makeImage(pixels.cols, pixels.rows, CGColorSpaceCreateDeviceRGB(),
                   alpha == Alpha::None ? kCGImageAlphaNoneSkipLast : kCGImageAlphaPremultipliedLast,
                   std::vector<uint8_t>(pixels.datastart, pixels.dataend));
}

cv::Mat draw(const CGImageRef& image, cv::Size canvas, const CGAffineTransform& ctm, CGRect rect) {
  cv::Mat pixels(canvas, CV_8UC4, cv::Scalar::all(kUntouched));
  const CGContextRef context =
      CGBitmapContextCreate(pixels.data, canvas.width, canvas.height, 8, pixels.step[0],
                            CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast);
  CGContextConcatCTM(context, ctm);
  CGContextDrawImage(context, rect, image);
  return pixels;
}

// Destination index to source index, for a drawing of a w x h source into
// `rect` through `ctm` on a context `contextHeight` rows high.
cv::Matx23d inverseMapping(int w, int h, const CGAffineTransform& ctm, CGRect rect,
                           int contextHeight) {
  const CGAffineTransform toDrawing{rect.size.width / w, 0, 0, -rect.size.height / h,
                                    rect.origin.x, rect.origin.y + rect.size.height};
  const CGAffineTransform toRows{1, 0, 0, -1, 0, double(contextHeight)};
  const CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformConcat(toDrawing, ctm), toRows);
  const cv::Matx23d forward(t.a, t.c, t.a * 0.5 + t.c * 0.5 + t.tx - 0.5, t.b, t.d,
                            t.b * 0.5 + t.d * 0.5 + t.ty - 0.5);
  cv::Matx23d inverse;
  cv::invertAffineTransform(forward, inverse);
  return inverse;
}

int maxChannelDifference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  double largest = 0;
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  return static_cast<int>(largest);
}

CGAffineTransform turned(double w, double h, double angle, bool mirrored) {
  CGAffineTransform t = CGAffineTransformIdentity;
  t = angle > 0 ? CGAffineTransformTranslate(t, w, 0) : CGAffineTransformTranslate(t, 0, h);
  t = CGAffineTransformRotate(t, angle);
  if (mirrored) t = CGAffineTransformScale(CGAffineTransformTranslate(t, h, 0), -1, 1);
  return t;
}

}  // namespace

// An opaque picture under a mapping that keeps the axes is resized instead
// of warped with alpha and coverage: it must cover the same pixels and stay
// within a few levels of the warp, and of exact bilinear interpolation.
TEST(ResamplingDrawTest, OpaqueAxisAlignedDrawingStaysCloseToTheCompositedWarp) {
  struct Case {
    const char* name;
    cv::Size source;
    cv::Size canvas;
    CGAffineTransform ctm;
    CGRect rect;
  };
  const double quarter = std::numbers::pi / 2;
  const Case cases[] = {
      {"portrait photo stretched into its matrix", {64, 48}, {48, 64}, CGAffineTransformIdentity,
       CGRectMake(0, 0, 48, 64)},
      {"scale 2", {64, 48}, {32, 24}, CGAffineTransformIdentity, CGRectMake(0, 0, 32, 24)},
      {"enlarged", {10, 8}, {31, 24}, CGAffineTransformIdentity, CGRectMake(0, 0, 30, 24)},
      {"half a point cut off", {67, 40}, {33, 20}, CGAffineTransformIdentity,
       CGRectMake(0, 0, 33.5, 20)},
      {"upright redraw of a right-tagged image at scale 2", {64, 48}, {24, 32},
       turned(24, 32, -quarter, false), CGRectMake(0, 0, 32, 24)},
      {"upright redraw of a left-mirrored image at scale 2", {64, 48}, {24, 32},
       turned(24, 32, quarter, true), CGRectMake(0, 0, 32, 24)},
      {"whole offset", {64, 48}, {40, 40}, CGAffineTransformIdentity, CGRectMake(3, 5, 32, 24)},
  };
  for (const Case& c : cases) {
    for (const Content content : {Content::Noise, Content::Gradient}) {
      SCOPED_TRACE(std::string(c.name) + (content == Content::Noise ? ", noise" : ", gradient"));
      const cv::Mat source = sourcePixels(c.source.width, c.source.height, content);
      const cv::Mat resized = draw(imageOf(source, Alpha::None), c.canvas, c.ctm, c.rect);
      const cv::Mat warped = draw(imageOf(source, Alpha::OpaquePremultiplied), c.canvas, c.ctm, c.rect);
      const ReferenceDrawing reference = bilinearReference(
          source, c.canvas, inverseMapping(c.source.width, c.source.height, c.ctm, c.rect, c.canvas.height));
      const int fromReference = maxDifferenceFromReference(resized, reference, 3, kUntouched);
      cv::Mat resizedColour, warpedColour;
      cv::cvtColor(resized, resizedColour, cv::COLOR_RGBA2RGB);
      cv::cvtColor(warped, warpedColour, cv::COLOR_RGBA2RGB);
      const int fromWarp = maxChannelDifference(resizedColour, warpedColour);
      EXPECT_GE(fromReference, 0) << "resize drew outside the picture's pixel centres";
      EXPECT_LE(fromReference, 2);
      EXPECT_LE(fromWarp, 5);
    }
  }
}

// A picture wider than one warp accepts (32 767 pixels) is drawn in tiles;
// the same stays true with alpha, which takes the composited warp.
TEST(ResamplingDrawTest, PicturesPastTheWarpLimitDrawWithinToleranceOfTheReference) {
  struct Case {
    const char* name;
    Alpha alpha;
    cv::Size canvas;
    CGAffineTransform ctm;
    CGRect rect;
  };
  const Case cases[] = {
      {"stretched into a portrait matrix", Alpha::OpaquePremultiplied, {20, 40000},
       CGAffineTransformIdentity, CGRectMake(0, 0, 20, 40000)},
      {"scale 2", Alpha::OpaquePremultiplied, {20000, 10}, CGAffineTransformIdentity,
       CGRectMake(0, 0, 20000, 10)},
      {"scale 2, opaque", Alpha::None, {20000, 10}, CGAffineTransformIdentity,
       CGRectMake(0, 0, 20000, 10)},
      {"turned a little", Alpha::OpaquePremultiplied, {420, 120},
       CGAffineTransformRotate(CGAffineTransformTranslate(CGAffineTransformIdentity, 10, 10), 0.2),
       CGRectMake(0, 0, 400, 4)},
  };
  const cv::Mat source = sourcePixels(40000, 20, Content::Noise);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat drawn = draw(imageOf(source, c.alpha), c.canvas, c.ctm, c.rect);
    const ReferenceDrawing reference =
        bilinearReference(source, c.canvas, inverseMapping(40000, 20, c.ctm, c.rect, c.canvas.height));
    const int difference = maxDifferenceFromReference(drawn, reference, 3, kUntouched);
    EXPECT_GE(difference, 0) << "drew outside the picture's pixel centres";
    EXPECT_LE(difference, 5);
  }
}

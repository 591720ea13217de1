#include "imaging/UIImageOpenCV.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/CGContext.h"

namespace {

struct MatrixShape {
  int rows;
  int columns;
};

// Saturates, so that an absurd size (a tiny scale) cannot overflow the cast.
int wholePoints(CGFloat length) {
  return static_cast<int>(std::min(std::trunc(length), static_cast<CGFloat>(INT_MAX)));
}

MatrixShape shapeInPoints(const CGSize& size) {
  return {wholePoints(size.height), wholePoints(size.width)};
}

CGContextRef contextOver(cv::Mat& matrix, const CGColorSpaceRef& space, CGBitmapInfo info) {
  return CGBitmapContextCreate(matrix.data, static_cast<size_t>(matrix.cols),
                               static_cast<size_t>(matrix.rows), 8, matrix.step[0], space, info);
}

// A context of CVMat's layout over `matrix`, in `bitmap`'s own colour space
// or, where no context takes that space with the four-byte layout (gray,
// CMYK or indexed bitmaps), in device RGB, so that such a picture is still
// drawn converted.
CGContextRef rgbxContextOver(cv::Mat& matrix, const CGImageRef& bitmap) {
  const CGBitmapInfo info = kCGImageAlphaNoneSkipLast | kCGBitmapByteOrderDefault;
  if (CGContextRef context = contextOver(matrix, CGImageGetColorSpace(bitmap), info)) return context;
  return contextOver(matrix, CGColorSpaceCreateDeviceRGB(), info);
}

// Draws `bitmap` into `context` (which lies over `matrix`) so that every
// pixel of the matrix ends up defined: the matrix may be reused storage with
// any content, so it is cleared first unless the draw itself replaces every
// pixel (an opaque picture covering the matrix, copied or stretched). A null
// context draws nothing and leaves the matrix cleared.
void drawOverEveryPixel(cv::Mat& matrix, const CGContextRef& context, CGRect rect,
                        const CGImageRef& bitmap) {
  if (!CGContextDrawImageReplacesEveryPixel(context, rect, bitmap)) matrix.setTo(cv::Scalar::all(0));
  CGContextDrawImage(context, rect, bitmap);
}

}  // namespace

cv::Size CVMatSize(const UIImage& image) {
  const MatrixShape shape = shapeInPoints(image.size());
  return {shape.columns, shape.rows};
}

cv::Mat CVMat(const UIImage& image) {
  cv::Mat matrix;
  drawCVMat(image, matrix);
  return matrix;
}

void drawCVMat(const UIImage& image, cv::Mat& matrix) {
  const CGImageRef bitmap = image.CGImage();
  if (!bitmap) {  // a picture that does not decode is no picture at all
    matrix.release();
    return;
  }
  const CGSize size = image.size();
  const MatrixShape shape = shapeInPoints(size);
  matrix.create(shape.rows, shape.columns, CV_8UC4);
  if (matrix.empty()) return;
  const CGRect rect = CGRectMake(0, 0, size.width, size.height);
  drawOverEveryPixel(matrix, rgbxContextOver(matrix, bitmap), rect, bitmap);
}

bool drawCVMatRows(const UIImage& image, int firstRow, int lastRow, cv::Mat& band) {
  const CGImageRef bitmap = image.CGImage();
  if (!bitmap) return false;
  const CGSize size = image.size();
  const MatrixShape shape = shapeInPoints(size);
  band.create(lastRow - firstRow, shape.columns, CV_8UC4);
  if (band.empty()) return false;
  // The band shows the drawing's rows [firstRow, lastRow): the picture moves
  // down by the whole rows below the band (y grows upward).
  const CGRect rect = CGRectMake(0, lastRow - shape.rows, size.width, size.height);
  const CGContextRef context = rgbxContextOver(band, bitmap);
  if (!CGContextDrawImageDrawsOnlyVisibleRows(context, rect, bitmap)) return false;
  drawOverEveryPixel(band, context, rect, bitmap);
  return true;
}

cv::Mat CVMat3(const UIImage& image) {
  cv::Mat matrix = CVMat(image);
  if (matrix.rows == 0 || matrix.cols == 0) return matrix;
  cv::cvtColor(matrix, matrix, cv::COLOR_RGBA2RGB, 0);
  return matrix;
}

cv::Mat CVGrayscaleMat(const UIImage& image) {
  const CGSize size = image.size();
  const MatrixShape shape = shapeInPoints(size);
  cv::Mat matrix;
  const CGImageRef bitmap = image.CGImage();
  if (!bitmap) return matrix;
  matrix.create(shape.rows, shape.columns, CV_8UC1);
  if (matrix.empty()) return matrix;
  const CGContextRef context =
      contextOver(matrix, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone | kCGBitmapByteOrderDefault);
  drawOverEveryPixel(matrix, context, CGRectMake(0, 0, size.width, size.height), bitmap);
  return matrix;
}

UIImagePtr initWithCVMat(const cv::Mat& matrix) {
  if (matrix.dims > 2) return nullptr;  // no bitmap has more than two dimensions
  const size_t elementSize = matrix.dims > 0 ? matrix.step[matrix.dims - 1] : 0;
  const uint64_t elementCount = static_cast<uint64_t>(matrix.rows) * static_cast<uint64_t>(matrix.cols);
  const size_t byteCount = elementSize * elementCount;
  if (byteCount == 0) return nullptr;

  const CGColorSpaceRef space =
      elementSize == 1 ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
  const CGDataProviderRef provider =
      CGDataProviderCreateWithCFData(NSData::dataWithBytes(matrix.data, byteCount));
  const CGImageRef bitmap =
      CGImageCreate(static_cast<size_t>(matrix.cols), static_cast<size_t>(matrix.rows), 8,
                    8 * elementSize, matrix.step[0], space,
                    kCGImageAlphaNone | kCGBitmapByteOrderDefault, provider, nullptr, false,
                    kCGRenderingIntentDefault);
  return UIImage::initWithCGImage(bitmap, 1.0, UIImageOrientationUp);
}

UIImagePtr imageWithCVMat(const cv::Mat& matrix) { return initWithCVMat(matrix); }

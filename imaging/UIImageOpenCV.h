// The bridge between UIImage and OpenCV's dense pixel matrix.
//
// Drawing (CVMat, CVMat3, CVGrayscaleMat): the matrix has rows = the image's
// height in points and columns = its width in points, each truncated toward
// zero; it is freshly allocated (rows back to back) and returned to the
// caller, who owns it. The stored bitmap is drawn without its orientation,
// scaled to the size in points, into the rectangle of the untruncated size:
// a fractional edge falls outside the matrix and is cut off. Colour values
// stay in the image's own colour space.
//   CVMat           CV_8UC4: red, green, blue, and a byte that carries no colour
//   CVMat3          CV_8UC3: red, green, blue (CVMat's first three bytes)
//   CVGrayscaleMat  CV_8UC1: device gray
// An image under one point wide or high gives a matrix with no columns or no
// rows, returned without drawing or conversion; an image whose stored bitmap
// cannot be had (a body that does not decode) gives an empty matrix.
//
// Deterministic content: a matrix is zeroed before drawing unless the
// drawing replaces every pixel of it (CGContextDrawImageReplacesEveryPixel),
// so pixels under transparency always read the same, whatever a reused
// matrix held. Where no drawing context accepts the image's own
// colour space with the four-byte layout (gray, CMYK or indexed bitmaps),
// the picture is drawn converted to RGB instead, so that such a photo is
// still compared by its picture.
//
// From a matrix (imageWithCVMat / initWithCVMat): an upright, scale-1 image
// over a copy of the matrix's bytes: 1-byte elements give an 8-bit gray
// bitmap, others a device RGB bitmap of 8 x element size bits per pixel,
// without alpha. Null for a matrix without elements, or one the graphics
// layer cannot describe (more than two dimensions, rows not back to back,
// 4-byte elements).
//
// Thread-safe: the image is only read. OpenCV's allocation errors propagate.
#pragma once

#include <opencv2/core.hpp>

#include "platform/uikit/UIImage.h"

// The rows (height) and columns (width) that the drawing methods give
// `image`, worked out without drawing. Sizes beyond the largest int are
// taken as the largest int, whose allocation then fails.
cv::Size CVMatSize(const UIImage& image);

cv::Mat CVMat(const UIImage& image);
// CVMat's drawing into `matrix`, whose buffer is reused when it already has
// the size and type (Mat::create) and is otherwise replaced.
void drawCVMat(const UIImage& image, cv::Mat& matrix);
// Rows [firstRow, lastRow) of CVMat's drawing, byte for byte, into `band`
// (lastRow - firstRow rows of the drawing's columns, CV_8UC4; a view into
// larger storage is drawn in place), when drawing just those rows costs
// only them (CGContextDrawImageDrawsOnlyVisibleRows: an opaque picture
// stretched along the axes, say). False, drawing nothing, otherwise, and
// for an image whose stored bitmap cannot be had.
bool drawCVMatRows(const UIImage& image, int firstRow, int lastRow, cv::Mat& band);
cv::Mat CVMat3(const UIImage& image);
cv::Mat CVGrayscaleMat(const UIImage& image);

UIImagePtr initWithCVMat(const cv::Mat& matrix);
UIImagePtr imageWithCVMat(const cv::Mat& matrix);

// PixelMapping: where one drawing puts each pixel of its source, as an affine
// map from source pixel indices (column, row) to destination pixel indices,
// with pixel centres at whole indices on both sides.
//
// Internal to the graphics layer. A plain value: copy freely, read from any
// thread. `between` answers nullopt when the drawing's numbers are not finite
// (such a drawing draws nothing).
#pragma once

#include <cstddef>
#include <optional>
#include <opencv2/core.hpp>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGImage.h"

class PixelMapping {
 public:
  // The picture's outer edges (not its pixel centres) in destination index
  // space: the smallest and largest column and row that its four corners
  // reach.
  struct Edges {
    double left;
    double top;
    double right;
    double bottom;
  };

  static std::optional<PixelMapping> between(const CGImage& image, CGRect rect,
                                             const CGAffineTransform& ctm, size_t contextHeight);

  // In OpenCV's 2 x 3 form, forward (source to destination).
  const cv::Matx23d& matrix() const { return matrix_; }
  cv::Size sourceSize() const { return sourceSize_; }
  // Scale 1 with quarter turns, mirrors and whole offsets only. The matrix
  // then holds exact 0, ±1 and whole offsets.
  bool movesWholePixels() const { return movesWholePixels_; }
  const Edges& edges() const { return edges_; }

 private:
  PixelMapping(const cv::Matx23d& matrix, cv::Size sourceSize, bool movesWholePixels);

  cv::Matx23d matrix_;
  cv::Size sourceSize_;
  bool movesWholePixels_;
  Edges edges_;
};

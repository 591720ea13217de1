/*
 * Builds the forward map from source pixel indices to destination pixel indices. It composes the
 * rectangle's placement, the context's CTM and a flip to top-down rows, then shifts by half a
 * pixel on each side. between refuses maps with non-finite entries and snaps near-integer axis
 * permutations to exact values. The constructor records the picture's outer edges.
 */
#include "platform/graphics/PixelMapping.h"

#include <algorithm>
#include <cmath>

namespace {

// Example: a 100 by 100 image drawn into a rect of the same size at x = 10, y = 0, with an
// identity CTM and a context 100 high, gives a column offset of 0.5 + 10 - 0.5 = 10 and a row
// offset of 0, so source (0, 0) lands on destination (10, 0).
cv::Matx23d indexMappingFor(const CGImage& image, CGRect rect, const CGAffineTransform& ctm,
                            size_t contextHeight) {
  const double W = static_cast<double>(image.width());
  const double H = static_cast<double>(image.height());
  // Source (u, v), v down from the top row, to drawing coordinates.
  const CGAffineTransform toDrawing{rect.size.width / W, 0, 0, -rect.size.height / H,
                                    rect.origin.x, rect.origin.y + rect.size.height};
  // Device coordinates (y up) to (column, row from the top).
  const CGAffineTransform toRows{1, 0, 0, -1, 0, static_cast<double>(contextHeight)};
  const CGAffineTransform whole =
      CGAffineTransformConcat(CGAffineTransformConcat(toDrawing, ctm), toRows);
  // Pixel centres sit at index + 0.5 on both sides.
  return {whole.a, whole.c, whole.a * 0.5 + whole.c * 0.5 + whole.tx - 0.5,
          whole.b, whole.d, whole.b * 0.5 + whole.d * 0.5 + whole.ty - 0.5};
}

// Whole-pixel mappings (quarter turns, mirrors, whole offsets at scale 1)
// come out of double arithmetic a hair away from integers; snap them.
std::optional<cv::Matx23d> snappedToWholePixels(const cv::Matx23d& m) {
  cv::Matx23d snapped;
  for (int i = 0; i < 6; ++i) {
    const double rounded = std::round(m.val[i]);
    // Anything more than 1e-6 from an integer is a real scale or a fractional offset, so the draw
    // resamples.
    if (std::abs(m.val[i] - rounded) > 1e-6) return std::nullopt;
    snapped.val[i] = rounded;
  }
  const bool diagonal = snapped(0, 1) == 0 && snapped(1, 0) == 0 &&
                        std::abs(snapped(0, 0)) == 1 && std::abs(snapped(1, 1)) == 1;
  const bool crossed = snapped(0, 0) == 0 && snapped(1, 1) == 0 &&
                       std::abs(snapped(0, 1)) == 1 && std::abs(snapped(1, 0)) == 1;
  // Integer entries alone are not enough: a scale of 2 is integral but still resamples, so only a
  // signed permutation of the axes passes.
  if (!diagonal && !crossed) return std::nullopt;
  return snapped;
}

}  // namespace

std::optional<PixelMapping> PixelMapping::between(const CGImage& image, CGRect rect,
                                                  const CGAffineTransform& ctm,
                                                  size_t contextHeight) {
  const cv::Matx23d mapping = indexMappingFor(image, rect, ctm, contextHeight);
  for (double value : mapping.val) {
    // A zero-width or zero-height image divides by zero in indexMappingFor, so its draw is refused
    // here.
    if (!std::isfinite(value)) return std::nullopt;
  }
  const cv::Size source(static_cast<int>(image.width()), static_cast<int>(image.height()));
  if (const auto whole = snappedToWholePixels(mapping)) return PixelMapping(*whole, source, true);
  return PixelMapping(mapping, source, false);
}

PixelMapping::PixelMapping(const cv::Matx23d& matrix, cv::Size sourceSize, bool movesWholePixels)
    : matrix_(matrix), sourceSize_(sourceSize), movesWholePixels_(movesWholePixels) {
  // The edges start inverted so that the first corner sets all four; the corners lie half a pixel
  // outside the outermost pixel centres.
  edges_ = {1e300, 1e300, -1e300, -1e300};
  const double W = sourceSize.width, H = sourceSize.height;
  for (const cv::Point2d corner : {cv::Point2d(-0.5, -0.5), cv::Point2d(W - 0.5, -0.5),
                                   cv::Point2d(-0.5, H - 0.5), cv::Point2d(W - 0.5, H - 0.5)}) {
    const double x = matrix(0, 0) * corner.x + matrix(0, 1) * corner.y + matrix(0, 2);
    const double y = matrix(1, 0) * corner.x + matrix(1, 1) * corner.y + matrix(1, 2);
    edges_.left = std::min(edges_.left, x), edges_.right = std::max(edges_.right, x);
    edges_.top = std::min(edges_.top, y), edges_.bottom = std::max(edges_.bottom, y);
  }
}

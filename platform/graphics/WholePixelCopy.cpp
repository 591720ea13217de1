#include "platform/graphics/WholePixelCopy.h"

#include <cmath>

namespace {

// Moves whole pixels as `m` says: the moved pixels, whose top left lands
// where the mapping's edges begin.
cv::Mat moveWholePixels(const cv::Mat& source, const cv::Matx23d& m) {
  // `source` may wrap an image's immutable bytes: every step writes into a
  // new matrix, never in place.
  const bool crossed = m(0, 0) == 0;
  cv::Mat turned = source;
  if (crossed) cv::transpose(source, turned);
  // After a transpose, the destination column follows the source row.
  const double columnSign = crossed ? m(0, 1) : m(0, 0);
  const double rowSign = crossed ? m(1, 0) : m(1, 1);
  cv::Mat moved;
  if (columnSign < 0 && rowSign < 0) {
    cv::flip(turned, moved, -1);
  } else if (columnSign < 0) {
    cv::flip(turned, moved, 1);
  } else if (rowSign < 0) {
    cv::flip(turned, moved, 0);
  } else {
    moved = turned;
  }
  return moved;
}

}  // namespace

void WholePixelCopy::draw(const CGImage& image, const PixelMapping& mapping,
                          ContextPixels& target) {
  const cv::Rect bounds = target.bounds();
  const PixelMapping::Edges& edges = mapping.edges();
  // Whole-pixel edges lie half a pixel outside the outermost centres.
  if (edges.right <= 0 || edges.bottom <= 0 || edges.left >= bounds.width ||
      edges.top >= bounds.height) {
    return;
  }
  const cv::Point topLeft(static_cast<int>(edges.left + 0.5), static_cast<int>(edges.top + 0.5));
  const cv::Matx23d& whole = mapping.matrix();

  const PixelLayout& source = image.layout();
  if (!source.hasAlpha() && source.model == target.layout().model) {
    const cv::Mat moved = moveWholePixels(ColourPlanes::rawPixels(image), whole);
    const cv::Rect region = cv::Rect(topLeft, moved.size()) & bounds;
    if (region.empty()) return;
    target.copyOpaque(moved(region - topLeft), source, region);
    return;
  }
  ColourPlanes planes = ColourPlanes::of(image, target.layout().model);
  planes.colour = moveWholePixels(planes.colour, whole);
  if (!planes.alpha.empty()) planes.alpha = moveWholePixels(planes.alpha, whole);
  const cv::Rect region = cv::Rect(topLeft, planes.colour.size()) & bounds;
  if (region.empty()) return;
  const cv::Rect inSource = region - topLeft;
  target.composite({planes.colour(inSource), planes.alpha.empty() ? cv::Mat() : planes.alpha(inSource)},
                   region);
}

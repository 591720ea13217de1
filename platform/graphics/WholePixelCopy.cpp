#include "platform/graphics/WholePixelCopy.h"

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

// Where the moved picture's top left pixel goes, and the pixels within the
// bounds that it covers (empty when it misses them).
struct Landing {
  cv::Point topLeft;
  cv::Rect region;
};

Landing landing(const PixelMapping& mapping, cv::Rect bounds) {
  const PixelMapping::Edges& edges = mapping.edges();
  // Whole-pixel edges lie half a pixel outside the outermost centres. A
  // picture that misses the bounds is answered here, before a far offset
  // could reach the int conversion.
  if (edges.right <= 0 || edges.bottom <= 0 || edges.left >= bounds.width ||
      edges.top >= bounds.height) {
    return {};
  }
  const cv::Point topLeft(static_cast<int>(edges.left + 0.5), static_cast<int>(edges.top + 0.5));
  const cv::Size source = mapping.sourceSize();
  const bool crossed = mapping.matrix()(0, 0) == 0;  // as moveWholePixels reads it
  const cv::Size moved = crossed ? cv::Size(source.height, source.width) : source;
  return {topLeft, cv::Rect(topLeft, moved) & bounds};
}

}  // namespace

void WholePixelCopy::draw(const CGImage& image, const PixelMapping& mapping,
                          ContextPixels& target) {
  const Landing landed = landing(mapping, target.bounds());
  const cv::Rect& region = landed.region;
  if (region.empty()) return;
  const cv::Rect inSource = region - landed.topLeft;
  const cv::Matx23d& whole = mapping.matrix();

  const PixelLayout& source = image.layout();
  if (!source.hasAlpha() && source.model == target.layout().model) {
    const cv::Mat moved = moveWholePixels(ColourPlanes::rawPixels(image), whole);
    target.copyOpaque(moved(inSource), source, region);
    return;
  }
  ColourPlanes planes = ColourPlanes::of(image, target.layout().model);
  planes.colour = moveWholePixels(planes.colour, whole);
  if (!planes.alpha.empty()) planes.alpha = moveWholePixels(planes.alpha, whole);
  target.composite({planes.colour(inSource), planes.alpha.empty() ? cv::Mat() : planes.alpha(inSource)},
                   region);
}

cv::Rect WholePixelCopy::replacedRegion(const CGImage& image, const PixelMapping& mapping,
                                        cv::Rect bounds) {
  // Without alpha, both the straight copy and the composite (every source
  // alpha 255) replace each pixel they reach.
  if (image.layout().hasAlpha()) return {};
  return landing(mapping, bounds).region;
}

#include "platform/graphics/ResamplingDraw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/AxisAlignedResize.h"

namespace {

// cv::warpAffine (through cv::remap) asserts that both source sides are
// below SHRT_MAX.
constexpr int kWarpSourceLimit = SHRT_MAX;
// A tiled warp keeps each tile's source region well below the limit, so
// that tiles stay small enough to be cheap to set up.
constexpr int kTileSourceSide = 8192;
// Bilinear reads the pixel at and after each position, and OpenCV's
// fixed-point positions may land a fraction past the exact one.
constexpr int kFilterMargin = 2;

// Warps `source` (colour and alpha, alpha filled in when empty) by the
// forward mapping `local` into `region` of the destination, and composites.
void warpAndComposite(const ColourPlanes& source, const cv::Matx23d& local, cv::Rect region,
                      ContextPixels& target) {
  ColourPlanes planes = source;
  if (planes.alpha.empty()) planes.alpha = cv::Mat(planes.colour.size(), CV_8UC1, cv::Scalar(255));
  ColourPlanes warped;
  // Edges replicate so that interpolation near the picture's border does not
  // fade toward black; coverage decides separately which pixels are drawn.
  cv::warpAffine(planes.colour, warped.colour, local, region.size(), cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  cv::warpAffine(planes.alpha, warped.alpha, local, region.size(), cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  cv::Mat coverage;
  cv::warpAffine(cv::Mat(planes.colour.size(), CV_8UC1, cv::Scalar(255)), coverage, local,
                 region.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::bitwise_and(warped.alpha, coverage, warped.alpha);
  target.composite(warped, region);
}

// An index for a rectangle's corner, clamped to just outside [0, limit]
// before conversion so that no value overflows the int; any value clamped
// leaves the same intersection with the rectangle [0, limit).
int clampTo(double value, int limit) { return static_cast<int>(std::clamp(value, -1.0, limit + 1.0)); }

// The forward mapping from the pixels of `from` (a part of the source) to
// those of `to` (a part of the destination).
cv::Matx23d localMapping(const cv::Matx23d& m, cv::Point from, cv::Point to) {
  cv::Matx23d local = m;
  local(0, 2) += m(0, 0) * from.x + m(0, 1) * from.y - to.x;
  local(1, 2) += m(1, 0) * from.x + m(1, 1) * from.y - to.y;
  return local;
}

class TiledWarp {
 public:
  TiledWarp(const ColourPlanes& planes, const cv::Matx23d& mapping, ContextPixels& target)
      : planes_(planes), mapping_(mapping), target_(target) {
    cv::invertAffineTransform(mapping, inverse_);
  }

  void draw(cv::Rect tile) {
    const cv::Rect reads = sourceRead(tile);
    // A tile whose every centre maps outside the source is not covered.
    if (reads.empty()) return;
    if (reads.width > kTileSourceSide || reads.height > kTileSourceSide) {
      // Halve along the destination side that spans most of the source's
      // oversized side; a single pixel reads only a few.
      const bool columnsTooMany = reads.width > kTileSourceSide;
      const double acrossSpan = tile.width * std::abs(inverse_(columnsTooMany ? 0 : 1, 0));
      const double downSpan = tile.height * std::abs(inverse_(columnsTooMany ? 0 : 1, 1));
      const bool wide = tile.height < 2 || (tile.width >= 2 && acrossSpan >= downSpan);
      const int half = (wide ? tile.width : tile.height) / 2;
      const cv::Rect first = wide ? cv::Rect(tile.x, tile.y, half, tile.height)
                                  : cv::Rect(tile.x, tile.y, tile.width, half);
      const cv::Rect second = wide ? cv::Rect(tile.x + half, tile.y, tile.width - half, tile.height)
                                   : cv::Rect(tile.x, tile.y + half, tile.width, tile.height - half);
      draw(first);
      draw(second);
      return;
    }
    const ColourPlanes part{planes_.colour(reads),
                            planes_.alpha.empty() ? cv::Mat() : planes_.alpha(reads)};
    warpAndComposite(part, localMapping(mapping_, reads.tl(), tile.tl()), tile, target_);
  }

 private:
  // The source pixels the tile's centres read, with the filter's margin,
  // clipped to the source. Every centre that maps into the source maps into
  // this region, so coverage within it is coverage within the whole source.
  cv::Rect sourceRead(cv::Rect tile) const {
    double minU = 1e300, minV = 1e300, maxU = -1e300, maxV = -1e300;
    for (const cv::Point2d corner :
         {cv::Point2d(tile.x, tile.y), cv::Point2d(tile.x + tile.width - 1, tile.y),
          cv::Point2d(tile.x, tile.y + tile.height - 1),
          cv::Point2d(tile.x + tile.width - 1, tile.y + tile.height - 1)}) {
      const double u = inverse_(0, 0) * corner.x + inverse_(0, 1) * corner.y + inverse_(0, 2);
      const double v = inverse_(1, 0) * corner.x + inverse_(1, 1) * corner.y + inverse_(1, 2);
      minU = std::min(minU, u), maxU = std::max(maxU, u);
      minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
    const cv::Size source = planes_.colour.size();
    const cv::Rect reads(cv::Point(clampTo(std::floor(minU) - kFilterMargin, source.width),
                                   clampTo(std::floor(minV) - kFilterMargin, source.height)),
                         cv::Point(clampTo(std::ceil(maxU) + kFilterMargin + 1, source.width),
                                   clampTo(std::ceil(maxV) + kFilterMargin + 1, source.height)));
    return reads & cv::Rect(cv::Point(0, 0), source);
  }

  const ColourPlanes& planes_;
  const cv::Matx23d& mapping_;
  ContextPixels& target_;
  cv::Matx23d inverse_;
};

// The resize that draws `image`, when it is opaque and its mapping keeps
// the axes; nullopt where the draw takes the composited warp.
std::optional<AxisAlignedResize> resizeFor(const CGImage& image, const PixelMapping& mapping) {
  if (image.layout().hasAlpha()) return std::nullopt;
  return AxisAlignedResize::plan(mapping);
}

}  // namespace

void ResamplingDraw::draw(const CGImage& image, const PixelMapping& mapping,
                          ContextPixels& target) {
  if (const auto resize = resizeFor(image, mapping)) {
    resize->draw(image, target);
    return;
  }
  // Only the destination pixels the picture can reach are warped.
  const cv::Rect bounds = target.bounds();
  const PixelMapping::Edges& edges = mapping.edges();
  const cv::Rect reach(cv::Point(clampTo(std::floor(edges.left), bounds.width),
                                 clampTo(std::floor(edges.top), bounds.height)),
                       cv::Point(clampTo(std::ceil(edges.right) + 1, bounds.width),
                                 clampTo(std::ceil(edges.bottom) + 1, bounds.height)));
  const cv::Rect region = reach & bounds;
  if (region.empty()) return;

  const ColourPlanes planes = ColourPlanes::of(image, target.layout().model);
  const cv::Size source = mapping.sourceSize();
  if (source.width < kWarpSourceLimit && source.height < kWarpSourceLimit) {
    warpAndComposite(planes, localMapping(mapping.matrix(), {0, 0}, region.tl()), region, target);
    return;
  }
  const double determinant = mapping.matrix()(0, 0) * mapping.matrix()(1, 1) -
                             mapping.matrix()(0, 1) * mapping.matrix()(1, 0);
  // A picture squeezed to no area covers no pixel centre.
  if (!(std::abs(determinant) > 1e-12)) return;
  TiledWarp(planes, mapping.matrix(), target).draw(region);
}

cv::Rect ResamplingDraw::replacedRegion(const CGImage& image, const PixelMapping& mapping,
                                        cv::Rect bounds) {
  const auto resize = resizeFor(image, mapping);
  return resize ? resize->replacedRegion(bounds) : cv::Rect();
}

bool ResamplingDraw::drawsOnlyVisibleRows(const CGImage& image, const PixelMapping& mapping,
                                          const ContextPixels& target) {
  const auto resize = resizeFor(image, mapping);
  return resize && resize->drawsOnlyVisibleRows(image, target);
}

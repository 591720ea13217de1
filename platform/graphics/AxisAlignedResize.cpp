#include "platform/graphics/AxisAlignedResize.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/RowBandResize.h"

namespace {

constexpr double kWholeTolerance = 1e-6;

bool nearlyWhole(double value) { return std::abs(value - std::round(value)) <= kWholeTolerance; }

// Number of whole indices i >= first with i < end (centres before the far edge).
int centresBefore(double end, int first) {
  return std::max(0, static_cast<int>(std::ceil(end - kWholeTolerance)) - first);
}

}  // namespace

std::optional<AxisAlignedResize> AxisAlignedResize::plan(const PixelMapping& mapping) {
  const cv::Matx23d& m = mapping.matrix();
  const cv::Size source = mapping.sourceSize();
  const double longest = std::max(source.width, source.height);
  // An entry whose effect across the whole picture stays under a millionth
  // of a pixel counts as zero (rotations by quarter turns leave ~1e-17).
  const auto negligible = [&](double entry) { return std::abs(entry) * longest < kWholeTolerance; };
  AxisAlignedResize plan;
  if (negligible(m(0, 1)) && negligible(m(1, 0))) {
    plan.crossed_ = false;
    plan.columns_.scale = m(0, 0), plan.rows_.scale = m(1, 1);
  } else if (negligible(m(0, 0)) && negligible(m(1, 1))) {
    plan.crossed_ = true;
    plan.columns_.scale = m(1, 0), plan.rows_.scale = m(0, 1);
  } else {
    return std::nullopt;
  }
  const PixelMapping::Edges& edges = mapping.edges();
  if (!nearlyWhole(edges.left + 0.5) || !nearlyWhole(edges.top + 0.5)) return std::nullopt;
  for (auto [axis, length] : {std::pair{&plan.columns_, source.width}, std::pair{&plan.rows_, source.height}}) {
    const double drawnLength = std::abs(axis->scale) * length;
    axis->reversed = axis->scale < 0;
    // A reversed axis is read back from the resized far end, which lines up
    // with the picture's edge only when the drawn length is whole.
    if (axis->reversed && !nearlyWhole(drawnLength)) return std::nullopt;
    axis->scale = std::abs(axis->scale);
    // What cv::resize makes from a scale factor: the rounded product.
    axis->resizedLength = cv::saturate_cast<int>(length * axis->scale);
    if (axis->resizedLength < 1 || !(drawnLength < 1e9)) return std::nullopt;
  }
  const int left = static_cast<int>(std::round(edges.left + 0.5));
  const int top = static_cast<int>(std::round(edges.top + 0.5));
  const Axis& across = plan.crossed_ ? plan.rows_ : plan.columns_;
  const Axis& down = plan.crossed_ ? plan.columns_ : plan.rows_;
  plan.drawn_ = cv::Rect(left, top, std::min(centresBefore(edges.right, left), across.resizedLength),
                         std::min(centresBefore(edges.bottom, top), down.resizedLength));
  if (plan.drawn_.empty()) return std::nullopt;
  return plan;
}

bool AxisAlignedResize::resizesStraightIntoTheContext() const {
  return !crossed_ && !columns_.reversed && !rows_.reversed && drawn_.width == columns_.resizedLength &&
         drawn_.height == rows_.resizedLength;
}

bool AxisAlignedResize::drawsOnlyVisibleRows(const CGImage& image, const ContextPixels& target) const {
  const cv::Rect visible = replacedRegion(target.bounds());
  if (visible.empty() || visible == drawn_) return true;
  const PixelLayout& layout = image.layout();
  if (layout.model != target.layout().model || !target.copiesByteForByte(layout) ||
      !resizesStraightIntoTheContext() || visible.x != drawn_.x || visible.width != drawn_.width) {
    return false;
  }
  const cv::Size sourceSize(static_cast<int>(image.width()), static_cast<int>(image.height()));
  const int type = CV_8UC(static_cast<int>(layout.bytesPerPixel()));
  return RowBandResize::canResizeRows(sourceSize, type, drawn_.size(), visible.y - drawn_.y,
                                      visible.br().y - drawn_.y);
}

void AxisAlignedResize::draw(const CGImage& image, ContextPixels& target) const {
  const cv::Rect visible = replacedRegion(target.bounds());
  if (visible.empty()) return;
  const PixelLayout& targetLayout = target.layout();
  const PixelLayout& imageLayout = image.layout();
  // An image laid out as the context is resized byte for byte, its extra
  // byte with it; any other is first brought into the context's model.
  const bool sameBytes = imageLayout.model == targetLayout.model && target.copiesByteForByte(imageLayout);
  cv::Mat source;
  PixelLayout sourceLayout;
  if (sameBytes) {
    source = ColourPlanes::rawPixels(image);
    sourceLayout = imageLayout;
  } else {
    source = ColourPlanes::of(image, targetLayout.model).colour;
    sourceLayout.model = targetLayout.model;
    sourceLayout.colourComponents = static_cast<size_t>(source.channels());
  }

  if (sameBytes && resizesStraightIntoTheContext()) {
    // The common photo: resized straight into the context, no copy between.
    if (visible == drawn_) {
      cv::Mat destination = target.region(drawn_);
      cv::resize(source, destination, drawn_.size(), 0, 0, cv::INTER_LINEAR);
      return;
    }
    // A band of its rows: only those rows, where they come out as the whole
    // resize's would.
    if (visible.x == drawn_.x && visible.width == drawn_.width) {
      cv::Mat destination = target.region(visible);
      if (RowBandResize::resizeRows(source, drawn_.size(), visible.y - drawn_.y, visible.br().y - drawn_.y,
                                    destination)) {
        return;
      }
    }
  }
  cv::Mat resized;
  cv::resize(source, resized, cv::Size(), columns_.scale, rows_.scale, cv::INTER_LINEAR);
  if (columns_.reversed || rows_.reversed) {
    const int code = columns_.reversed && rows_.reversed ? -1 : (columns_.reversed ? 1 : 0);
    cv::Mat flipped;
    cv::flip(resized, flipped, code);
    resized = flipped;
  }
  if (crossed_) {
    cv::Mat turned;
    cv::transpose(resized, turned);
    resized = turned;
  }
  target.copyOpaque(resized(visible - drawn_.tl()), sourceLayout, visible);
}

#include "platform/graphics/ImageCompositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

namespace {

// Mapping from source pixel indices (column, row) to destination pixel
// indices, in OpenCV's 2 x 3 form.
using IndexMapping = cv::Matx23d;

IndexMapping indexMappingFor(const CGImage& image, CGRect rect, const CGAffineTransform& ctm,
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
std::optional<IndexMapping> snappedToWholePixels(const IndexMapping& m) {
  IndexMapping snapped;
  for (int i = 0; i < 6; ++i) {
    const double rounded = std::round(m.val[i]);
    if (std::abs(m.val[i] - rounded) > 1e-6) return std::nullopt;
    snapped.val[i] = rounded;
  }
  const bool diagonal = snapped(0, 1) == 0 && snapped(1, 0) == 0 &&
                        std::abs(snapped(0, 0)) == 1 && std::abs(snapped(1, 1)) == 1;
  const bool crossed = snapped(0, 0) == 0 && snapped(1, 1) == 0 &&
                       std::abs(snapped(0, 1)) == 1 && std::abs(snapped(1, 0)) == 1;
  if (!diagonal && !crossed) return std::nullopt;
  return snapped;
}

// Moves whole pixels as `m` says; returns the moved pixels and where their
// top left lands in the destination.
cv::Mat moveWholePixels(const cv::Mat& source, const IndexMapping& m, cv::Point& topLeft) {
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
  double minColumn = 1e300, minRow = 1e300;
  for (const cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(source.cols - 1, 0),
                                   cv::Point2d(0, source.rows - 1),
                                   cv::Point2d(source.cols - 1, source.rows - 1)}) {
    minColumn = std::min(minColumn, m(0, 0) * corner.x + m(0, 1) * corner.y + m(0, 2));
    minRow = std::min(minRow, m(1, 0) * corner.x + m(1, 1) * corner.y + m(1, 2));
  }
  topLeft = {static_cast<int>(minColumn), static_cast<int>(minRow)};
  return moved;
}

cv::Mat rawPixels(const CGImage& image) {
  return cv::Mat(static_cast<int>(image.height()), static_cast<int>(image.width()),
                 CV_8UC(static_cast<int>(image.layout().bytesPerPixel())),
                 const_cast<uint8_t*>(image.bytes()), image.bytesPerRow());
}

cv::Mat lookUpIndexed(const cv::Mat& indices, const CGColorSpace& space) {
  const size_t components = space.baseSpace()->numberOfComponents();
  const auto& table = space.colorTable();
  const size_t entries = table.size() / components;
  cv::Mat colour(indices.size(), CV_8UC(static_cast<int>(components)));
  for (int row = 0; row < indices.rows; ++row) {
    const uint8_t* in = indices.ptr<uint8_t>(row);
    uint8_t* out = colour.ptr<uint8_t>(row);
    for (int col = 0; col < indices.cols; ++col) {
      // Indices past the table's end take its last entry.
      const size_t entry = std::min<size_t>(in[col], entries - 1);
      std::memcpy(out + col * components, table.data() + entry * components, components);
    }
  }
  return colour;
}

cv::Mat cmykToRgb(const cv::Mat& cmyk) {
  cv::Mat rgb(cmyk.size(), CV_8UC3);
  for (int row = 0; row < cmyk.rows; ++row) {
    const uint8_t* in = cmyk.ptr<uint8_t>(row);
    uint8_t* out = rgb.ptr<uint8_t>(row);
    for (int col = 0; col < cmyk.cols; ++col, in += 4, out += 3) {
      const int white = 255 - in[3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(((255 - in[c]) * white + 127) / 255);
    }
  }
  return rgb;
}

cv::Mat rgbToCmyk(const cv::Mat& rgb) {
  cv::Mat cmyk(rgb.size(), CV_8UC4);
  for (int row = 0; row < rgb.rows; ++row) {
    const uint8_t* in = rgb.ptr<uint8_t>(row);
    uint8_t* out = cmyk.ptr<uint8_t>(row);
    for (int col = 0; col < rgb.cols; ++col, in += 3, out += 4) {
      const int k = 255 - std::max({in[0], in[1], in[2]});
      for (int c = 0; c < 3; ++c) {
        out[c] = k == 255 ? 0 : static_cast<uint8_t>((255 - in[c] - k) * 255 / (255 - k));
      }
      out[3] = static_cast<uint8_t>(k);
    }
  }
  return cmyk;
}

cv::Mat convertModel(cv::Mat colour, CGColorSpaceModel from, CGColorSpaceModel to) {
  if (from == to) return colour;
  if (from == kCGColorSpaceModelMonochrome) {
    cv::cvtColor(colour, colour, cv::COLOR_GRAY2RGB);
  } else if (from == kCGColorSpaceModelCMYK) {
    colour = cmykToRgb(colour);
  }
  // colour is RGB now.
  if (to == kCGColorSpaceModelMonochrome) {
    cv::cvtColor(colour, colour, cv::COLOR_RGB2GRAY);
  } else if (to == kCGColorSpaceModelCMYK) {
    colour = rgbToCmyk(colour);
  }
  return colour;
}

void premultiply(cv::Mat& colour, const cv::Mat& alpha) {
  const int channels = colour.channels();
  for (int row = 0; row < colour.rows; ++row) {
    uint8_t* c = colour.ptr<uint8_t>(row);
    const uint8_t* a = alpha.ptr<uint8_t>(row);
    for (int col = 0; col < colour.cols; ++col) {
      for (int k = 0; k < channels; ++k, ++c) *c = static_cast<uint8_t>((*c * a[col] + 127) / 255);
    }
  }
}

}  // namespace

cv::Mat ImageCompositor::destinationPixels(cv::Rect region) {
  cv::Mat whole(static_cast<int>(context_.height()), static_cast<int>(context_.width()),
                CV_8UC(static_cast<int>(context_.layout().bytesPerPixel())), context_.data(),
                context_.bytesPerRow());
  return whole(region);
}

ImageCompositor::Planes ImageCompositor::planesOf(const CGImage& image) const {
  const PixelLayout& layout = image.layout();
  const cv::Mat raw = rawPixels(image);
  Planes planes;
  if (layout.extra == PixelLayout::Extra::None) {
    planes.colour = raw;
  } else {
    planes.colour.create(raw.size(), CV_8UC(static_cast<int>(layout.colourComponents)));
    std::vector<int> fromTo;
    for (size_t c = 0; c < layout.colourComponents; ++c) {
      fromTo.push_back(static_cast<int>(layout.colourOffset() + c));
      fromTo.push_back(static_cast<int>(c));
    }
    cv::mixChannels(&raw, 1, &planes.colour, 1, fromTo.data(), layout.colourComponents);
  }
  if (layout.hasAlpha()) {
    cv::extractChannel(raw, planes.alpha, static_cast<int>(layout.extraOffset()));
    if (!layout.premultiplied) premultiply(planes.colour, planes.alpha);
  }
  CGColorSpaceModel model = layout.model;
  if (model == kCGColorSpaceModelIndexed) {
    planes.colour = lookUpIndexed(planes.colour, *image.colorSpace());
    model = image.colorSpace()->baseSpace()->model();
  }
  planes.colour = convertModel(planes.colour, model, context_.layout().model);
  return planes;
}

void ImageCompositor::draw(const CGImage& image, CGRect rect) {
  if (!(rect.size.width > 0) || !(rect.size.height > 0)) return;
  const IndexMapping mapping = indexMappingFor(image, rect, context_.ctm(), context_.height());
  for (double value : mapping.val) {
    if (!std::isfinite(value)) return;
  }
  const cv::Rect bounds(0, 0, static_cast<int>(context_.width()), static_cast<int>(context_.height()));

  if (const auto whole = snappedToWholePixels(mapping)) {
    const PixelLayout& source = image.layout();
    const bool plainCopy = !source.hasAlpha() && source.model == context_.layout().model;
    cv::Point topLeft;
    if (plainCopy) {
      const cv::Mat moved = moveWholePixels(rawPixels(image), *whole, topLeft);
      const cv::Rect region = cv::Rect(topLeft, moved.size()) & bounds;
      if (region.empty()) return;
      copyOpaque(moved(region - topLeft), source, region);
      return;
    }
    Planes planes = planesOf(image);
    planes.colour = moveWholePixels(planes.colour, *whole, topLeft);
    if (!planes.alpha.empty()) planes.alpha = moveWholePixels(planes.alpha, *whole, topLeft);
    const cv::Rect region = cv::Rect(topLeft, planes.colour.size()) & bounds;
    if (region.empty()) return;
    const cv::Rect inSource = region - topLeft;
    composite({planes.colour(inSource), planes.alpha.empty() ? cv::Mat() : planes.alpha(inSource)},
              region);
    return;
  }

  // Resample: only the destination pixels the picture can reach are warped.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  const double W = static_cast<double>(image.width()), H = static_cast<double>(image.height());
  for (const cv::Point2d corner : {cv::Point2d(-0.5, -0.5), cv::Point2d(W - 0.5, -0.5),
                                   cv::Point2d(-0.5, H - 0.5), cv::Point2d(W - 0.5, H - 0.5)}) {
    const double x = mapping(0, 0) * corner.x + mapping(0, 1) * corner.y + mapping(0, 2);
    const double y = mapping(1, 0) * corner.x + mapping(1, 1) * corner.y + mapping(1, 2);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const cv::Rect reach(cv::Point(static_cast<int>(std::max(std::floor(minX), -1.0)),
                                 static_cast<int>(std::max(std::floor(minY), -1.0))),
                       cv::Point(static_cast<int>(std::min(std::ceil(maxX) + 1, bounds.width + 1.0)),
                                 static_cast<int>(std::min(std::ceil(maxY) + 1, bounds.height + 1.0))));
  const cv::Rect region = reach & bounds;
  if (region.empty()) return;
  cv::Matx23d local = mapping;
  local(0, 2) -= region.x;
  local(1, 2) -= region.y;

  Planes planes = planesOf(image);
  if (planes.alpha.empty()) planes.alpha = cv::Mat(planes.colour.size(), CV_8UC1, cv::Scalar(255));
  Planes warped;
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
  composite(warped, region);
}

void ImageCompositor::copyOpaque(const cv::Mat& source, const PixelLayout& sourceLayout,
                                 cv::Rect region) {
  cv::Mat destination = destinationPixels(region);
  const PixelLayout& target = context_.layout();
  if (sourceLayout.bytesPerPixel() == target.bytesPerPixel() &&
      sourceLayout.colourOffset() == target.colourOffset() && !target.hasAlpha()) {
    source.copyTo(destination);  // same bytes, same places: a straight copy
    return;
  }
  std::vector<int> fromTo;
  for (size_t c = 0; c < target.colourComponents; ++c) {
    fromTo.push_back(static_cast<int>(sourceLayout.colourOffset() + c));
    fromTo.push_back(static_cast<int>(target.colourOffset() + c));
  }
  cv::mixChannels(&source, 1, &destination, 1, fromTo.data(), fromTo.size() / 2);
  if (target.extra != PixelLayout::Extra::None) {
    cv::Mat opaque(region.size(), CV_8UC1, cv::Scalar(255));
    const int toExtra[] = {0, static_cast<int>(target.extraOffset())};
    cv::mixChannels(&opaque, 1, &destination, 1, toExtra, 1);
  }
}

void ImageCompositor::composite(const Planes& source, cv::Rect region) {
  cv::Mat destination = destinationPixels(region);
  const PixelLayout& target = context_.layout();
  const size_t components = target.colourComponents;
  const size_t pixelBytes = target.bytesPerPixel();
  const size_t colourAt = target.colourOffset();
  const bool hasExtra = target.extra != PixelLayout::Extra::None;
  const size_t extraAt = target.extraOffset();
  for (int row = 0; row < region.height; ++row) {
    const uint8_t* colour = source.colour.ptr<uint8_t>(row);
    const uint8_t* alpha = source.alpha.empty() ? nullptr : source.alpha.ptr<uint8_t>(row);
    uint8_t* out = destination.ptr<uint8_t>(row);
    for (int col = 0; col < region.width; ++col, colour += components, out += pixelBytes) {
      const int a = alpha ? alpha[col] : 255;
      if (a == 0) continue;
      const int keep = 255 - a;
      for (size_t c = 0; c < components; ++c) {
        out[colourAt + c] =
            static_cast<uint8_t>(std::min(255, colour[c] + (out[colourAt + c] * keep + 127) / 255));
      }
      if (hasExtra) {
        out[extraAt] = target.hasAlpha()
                           ? static_cast<uint8_t>(a + (out[extraAt] * keep + 127) / 255)
                           : uint8_t{255};
      }
    }
  }
}

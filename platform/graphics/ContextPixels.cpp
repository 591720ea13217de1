/*
 * Writes drawn pixels into a bitmap context's own buffer. region gives a matrix view of that
 * buffer, copyOpaque replaces pixels with an opaque source, and composite blends premultiplied
 * planes over them. Both writers read the source row by row over the region's size, so the source
 * must be at least that large and the region must lie inside bounds.
 */
#include "platform/graphics/ContextPixels.h"

#include <algorithm>
#include <vector>

cv::Rect ContextPixels::bounds() const {
  return {0, 0, static_cast<int>(context_.width()), static_cast<int>(context_.height())};
}

cv::Mat ContextPixels::region(cv::Rect region) {
  // The view's step is the context's bytesPerRow, so writes through it land directly in the
  // context's pixels and leave row padding untouched.
  cv::Mat whole(static_cast<int>(context_.height()), static_cast<int>(context_.width()),
                CV_8UC(static_cast<int>(context_.layout().bytesPerPixel())), context_.data(),
                context_.bytesPerRow());
  return whole(region);
}

bool ContextPixels::copiesByteForByte(const PixelLayout& sourceLayout) const {
  const PixelLayout& target = context_.layout();
  // A context with alpha is excluded because a straight copy would carry the source's extra byte
  // into it instead of 255.
  return sourceLayout.bytesPerPixel() == target.bytesPerPixel() &&
         sourceLayout.colourOffset() == target.colourOffset() && !target.hasAlpha();
}

void ContextPixels::copyOpaque(const cv::Mat& source, const PixelLayout& sourceLayout,
                               cv::Rect region) {
  cv::Mat destination = this->region(region);
  if (copiesByteForByte(sourceLayout)) {
    source.copyTo(destination);  // same bytes, same places: a straight copy
    return;
  }
  const PixelLayout& target = context_.layout();
  std::vector<int> fromTo;
  for (size_t c = 0; c < target.colourComponents; ++c) {
    fromTo.push_back(static_cast<int>(sourceLayout.colourOffset() + c));
    fromTo.push_back(static_cast<int>(target.colourOffset() + c));
  }
  cv::mixChannels(&source, 1, &destination, 1, fromTo.data(), fromTo.size() / 2);
  // A skipped or alpha byte in the context is set to 255 from a one-channel plane, so pixels
  // copied this way always end up fully opaque.
  if (target.extra != PixelLayout::Extra::None) {
    cv::Mat opaque(region.size(), CV_8UC1, cv::Scalar(255));
    const int toExtra[] = {0, static_cast<int>(target.extraOffset())};
    cv::mixChannels(&opaque, 1, &destination, 1, toExtra, 1);
  }
}

void ContextPixels::composite(const ColourPlanes& source, cv::Rect region) {
  cv::Mat destination = this->region(region);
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
      // Fully transparent source pixels leave the destination as it was.
      if (a == 0) continue;
      const int keep = 255 - a;
      for (size_t c = 0; c < components; ++c) {
        // Each component is the source plus the destination times (255 - a) / 255, rounded and
        // capped at 255. For example, source 100 at alpha 128 over 200 gives 100 + 100 = 200.
        out[colourAt + c] =
            static_cast<uint8_t>(std::min(255, colour[c] + (out[colourAt + c] * keep + 127) / 255));
      }
      if (hasExtra) {
        // Alpha accumulates as a + destination * keep / 255, so 128 over 255 stays 255. A skipped
        // byte is simply marked opaque.
        out[extraAt] = target.hasAlpha()
                           ? static_cast<uint8_t>(a + (out[extraAt] * keep + 127) / 255)
                           : uint8_t{255};
      }
    }
  }
}

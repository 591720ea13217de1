/*
 * Turns a CGImage's stored pixels into the planes the compositor reads. rawPixels wraps the
 * image's bytes in a matrix. of then picks out the colour components, extracts alpha and
 * premultiplies colour by it unless the layout already is, expands indexed pixels through the
 * colour table, and converts the colour to the target model by way of RGB. The conversion helpers
 * return new matrices, except convertModel when the two models already match.
 */
#include "platform/graphics/ColourPlanes.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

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
      // white is the light left after black. Each channel is (255 - ink) * white / 255, rounded;
      // for example, C 0 with K 128 gives (255 * 127 + 127) / 255 = 127.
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
        // Pure black gives k 255, which would divide by zero, so the colour inks are 0 there.
        // Otherwise the result is truncated: RGB (200, 100, 50) gives k 55 and C, M, Y of 0, 127
        // and 191.
        out[c] = k == 255 ? 0 : static_cast<uint8_t>((255 - in[c] - k) * 255 / (255 - k));
      }
      out[3] = static_cast<uint8_t>(k);
    }
  }
  return cmyk;
}

cv::Mat convertModel(cv::Mat colour, CGColorSpaceModel from, CGColorSpaceModel to) {
  if (from == to) return colour;
  // Gray and CMYK become RGB first and RGB then becomes the target, so gray to CMYK takes both
  // steps.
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
      // Rounds to nearest: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
      for (int k = 0; k < channels; ++k, ++c) *c = static_cast<uint8_t>((*c * a[col] + 127) / 255);
    }
  }
}

}  // namespace

cv::Mat ColourPlanes::rawPixels(const CGImage& image) {
  // The step is the image's bytesPerRow, so any padding at the end of a row is skipped. The
  // const_cast is there because cv::Mat takes a non-const pointer.
  return cv::Mat(static_cast<int>(image.height()), static_cast<int>(image.width()),
                 CV_8UC(static_cast<int>(image.layout().bytesPerPixel())),
                 const_cast<uint8_t*>(image.bytes()), image.bytesPerRow());
}

ColourPlanes ColourPlanes::of(const CGImage& image, CGColorSpaceModel targetModel) {
  const PixelLayout& layout = image.layout();
  const cv::Mat raw = rawPixels(image);
  ColourPlanes planes;
  if (layout.extra == PixelLayout::Extra::None) {
    // With no extra byte, the stored pixels already form the colour plane, so the image's bytes
    // are shared, not copied.
    planes.colour = raw;
  } else {
    planes.colour.create(raw.size(), CV_8UC(static_cast<int>(layout.colourComponents)));
    std::vector<int> fromTo;
    for (size_t c = 0; c < layout.colourComponents; ++c) {
      // Source and destination channel pairs move the colour components from their stored offset
      // to channels 0 onward.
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
  planes.colour = convertModel(planes.colour, model, targetModel);
  return planes;
}

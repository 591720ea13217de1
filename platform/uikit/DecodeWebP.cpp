#include <webp/decode.h>

#include "platform/uikit/ImageDecoding.h"

std::optional<PixelSize> readWebPSize(const NSData& data, size_t maxPixels) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.bytes(), data.length(), &features) != VP8_STATUS_OK) return std::nullopt;
  return sizeWithinLimit(features.width, features.height, maxPixels);
}

std::optional<DecodedPixels> decodeWebP(const NSData& data, size_t maxPixels) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(data.bytes(), data.length(), &config.input) != VP8_STATUS_OK ||
      !withinPixelLimit(config.input.width, config.input.height, maxPixels)) {
    return std::nullopt;
  }
  DecodedPixels pixels;
  const bool hasAlpha = config.input.has_alpha != 0;
  pixels.kind = hasAlpha ? DecodedPixels::Kind::PremultipliedRGBA : DecodedPixels::Kind::RGBX;
  pixels.width = static_cast<size_t>(config.input.width);
  pixels.height = static_cast<size_t>(config.input.height);
  pixels.bytes.resize(pixels.width * pixels.height * 4);
  config.output.colorspace = hasAlpha ? MODE_rgbA : MODE_RGBA;  // rgbA is premultiplied
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels.bytes.data();
  config.output.u.RGBA.stride = static_cast<int>(pixels.width * 4);
  config.output.u.RGBA.size = pixels.bytes.size();
  const VP8StatusCode status = WebPDecode(data.bytes(), data.length(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return std::nullopt;
  return pixels;
}

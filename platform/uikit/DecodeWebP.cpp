// WebP through libwebp: lossy and lossless pictures, with or without alpha;
// for an animation, its first frame through libwebpdemux, placed on the
// animation's canvas as the GIF decoder places a GIF's first frame, so that
// the size read's canvas size holds. The EXIF orientation becomes the tag
// and the ICC profile is attached, both by the caller (ImageMetadata).
//
// Where libwebp's defaults break the rule that the bitmap holds the picture
// as the file shows it, with alpha premultiplied exactly once:
//  - WebPDecode refuses animations outright, so an animated WebP gave no
//    picture at all.
//  - Its premultiplied output (MODE_rgbA) rounds down where premultiplyRGBA
//    rounds to nearest, so the same picture as WebP and as PNG would differ
//    by one level here and there. It decodes straight RGBA instead, and
//    premultiplyRGBA premultiplies, as for every other format.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "platform/uikit/ImageDecoding.h"

namespace {

// Decodes the bitstream `bytes` as straight RGBA into `rows`, a window of
// `width` x `height` pixels whose rows lie `stride` bytes apart.
bool decodeInto(const uint8_t* bytes, size_t length, uint8_t* rows, int width, int height, size_t stride) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rows;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = stride * static_cast<size_t>(height - 1) + static_cast<size_t>(width) * 4;
  const VP8StatusCode status = WebPDecode(bytes, length, &config);
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK;
}

// The first frame of an animation on a transparent canvas.
std::optional<DecodedPixels> decodeFirstFrame(const NSData& data, size_t canvasWidth, size_t canvasHeight) {
  const WebPData whole{data.bytes(), data.length()};
  const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demuxer(WebPDemux(&whole), WebPDemuxDelete);
  if (!demuxer || WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH) != canvasWidth ||
      WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT) != canvasHeight) {
    return std::nullopt;
  }
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame)) return std::nullopt;
  const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
  if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
      static_cast<size_t>(frame.x_offset) + static_cast<size_t>(frame.width) > canvasWidth ||
      static_cast<size_t>(frame.y_offset) + static_cast<size_t>(frame.height) > canvasHeight) {
    return std::nullopt;
  }
  DecodedPixels pixels;
  const bool coversCanvas = frame.x_offset == 0 && frame.y_offset == 0 &&
                            static_cast<size_t>(frame.width) == canvasWidth &&
                            static_cast<size_t>(frame.height) == canvasHeight;
  pixels.kind = coversCanvas && !frame.has_alpha ? DecodedPixels::Kind::RGBX : DecodedPixels::Kind::PremultipliedRGBA;
  pixels.width = canvasWidth;
  pixels.height = canvasHeight;
  pixels.bytes.resize(canvasWidth * canvasHeight * 4);  // transparent where the frame does not reach
  const size_t stride = canvasWidth * 4;
  uint8_t* origin = pixels.bytes.data() + static_cast<size_t>(frame.y_offset) * stride +
                    static_cast<size_t>(frame.x_offset) * 4;
  if (!decodeInto(frame.fragment.bytes, frame.fragment.size, origin, frame.width, frame.height, stride)) {
    return std::nullopt;
  }
  if (pixels.kind == DecodedPixels::Kind::PremultipliedRGBA) premultiplyRGBA(pixels.bytes.span());
  return pixels;
}

}  // namespace

std::optional<PixelSize> readWebPSize(const NSData& data, size_t maxPixels) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.bytes(), data.length(), &features) != VP8_STATUS_OK) return std::nullopt;
  return sizeWithinLimit(features.width, features.height, maxPixels);
}

std::optional<DecodedPixels> decodeWebP(const NSData& data, size_t maxPixels) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.bytes(), data.length(), &features) != VP8_STATUS_OK) return std::nullopt;
  const auto size = sizeWithinLimit(features.width, features.height, maxPixels);
  if (!size) return std::nullopt;
  if (features.has_animation) return decodeFirstFrame(data, size->width, size->height);

  DecodedPixels pixels;
  const bool hasAlpha = features.has_alpha != 0;
  pixels.kind = hasAlpha ? DecodedPixels::Kind::PremultipliedRGBA : DecodedPixels::Kind::RGBX;
  pixels.width = size->width;
  pixels.height = size->height;
  // A decode that succeeds writes every byte; one that does not gives no picture.
  pixels.bytes.resizeForOverwrite(pixels.width * pixels.height * 4);
  if (!decodeInto(data.bytes(), data.length(), pixels.bytes.data(), features.width, features.height,
                  pixels.width * 4)) {
    return std::nullopt;
  }
  if (hasAlpha) premultiplyRGBA(pixels.bytes.span());
  return pixels;
}

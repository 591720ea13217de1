/*
 * Turns encoded photo data into CGImage bitmaps. It dispatches by format to the per-format size
 * readers and decoders, then picks the bitmap layout and colour space from the decoded pixel kind.
 * The pixel buffer is handed to the image without a copy.
 */
#include "platform/uikit/ImageDecoding.h"

namespace {

// Gray maps to monochrome and CMYK to CMYK; both RGBX and PremultipliedRGBA map to RGB.
CGColorSpaceRef colourSpaceFor(DecodedPixels::Kind kind, const NSDataPtr& icc) {
  const CGColorSpaceModel wanted = kind == DecodedPixels::Kind::Gray   ? kCGColorSpaceModelMonochrome
                                   : kind == DecodedPixels::Kind::CMYK ? kCGColorSpaceModelCMYK
                                                                       : kCGColorSpaceModelRGB;
  // A profile that disagrees with the pixels (a gray profile on RGB data) is
  // ignored rather than trusted.
  if (auto fromProfile = CGColorSpaceCreateWithICCData(icc);
      fromProfile && fromProfile->model() == wanted) {
    return fromProfile;
  }
  // Reached when there is no usable profile or its model differs from the pixels.
  switch (wanted) {
    case kCGColorSpaceModelMonochrome: return CGColorSpaceCreateDeviceGray();
    case kCGColorSpaceModelCMYK: return CGColorSpaceCreateDeviceCMYK();
    default: return CGColorSpaceCreateSRGB();
  }
}

}  // namespace

std::optional<ImageFormat> sniffImageFormat(const NSData& data) {
  const std::optional<MediaFormat> format = mediaFormatOfContent(data.span());
  // A video format is recognised by the sniffer but still refused here.
  if (!format || isVideoFormat(*format)) return std::nullopt;
  return format;
}

void premultiplyRGBA(std::span<uint8_t> rgba) {
  // The bound `i + 3 < size` skips a trailing partial pixel of fewer than four bytes.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    // Full alpha would leave each channel unchanged, so the multiply is skipped.
    if (alpha == 255) continue;
    // The result is rounded to nearest: red 200 with alpha 128 gives (25600 + 127) / 255 = 100.
    // Alpha 0 gives 0.
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * alpha + 127) / 255);
  }
}

std::optional<PixelSize> readPixelSize(const NSData& data, ImageFormat format, size_t maxPixels) {
  switch (format) {
    case MediaFormat::Jpeg: return readJPEGSize(data, maxPixels);
    case MediaFormat::Png: return readPNGSize(data, maxPixels);
    case MediaFormat::Gif: return readGIFSize(data, maxPixels);
    case MediaFormat::WebP: return readWebPSize(data, maxPixels);
    case MediaFormat::Heif:
    // HEIF and AVIF share one reader.
    case MediaFormat::Avif: return readHEIFSize(data, maxPixels);
    case MediaFormat::Tiff: return readTIFFSize(data, maxPixels);
    case MediaFormat::Bmp: return readBMPSize(data, maxPixels);
    // A video has no size reader and falls through to nullopt.
    case MediaFormat::Movie: break;
  }
  return std::nullopt;
}

void narrowToGray(DecodedPixels& pixels) {
  PixelBytes gray;
  // No fill is needed, since the loop below writes every byte.
  gray.resizeForOverwrite(pixels.width * pixels.height);
  // Pixel i starts at byte 4 * i, and its first channel is taken. This relies on all three colours
  // being equal.
  for (size_t i = 0; i < gray.size(); ++i) gray.data()[i] = pixels.bytes.data()[4 * i];
  pixels.bytes = std::move(gray);
  pixels.kind = DecodedPixels::Kind::Gray;
}

CGImageRef decodeBitmap(const NSData& data, ImageFormat format, const NSDataPtr& iccProfile,
                        size_t maxPixels) {
  std::optional<DecodedPixels> pixels;
  switch (format) {
    case MediaFormat::Jpeg: pixels = decodeJPEG(data, maxPixels); break;
    case MediaFormat::Png: pixels = decodePNG(data, maxPixels); break;
    case MediaFormat::Gif: pixels = decodeGIF(data, maxPixels); break;
    case MediaFormat::WebP: pixels = decodeWebP(data, maxPixels); break;
    case MediaFormat::Heif:
    case MediaFormat::Avif: pixels = decodeHEIF(data, maxPixels); break;
    case MediaFormat::Tiff: pixels = decodeTIFF(data, maxPixels); break;
    case MediaFormat::Bmp: pixels = decodeBMP(data, maxPixels); break;
    case MediaFormat::Movie: break;
  }
  if (!pixels) return nullptr;

  using Kind = DecodedPixels::Kind;
  // Only gray is one byte a pixel; CMYK, like both RGB kinds, is four.
  const size_t bytesPerPixel = pixels->kind == Kind::Gray ? 1 : 4;
  // Gray and CMYK carry no alpha, so they take the plain no-alpha layout.
  const CGBitmapInfo info = pixels->kind == Kind::RGBX                ? kCGImageAlphaNoneSkipLast
                            : pixels->kind == Kind::PremultipliedRGBA ? kCGImageAlphaPremultipliedLast
                                                                      : kCGImageAlphaNone;
  // A profile the decoder found in the data wins over the one the caller passed.
  const NSDataPtr& icc = pixels->iccProfile ? pixels->iccProfile : iccProfile;
  const size_t width = pixels->width, height = pixels->height;
  // Rows are packed with no padding, so the stride is width times bytes per pixel; for example,
  // 3000 RGBX pixels make a 12000-byte row. takeAsData leaves pixels->bytes empty.
  return CGImageCreate(width, height, 8, 8 * bytesPerPixel, width * bytesPerPixel,
                       colourSpaceFor(pixels->kind, icc), info,
                       CGDataProviderCreateWithCFData(pixels->bytes.takeAsData()),
                       nullptr, false, kCGRenderingIntentDefault);
}

#include "platform/uikit/ImageDecoding.h"

#include <cstring>

namespace {

bool startsWith(const NSData& data, size_t offset, std::string_view signature) {
  return data.length() >= offset + signature.size() &&
         std::memcmp(data.bytes() + offset, signature.data(), signature.size()) == 0;
}

bool isHeifBrand(std::string_view brand) {
  for (std::string_view known : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif"}) {
    if (brand == known) return true;
  }
  return false;
}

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
  switch (wanted) {
    case kCGColorSpaceModelMonochrome: return CGColorSpaceCreateDeviceGray();
    case kCGColorSpaceModelCMYK: return CGColorSpaceCreateDeviceCMYK();
    default: return CGColorSpaceCreateSRGB();
  }
}

}  // namespace

std::optional<ImageFormat> sniffImageFormat(const NSData& data) {
  if (startsWith(data, 0, "\xFF\xD8\xFF")) return ImageFormat::JPEG;
  if (startsWith(data, 0, "\x89PNG\r\n\x1A\n")) return ImageFormat::PNG;
  if (startsWith(data, 0, "GIF87a") || startsWith(data, 0, "GIF89a")) return ImageFormat::GIF;
  if (startsWith(data, 0, "RIFF") && startsWith(data, 8, "WEBP")) return ImageFormat::WebP;
  if (startsWith(data, 0, std::string_view("II*\0", 4)) || startsWith(data, 0, std::string_view("MM\0*", 4))) {
    return ImageFormat::TIFF;
  }
  if (startsWith(data, 0, "BM")) return ImageFormat::BMP;
  if (startsWith(data, 4, "ftyp") && data.length() >= 12 &&
      isHeifBrand(std::string_view(reinterpret_cast<const char*>(data.bytes()) + 8, 4))) {
    return ImageFormat::HEIF;
  }
  return std::nullopt;
}

void premultiplyRGBA(std::span<uint8_t> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    if (alpha == 255) continue;
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * alpha + 127) / 255);
  }
}

CGImageRef decodeBitmap(const NSData& data, ImageFormat format, const NSDataPtr& iccProfile,
                        size_t maxPixels) {
  std::optional<DecodedPixels> pixels;
  switch (format) {
    case ImageFormat::JPEG: pixels = decodeJPEG(data, maxPixels); break;
    case ImageFormat::PNG: pixels = decodePNG(data, maxPixels); break;
    case ImageFormat::GIF: pixels = decodeGIF(data, maxPixels); break;
    case ImageFormat::WebP: pixels = decodeWebP(data, maxPixels); break;
    case ImageFormat::HEIF: pixels = decodeHEIF(data, maxPixels); break;
    case ImageFormat::TIFF: pixels = decodeTIFF(data, maxPixels); break;
    case ImageFormat::BMP: pixels = decodeBMP(data, maxPixels); break;
  }
  if (!pixels) return nullptr;

  using Kind = DecodedPixels::Kind;
  const size_t bytesPerPixel = pixels->kind == Kind::Gray ? 1 : 4;
  const CGBitmapInfo info = pixels->kind == Kind::RGBX                ? kCGImageAlphaNoneSkipLast
                            : pixels->kind == Kind::PremultipliedRGBA ? kCGImageAlphaPremultipliedLast
                                                                      : kCGImageAlphaNone;
  const NSDataPtr& icc = pixels->iccProfile ? pixels->iccProfile : iccProfile;
  const size_t width = pixels->width, height = pixels->height;
  return CGImageCreate(width, height, 8, 8 * bytesPerPixel, width * bytesPerPixel,
                       colourSpaceFor(pixels->kind, icc), info,
                       CGDataProviderCreateWithCFData(pixels->bytes.takeAsData()),
                       nullptr, false, kCGRenderingIntentDefault);
}

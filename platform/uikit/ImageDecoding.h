// Decoding of encoded photo data into bitmaps, for UIImage.
//
// Internal to uikit. Two steps per format: the size read tells the picture's
// size in pixels from the header alone, without decoding the pixels, and is
// the size of the bitmap that the decoder gives for the same data (a decoder
// that gives any other size has failed). Both refuse (nullopt) a picture of
// more than `maxPixels` pixels before anything is allocated for its pixels,
// so a small file declaring a huge picture costs nothing. Data that does not
// decode also gives nullopt; a truncated file may decode partially, the same
// way every time. Decoders never turn the picture by its orientation: the
// stored bitmap stays as stored (a HEIF or AVIF picture cropped to its
// clean aperture, which is part of the stored picture). All functions are
// thread-safe (no shared state); they throw std::bad_alloc only when memory
// for the pixels cannot be had.
#pragma once

#include <span>

#include "platform/uikit/PixelBytes.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImage.h"
#include "platform/media/MediaFormat.h"

// The decoder knows the platform's media formats, told by the one sniffer
// that the photo library uses too: whatever the library lists as a photo
// reaches the decoder for its format.
using ImageFormat = MediaFormat;

// The photo format by the data's content (mediaFormatOfContent), or nullopt
// for none known or for a video.
std::optional<ImageFormat> sniffImageFormat(const NSData& data);

// Pixels as a decoder gives them, in one of the layouts photos decode to:
// RGB with the last byte skipped, RGB with premultiplied alpha last, gray
// without alpha, or CMYK without alpha.
// A picture's size in pixels.
struct PixelSize {
  size_t width = 0;
  size_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct DecodedPixels {
  enum class Kind { RGBX, PremultipliedRGBA, Gray, CMYK };
  Kind kind = Kind::RGBX;
  size_t width = 0;
  size_t height = 0;
  PixelBytes bytes;            // rows back to back
  NSDataPtr iccProfile;        // when the decoder finds one itself
};

std::optional<PixelSize> readJPEGSize(const NSData& data, size_t maxPixels);
std::optional<PixelSize> readPNGSize(const NSData& data, size_t maxPixels);
std::optional<PixelSize> readGIFSize(const NSData& data, size_t maxPixels);
std::optional<PixelSize> readWebPSize(const NSData& data, size_t maxPixels);
std::optional<PixelSize> readHEIFSize(const NSData& data, size_t maxPixels);
std::optional<PixelSize> readTIFFSize(const NSData& data, size_t maxPixels);
std::optional<PixelSize> readBMPSize(const NSData& data, size_t maxPixels);

std::optional<DecodedPixels> decodeJPEG(const NSData& data, size_t maxPixels);
std::optional<DecodedPixels> decodePNG(const NSData& data, size_t maxPixels);
std::optional<DecodedPixels> decodeGIF(const NSData& data, size_t maxPixels);
std::optional<DecodedPixels> decodeWebP(const NSData& data, size_t maxPixels);
std::optional<DecodedPixels> decodeHEIF(const NSData& data, size_t maxPixels);
std::optional<DecodedPixels> decodeTIFF(const NSData& data, size_t maxPixels);
std::optional<DecodedPixels> decodeBMP(const NSData& data, size_t maxPixels);

// The picture's size by the size read of `format`'s decoder; nullopt for a
// video.
std::optional<PixelSize> readPixelSize(const NSData& data, ImageFormat format, size_t maxPixels);

// Decodes `data` and makes the bitmap, in the colour space of `iccProfile`
// when it suits the pixels (else sRGB, device gray or device CMYK). Null
// when the data does not decode or is too large, or `format` is a video.
// HEIF and AVIF both go to libheif.
CGImageRef decodeBitmap(const NSData& data, ImageFormat format, const NSDataPtr& iccProfile,
                        size_t maxPixels);

// Helpers shared by the decoders.
inline bool withinPixelLimit(uint64_t width, uint64_t height, size_t maxPixels) {
  return width > 0 && height > 0 && width <= maxPixels && height <= maxPixels &&
         width * height <= maxPixels;
}
inline std::optional<PixelSize> sizeWithinLimit(uint64_t width, uint64_t height, size_t maxPixels) {
  if (!withinPixelLimit(width, height, maxPixels)) return std::nullopt;
  return PixelSize{static_cast<size_t>(width), static_cast<size_t>(height)};
}
void premultiplyRGBA(std::span<uint8_t> rgba);
// RGBX pixels whose three colours are equal, as one gray byte a pixel.
void narrowToGray(DecodedPixels& pixels);

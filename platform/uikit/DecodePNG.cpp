// PNG through libpng's simplified API, which expands every bit depth,
// palette and tRNS chunk to 8-bit gray or RGBA, undoes interlacing and
// applies a gAMA chunk by bringing the samples to sRGB: the one conversion
// the platform makes. It leaves cHRM and iCCP alone; the profile is
// attached by the caller (ImageMetadata), not applied.
//
// Where its defaults break the rule that the bitmap holds the picture as
// the file shows it:
//  - Without PNG_IMAGE_FLAG_16BIT_sRGB it takes 16-bit samples of a file
//    with neither gAMA nor sRGB as linear light and encodes them to sRGB on
//    the way to 8 bits, so such a file comes out washed out (a stored
//    258/65535 becomes 20 instead of 1). Photos store encoded samples at
//    every depth, so the flag is set and they are only scaled.
//  - Its RGBA output is not premultiplied; premultiplyRGBA does that once.
#include <png.h>

#include <cstring>

#include "platform/uikit/ImageDecoding.h"

namespace {

// Reads the header into `image`; on success the caller frees it.
bool beginRead(png_image& image, const NSData& data, size_t maxPixels) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.bytes(), data.length())) return false;
  if (!withinPixelLimit(image.width, image.height, maxPixels)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

std::optional<PixelSize> readPNGSize(const NSData& data, size_t maxPixels) {
  png_image image;
  if (!beginRead(image, data, maxPixels)) return std::nullopt;
  const PixelSize size{image.width, image.height};
  png_image_free(&image);
  return size;
}

std::optional<DecodedPixels> decodePNG(const NSData& data, size_t maxPixels) {
  png_image image;
  if (!beginRead(image, data, maxPixels)) return std::nullopt;
  // Only read between the header and the pixels: begin_read resets the flags.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  DecodedPixels pixels;
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool isColour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  if (!hasAlpha && !isColour) {
    pixels.kind = DecodedPixels::Kind::Gray;
    image.format = PNG_FORMAT_GRAY;
  } else {
    // Without alpha in the file, the alpha byte reads as 255: a skipped byte.
    pixels.kind = hasAlpha ? DecodedPixels::Kind::PremultipliedRGBA : DecodedPixels::Kind::RGBX;
    image.format = PNG_FORMAT_RGBA;
  }
  pixels.width = image.width;
  pixels.height = image.height;
  pixels.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  if (hasAlpha) premultiplyRGBA(pixels.bytes.span());
  return pixels;
}

// JPEG through libjpeg-turbo's TurboJPEG API: baseline, progressive and
// arithmetic-coded files of 8-bit samples, gray, YCbCr, RGB, CMYK or YCCK.
// (12-bit files do not read: this libjpeg-turbo is built for 8 bits only.)
// The EXIF orientation becomes the tag and the ICC profile is attached, both
// by the caller (ImageMetadata); the picture stays as stored.
//
// Where TurboJPEG's defaults break the rule that the bitmap holds the
// picture as the file shows it: it hands CMYK and YCCK samples over as they
// are stored, and Adobe's software, which writes nearly every CMYK JPEG and
// marks it with its APP14 segment, stores them inverted (0 is full ink).
// Viewers read a file with that marker as inverted, so such samples are
// inverted back here.
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/uikit/ImageDecoding.h"

namespace {

using Decompressor = std::unique_ptr<void, int (*)(tjhandle)>;

// A warning (such as data ending early) still leaves a partial picture;
// only a hard error refuses the image.
enum class Decompression { Whole, Partial, Failed };

struct JPEGHeader {
  int width = 0;
  int height = 0;
  int colourspace = 0;
};

std::optional<JPEGHeader> readHeader(tjhandle handle, const NSData& data, size_t maxPixels) {
  JPEGHeader header;
  int subsampling = 0;
  if (tjDecompressHeader3(handle, data.bytes(), data.length(), &header.width, &header.height, &subsampling,
                          &header.colourspace) != 0 ||
      !withinPixelLimit(header.width, header.height, maxPixels)) {
    return std::nullopt;
  }
  return header;
}

// Whether an Adobe APP14 segment comes before the first scan.
bool hasAdobeSegment(const NSData& data) {
  const uint8_t* bytes = data.bytes();
  const size_t length = data.length();
  size_t at = 2;  // past SOI
  while (at + 4 <= length && bytes[at] == 0xFF) {
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // start of scan, end of image
    const size_t segment = size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (segment < 2) break;
    if (marker == 0xEE && segment >= 7 && at + 9 <= length && std::memcmp(bytes + at + 4, "Adobe", 5) == 0) {
      return true;
    }
    at += 2 + segment;
  }
  return false;
}

}  // namespace

std::optional<PixelSize> readJPEGSize(const NSData& data, size_t maxPixels) {
  const Decompressor handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::nullopt;
  const auto header = readHeader(handle.get(), data, maxPixels);
  if (!header) return std::nullopt;
  return PixelSize{static_cast<size_t>(header->width), static_cast<size_t>(header->height)};
}

std::optional<DecodedPixels> decodeJPEG(const NSData& data, size_t maxPixels) {
  const Decompressor handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::nullopt;
  const auto header = readHeader(handle.get(), data, maxPixels);
  if (!header) return std::nullopt;
  DecodedPixels pixels;
  int pixelFormat = TJPF_RGBX;
  if (header->colourspace == TJCS_GRAY) {
    pixels.kind = DecodedPixels::Kind::Gray;
    pixelFormat = TJPF_GRAY;
  } else if (header->colourspace == TJCS_CMYK || header->colourspace == TJCS_YCCK) {
    pixels.kind = DecodedPixels::Kind::CMYK;
    pixelFormat = TJPF_CMYK;
  }
  pixels.width = static_cast<size_t>(header->width);
  pixels.height = static_cast<size_t>(header->height);
  const size_t byteCount = pixels.width * pixels.height * static_cast<size_t>(tjPixelSize[pixelFormat]);
  const auto decompress = [&] {
    if (tjDecompress2(handle.get(), data.bytes(), data.length(), pixels.bytes.data(), header->width, 0,
                      header->height, pixelFormat, 0) == 0) {
      return Decompression::Whole;
    }
    return tjGetErrorCode(handle.get()) == TJERR_WARNING ? Decompression::Partial : Decompression::Failed;
  };
  // A whole picture writes every byte, so the buffer needs no clearing first.
  pixels.bytes.resizeForOverwrite(byteCount);
  Decompression result = decompress();
  if (result == Decompression::Partial) {
    // Data ending early still gives a picture, but the rows it never reached
    // hold whatever the buffer held: decoded again over zeros, it is the same
    // picture every time.
    std::ranges::fill(pixels.bytes.span(), 0);
    result = decompress();
  }
  if (result == Decompression::Failed) return std::nullopt;
  if (pixels.kind == DecodedPixels::Kind::CMYK && hasAdobeSegment(data)) {
    for (uint8_t& sample : pixels.bytes.span()) sample = static_cast<uint8_t>(255 - sample);
  }
  return pixels;
}

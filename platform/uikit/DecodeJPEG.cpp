#include <turbojpeg.h>

#include <algorithm>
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
  return pixels;
}

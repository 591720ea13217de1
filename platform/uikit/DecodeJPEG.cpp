#include <turbojpeg.h>

#include <memory>

#include "platform/uikit/ImageDecoding.h"

std::optional<DecodedPixels> decodeJPEG(const NSData& data, size_t maxPixels) {
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data.bytes(), data.length(), &width, &height, &subsampling,
                          &colourspace) != 0 ||
      !withinPixelLimit(width, height, maxPixels)) {
    return std::nullopt;
  }
  DecodedPixels pixels;
  int pixelFormat = TJPF_RGBX;
  if (colourspace == TJCS_GRAY) {
    pixels.kind = DecodedPixels::Kind::Gray;
    pixelFormat = TJPF_GRAY;
  } else if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) {
    pixels.kind = DecodedPixels::Kind::CMYK;
    pixelFormat = TJPF_CMYK;
  }
  pixels.width = static_cast<size_t>(width);
  pixels.height = static_cast<size_t>(height);
  pixels.bytes.resize(pixels.width * pixels.height * static_cast<size_t>(tjPixelSize[pixelFormat]));
  if (tjDecompress2(handle.get(), data.bytes(), data.length(), pixels.bytes.data(), width, 0,
                    height, pixelFormat, 0) != 0 &&
      tjGetErrorCode(handle.get()) != TJERR_WARNING) {
    // A warning (such as data ending early) still leaves a deterministic
    // partial picture; only a hard error refuses the image.
    return std::nullopt;
  }
  return pixels;
}

// TIFF through libtiff, reading the first directory. Most files go through
// libtiff's RGBA reader, which expands every bit depth from 1 to 16 (16-bit
// samples rounded to 8 bits, as scaling does), palettes, min-is-white,
// planar and tiled layouts and YCbCr to 8-bit RGBA.
//
// OpenCV's TIFF decoder, used before, broke the rule that the bitmap holds
// the picture as the file shows it in many ways: it premultiplied alpha that
// was already premultiplied, turned the picture by its Orientation tag (which
// then also became the image's tag), dropped the alpha of gray pictures,
// refused 2- and 4-bit samples, turned 1-bit palettes gray and misread
// planar 16-bit files.
//
// Where libtiff's defaults break the rule, they are set right here:
//  - The RGBA reader turns the picture to the requested orientation, by
//    default bottom-up. It is asked for the file's own orientation, so the
//    rows come as stored; the tag (read by ImageMetadata) says how to turn.
//  - It premultiplies unassociated alpha (rounding as premultiplyRGBA does)
//    and keeps associated alpha as stored; a fourth sample with no or an
//    unspecified ExtraSamples entry counts as associated alpha, as libtiff
//    takes it. So its alpha is premultiplied once and is not touched again.
//  - It leaves the alpha of gray pictures unpremultiplied at 8 bits and
//    drops it at 16 bits, so gray with alpha is read sample by sample here.
//  - It converts CMYK to RGB by a plain formula; CMYK is read sample by
//    sample instead and kept as CMYK, so that the file's CMYK profile can
//    be attached as for a CMYK JPEG.
// libtiff reports through handlers of this handle only: nothing is printed.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/uikit/ImageDecoding.h"

namespace {

// libtiff's client interface over bytes in memory, read only.
struct MemorySource {
  const NSData& data;
  uint64_t offset = 0;
};

tmsize_t readSource(thandle_t handle, void* into, tmsize_t wanted) {
  auto* source = static_cast<MemorySource*>(handle);
  const uint64_t length = source->data.length();
  if (wanted <= 0 || source->offset >= length) return 0;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(wanted), length - source->offset);
  std::memcpy(into, source->data.bytes() + source->offset, count);
  source->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<MemorySource*>(handle);
  const uint64_t base = whence == SEEK_CUR ? source->offset : whence == SEEK_END ? source->data.length() : 0;
  source->offset = base + offset;
  return source->offset;
}

int closeSource(thandle_t) { return 0; }
toff_t sourceSize(thandle_t handle) { return static_cast<MemorySource*>(handle)->data.length(); }
int noMapping(thandle_t, void**, toff_t*) { return 0; }
void noUnmapping(thandle_t, void*, toff_t) {}

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A bound on any one allocation libtiff makes for a damaged directory; a
// picture within the pixel limit never needs more at once.
constexpr tmsize_t kLargestLibtiffAllocation = tmsize_t{1} << 30;

using TiffHandle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

TiffHandle open(MemorySource& source) {
  const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestLibtiffAllocation);
  // "m": read through the procedures above, never through a mapping.
  return TiffHandle(TIFFClientOpenExt("photo", "rm", &source, readSource, refuseWrite, seekSource, closeSource,
                                      sourceSize, noMapping, noUnmapping, options.get()),
                    TIFFClose);
}

std::optional<PixelSize> sizeOf(TIFF* tiff, size_t maxPixels) {
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) {
    return std::nullopt;
  }
  return sizeWithinLimit(width, height, maxPixels);
}

struct SampleFormat {
  uint16_t photometric = 0;
  uint16_t samplesPerPixel = 1;
  uint16_t bitsPerSample = 1;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t extraCount = 0;
  uint16_t firstExtra = EXTRASAMPLE_UNSPECIFIED;  // the kind of the first extra sample
  uint16_t inkSet = INKSET_CMYK;
};

SampleFormat formatOf(TIFF* tiff) {
  SampleFormat format;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &format.samplesPerPixel);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &format.bitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &format.planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &format.inkSet);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &format.photometric)) format.photometric = 0xFFFF;
  uint16_t* kinds = nullptr;
  if (TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &format.extraCount, &kinds) && format.extraCount > 0 &&
      kinds != nullptr) {
    format.firstExtra = kinds[0];
  }
  return format;
}

bool isGray(const SampleFormat& format) {
  return format.photometric == PHOTOMETRIC_MINISBLACK || format.photometric == PHOTOMETRIC_MINISWHITE;
}

uint8_t eightBits(uint16_t sample, uint16_t bitsPerSample) {
  return bitsPerSample == 16 ? static_cast<uint8_t>((sample * 255u + 32767u) / 65535u) : static_cast<uint8_t>(sample);
}

// The first `channels` samples of every pixel at 8 or 16 bits, rows in
// stored order, from strips or tiles, contiguous or planar. False when the
// data does not read.
bool readSamples(TIFF* tiff, const SampleFormat& format, size_t width, size_t height, size_t channels,
                 std::vector<uint16_t>& out) {
  const bool planar = format.planar == PLANARCONFIG_SEPARATE;
  const size_t perPixel = planar ? 1 : format.samplesPerPixel;
  const size_t bytesPerSample = format.bitsPerSample / 8;
  out.assign(width * height * channels, 0);
  const auto sampleAt = [&](const uint8_t* block, size_t index) -> uint16_t {
    if (bytesPerSample == 1) return block[index];
    uint16_t value;
    std::memcpy(&value, block + 2 * index, 2);  // libtiff gives host order
    return value;
  };
  const size_t planes = planar ? channels : 1;
  const size_t channelsPerPass = planar ? 1 : channels;
  if (TIFFIsTiled(tiff)) {
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 ||
        static_cast<uint64_t>(tileWidth) * tileHeight * perPixel * bytesPerSample > static_cast<uint64_t>(tileBytes)) {
      return false;
    }
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    for (size_t plane = 0; plane < planes; ++plane) {
      for (uint32_t top = 0; top < height; top += tileHeight) {
        for (uint32_t left = 0; left < width; left += tileWidth) {
          if (TIFFReadTile(tiff, tile.data(), left, top, 0, static_cast<uint16_t>(plane)) < 0) return false;
          for (size_t y = top; y < std::min<size_t>(top + tileHeight, height); ++y) {
            for (size_t x = left; x < std::min<size_t>(left + tileWidth, width); ++x) {
              const size_t in = ((y - top) * tileWidth + (x - left)) * perPixel;
              for (size_t c = 0; c < channelsPerPass; ++c) {
                out[(y * width + x) * channels + plane + c] = sampleAt(tile.data(), in + c);
              }
            }
          }
        }
      }
    }
    return true;
  }
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, static_cast<uint32_t>(height));
  const size_t rowBytes = width * perPixel * bytesPerSample;
  if (static_cast<uint64_t>(TIFFScanlineSize64(tiff)) < rowBytes) return false;
  std::vector<uint8_t> strip(rowBytes * rowsPerStrip);
  for (size_t plane = 0; plane < planes; ++plane) {
    for (uint32_t top = 0; top < height; top += rowsPerStrip) {
      const uint32_t rows = std::min<uint32_t>(rowsPerStrip, static_cast<uint32_t>(height) - top);
      const uint32_t index = TIFFComputeStrip(tiff, top, static_cast<uint16_t>(plane));
      if (TIFFReadEncodedStrip(tiff, index, strip.data(), static_cast<tmsize_t>(rows * rowBytes)) < 0) return false;
      for (size_t y = top; y < top + rows; ++y) {
        const uint8_t* row = strip.data() + (y - top) * rowBytes;
        for (size_t x = 0; x < width; ++x) {
          for (size_t c = 0; c < channelsPerPass; ++c) {
            out[(y * width + x) * channels + plane + c] = sampleAt(row, x * perPixel + c);
          }
        }
      }
    }
  }
  return true;
}

// Gray with an alpha sample, 8 or 16 bits.
std::optional<DecodedPixels> readGrayWithAlpha(TIFF* tiff, const SampleFormat& format, PixelSize size) {
  std::vector<uint16_t> samples;
  if (!readSamples(tiff, format, size.width, size.height, 2, samples)) return std::nullopt;
  DecodedPixels pixels;
  pixels.kind = DecodedPixels::Kind::PremultipliedRGBA;
  pixels.width = size.width;
  pixels.height = size.height;
  pixels.bytes.resize(size.width * size.height * 4);
  const uint16_t white = format.bitsPerSample == 16 ? 0xFFFF : 0xFF;
  uint8_t* out = pixels.bytes.data();
  for (size_t i = 0; i < samples.size(); i += 2, out += 4) {
    const uint16_t gray = format.photometric == PHOTOMETRIC_MINISWHITE ? white - samples[i] : samples[i];
    out[0] = out[1] = out[2] = eightBits(gray, format.bitsPerSample);
    out[3] = eightBits(samples[i + 1], format.bitsPerSample);
  }
  if (format.firstExtra == EXTRASAMPLE_UNASSALPHA) premultiplyRGBA(pixels.bytes.span());
  return pixels;
}

// CMYK without alpha, 8 or 16 bits, kept as CMYK.
std::optional<DecodedPixels> readCmyk(TIFF* tiff, const SampleFormat& format, PixelSize size) {
  std::vector<uint16_t> samples;
  if (!readSamples(tiff, format, size.width, size.height, 4, samples)) return std::nullopt;
  DecodedPixels pixels;
  pixels.kind = DecodedPixels::Kind::CMYK;
  pixels.width = size.width;
  pixels.height = size.height;
  pixels.bytes.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) pixels.bytes.data()[i] = eightBits(samples[i], format.bitsPerSample);
  return pixels;
}

std::optional<DecodedPixels> readThroughRgba(TIFF* tiff, const SampleFormat& format, PixelSize size) {
  char message[1024];
  TIFFRGBAImage reader;
  // stoponerr 0: a damaged strip leaves its part of the picture as it is
  // and the rest still reads, the same way every time.
  if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&reader, tiff, 0, message)) return std::nullopt;
  const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&reader, TIFFRGBAImageEnd);
  reader.req_orientation = reader.orientation;
  if (reader.width != size.width || reader.height != size.height) return std::nullopt;

  DecodedPixels pixels;
  pixels.width = size.width;
  pixels.height = size.height;
  pixels.bytes.resize(size.width * size.height * 4);
  auto* raster = reinterpret_cast<uint32_t*>(pixels.bytes.data());
  if (!TIFFRGBAImageGet(&reader, raster, reader.width, reader.height)) return std::nullopt;
  if constexpr (std::endian::native == std::endian::big) {
    // Packed as A, B, G, R from the most significant byte: R first in memory
    // only on little-endian hosts.
    for (size_t i = 0; i < size.width * size.height; ++i) raster[i] = __builtin_bswap32(raster[i]);
  }
  if (reader.alpha != 0) {
    pixels.kind = DecodedPixels::Kind::PremultipliedRGBA;
  } else if (isGray(format) && format.samplesPerPixel == 1) {
    // A gray picture keeps one byte a pixel, as the platform decodes gray.
    narrowToGray(pixels);
  } else {
    pixels.kind = DecodedPixels::Kind::RGBX;
  }
  return pixels;
}

NSDataPtr embeddedProfile(TIFF* tiff) {
  uint32_t length = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) || profile == nullptr || length == 0) return nullptr;
  return NSData::dataWithBytes(profile, length);
}

}  // namespace

std::optional<PixelSize> readTIFFSize(const NSData& data, size_t maxPixels) {
  MemorySource source{data};
  const TiffHandle tiff = open(source);
  if (!tiff) return std::nullopt;
  return sizeOf(tiff.get(), maxPixels);
}

std::optional<DecodedPixels> decodeTIFF(const NSData& data, size_t maxPixels) {
  MemorySource source{data};
  const TiffHandle tiff = open(source);
  if (!tiff) return std::nullopt;
  const auto size = sizeOf(tiff.get(), maxPixels);
  if (!size) return std::nullopt;
  const SampleFormat format = formatOf(tiff.get());
  const bool eightOrSixteen = format.bitsPerSample == 8 || format.bitsPerSample == 16;
  std::optional<DecodedPixels> pixels;
  if (isGray(format) && format.samplesPerPixel == 2 && format.extraCount == 1 && eightOrSixteen) {
    pixels = readGrayWithAlpha(tiff.get(), format, *size);
  } else if (format.photometric == PHOTOMETRIC_SEPARATED && format.inkSet == INKSET_CMYK &&
             format.samplesPerPixel == 4 && format.extraCount == 0 && eightOrSixteen) {
    pixels = readCmyk(tiff.get(), format, *size);
  } else {
    pixels = readThroughRgba(tiff.get(), format, *size);
  }
  if (pixels) pixels->iccProfile = embeddedProfile(tiff.get());
  return pixels;
}

// BMP, read here: the OS/2 header and the Windows headers from the 40-byte
// one to version 5; 1-, 4- and 8-bit palettes, uncompressed or run-length
// coded; 16- and 32-bit pixels under any contiguous channel masks; 24-bit
// pixels; rows bottom-up or, under a negative height, top-down. A version 5
// header's embedded ICC profile is attached. Files that carry a JPEG or PNG
// instead of pixels are refused.
//
// OpenCV's BMP decoder, used before, broke the rule that the bitmap holds
// the picture as the file shows it: it ignored the channel masks of a
// 40-byte header and took the padding byte of 32-bit pixels for alpha (a
// picture whose padding is zero came out fully transparent), refused 16-bit
// masks under a version 4 or 5 header, and widened 5-bit channels by a
// shift (31 became 248, not 255). Here every channel is scaled to 8 bits by
// rounding, the way deeper samples are everywhere else.
//
// Alpha: a pixel has alpha only where the header's alpha mask says so; the
// fourth byte of a plain 32-bit pixel and of a palette entry is padding.
// Writers that fill in the mask but leave every alpha at 0 are common, and
// viewers show their pictures opaque, so a picture whose alphas are all 0
// is taken as opaque. BMP alpha is straight, so it is premultiplied once.
// Pixels that a run-length picture skips are transparent, as viewers show
// them.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/uikit/ImageDecoding.h"

namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

constexpr uint32_t kEmbeddedProfile = 0x4D424544;  // 'MBED', a version 5 header's colour space type

class LittleEndian {
 public:
  explicit LittleEndian(const NSData& data) : bytes_(data.bytes()), length_(data.length()) {}
  bool has(size_t at, size_t count) const { return at <= length_ && count <= length_ - at; }
  uint32_t u16(size_t at) const { return bytes_[at] | uint32_t{bytes_[at + 1]} << 8; }
  uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
  const uint8_t* at(size_t offset) const { return bytes_ + offset; }
  size_t length() const { return length_; }

 private:
  const uint8_t* bytes_;
  size_t length_;
};

// One colour channel of a masked pixel, scaled to 8 bits by rounding.
class Channel {
 public:
  Channel() = default;
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
  }
  // A mask whose bits do not lie together cannot be read.
  bool valid() const { return (max_ & (max_ + 1)) == 0; }
  bool present() const { return mask_ != 0; }
  uint8_t of(uint32_t pixel) const {
    if (max_ == 0) return 0;
    const uint64_t value = (pixel & mask_) >> shift_;
    return static_cast<uint8_t>((value * 255 + max_ / 2) / max_);
  }

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  uint64_t max_ = 0;
};

struct BmpHeader {
  uint64_t width = 0;
  uint64_t height = 0;
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = kRgb;
  size_t pixelOffset = 0;
  size_t paletteOffset = 0;
  size_t paletteEntryBytes = 4;
  size_t paletteCount = 0;
  Channel red, green, blue, alpha;
  size_t profileOffset = 0;  // an embedded profile, when its size is not 0
  size_t profileSize = 0;
};

std::optional<BmpHeader> readHeader(const LittleEndian& file) {
  if (!file.has(0, 18) || std::memcmp(file.at(0), "BM", 2) != 0) return std::nullopt;
  BmpHeader header;
  header.pixelOffset = file.u32(10);
  const uint32_t headerSize = file.u32(14);
  if (!file.has(14, headerSize)) return std::nullopt;
  uint32_t coloursUsed = 0;
  if (headerSize == 12) {  // OS/2
    header.width = file.u16(18);
    header.height = file.u16(20);
    header.bitsPerPixel = file.u16(24);
    header.paletteEntryBytes = 3;
  } else if (headerSize >= 40) {
    header.width = file.u32(18);
    const auto height = static_cast<int32_t>(file.u32(22));
    header.topDown = height < 0;
    header.height = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
    header.bitsPerPixel = file.u16(28);
    header.compression = file.u32(30);
    coloursUsed = file.u32(46);
    // OS/2's 64-byte header numbers its other compressions differently.
    if (headerSize == 64 && header.compression > kRle4) return std::nullopt;
    if (static_cast<int32_t>(header.width) <= 0) return std::nullopt;
  } else {
    return std::nullopt;
  }

  size_t palette = 14 + headerSize;
  const bool masked = header.compression == kBitfields || header.compression == kAlphaBitfields;
  if (masked) {
    // The masks follow a 40-byte header, and sit inside the longer ones.
    const size_t maskCount = header.compression == kAlphaBitfields || headerSize >= 56 ? 4 : 3;
    const size_t masks = headerSize >= 52 ? 54 : palette;
    if (!file.has(masks, 4 * maskCount)) return std::nullopt;
    if (headerSize < 52) palette += 4 * maskCount;
    header.red = Channel(file.u32(masks));
    header.green = Channel(file.u32(masks + 4));
    header.blue = Channel(file.u32(masks + 8));
    if (maskCount == 4) header.alpha = Channel(file.u32(masks + 12));
  }
  if (!masked && header.bitsPerPixel == 16) {
    header.red = Channel(0x7C00), header.green = Channel(0x03E0), header.blue = Channel(0x001F);
  } else if (!masked && header.bitsPerPixel == 32) {
    header.red = Channel(0xFF0000), header.green = Channel(0xFF00), header.blue = Channel(0xFF);
  }
  if (!header.red.valid() || !header.green.valid() || !header.blue.valid() || !header.alpha.valid()) {
    return std::nullopt;
  }

  switch (header.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      header.paletteOffset = palette;
      header.paletteCount = coloursUsed != 0 && coloursUsed < (1u << header.bitsPerPixel)
                                ? coloursUsed
                                : size_t{1} << header.bitsPerPixel;
      break;
    case 24: break;
    case 16:
    case 32:
      if (header.paletteEntryBytes == 3) return std::nullopt;  // OS/2 has neither
      break;
    default: return std::nullopt;
  }
  const bool fits = (header.compression == kRgb) || (header.compression == kRle8 && header.bitsPerPixel == 8) ||
                    (header.compression == kRle4 && header.bitsPerPixel == 4) ||
                    (masked && (header.bitsPerPixel == 16 || header.bitsPerPixel == 32));
  if (!fits || (header.topDown && (header.compression == kRle8 || header.compression == kRle4))) return std::nullopt;

  if (headerSize >= 124 && file.u32(14 + 56) == kEmbeddedProfile) {
    header.profileOffset = 14 + size_t{file.u32(14 + 112)};
    header.profileSize = file.u32(14 + 116);
    if (!file.has(header.profileOffset, header.profileSize)) header.profileSize = 0;
  }
  return header;
}

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The palette's entries, padded with opaque black up to every index the
// pixels can hold: an index past a short palette shows black.
std::vector<Rgba> paletteOf(const LittleEndian& file, const BmpHeader& header) {
  std::vector<Rgba> colours(size_t{1} << header.bitsPerPixel);
  for (size_t i = 0; i < header.paletteCount; ++i) {
    const size_t at = header.paletteOffset + i * header.paletteEntryBytes;
    if (!file.has(at, 3)) break;
    colours[i] = {file.at(at)[2], file.at(at)[1], file.at(at)[0], 255};
  }
  return colours;
}

// Writes pixels into the RGBA canvas by their stored row, which it puts in
// picture order; pixels outside the picture are dropped.
class Canvas {
 public:
  Canvas(DecodedPixels& pixels, const BmpHeader& header) : pixels_(pixels), header_(header) {}
  void put(uint64_t x, uint64_t storedRow, Rgba colour) {
    if (x >= header_.width || storedRow >= header_.height) return;
    const uint64_t row = header_.topDown ? storedRow : header_.height - 1 - storedRow;
    uint8_t* out = pixels_.bytes.data() + (row * header_.width + x) * 4;
    out[0] = colour.r, out[1] = colour.g, out[2] = colour.b, out[3] = colour.a;
  }

 private:
  DecodedPixels& pixels_;
  const BmpHeader& header_;
};

// Uncompressed rows; rows the data does not reach stay as they are.
void readRows(const LittleEndian& file, const BmpHeader& header, const std::vector<Rgba>& palette, Canvas& canvas) {
  const uint64_t rowBytes = (header.width * header.bitsPerPixel + 31) / 32 * 4;
  for (uint64_t stored = 0; stored < header.height; ++stored) {
    const uint64_t start = header.pixelOffset + stored * rowBytes;
    if (!file.has(start, rowBytes)) break;
    const uint8_t* row = file.at(start);
    switch (header.bitsPerPixel) {
      case 1:
      case 4:
      case 8: {
        const unsigned bits = header.bitsPerPixel, largest = (1u << bits) - 1;
        for (uint64_t x = 0; x < header.width; ++x) {
          const uint64_t bit = x * bits;
          canvas.put(x, stored, palette[(row[bit / 8] >> (8 - bits - bit % 8)) & largest]);
        }
        break;
      }
      case 24:
        for (uint64_t x = 0; x < header.width; ++x) canvas.put(x, stored, {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255});
        break;
      default:
        for (uint64_t x = 0; x < header.width; ++x) {
          const uint32_t pixel = header.bitsPerPixel == 16
                                     ? uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8
                                     : uint32_t{row[4 * x]} | uint32_t{row[4 * x + 1]} << 8 |
                                           uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 3]} << 24;
          const uint8_t alpha = header.alpha.present() ? header.alpha.of(pixel) : 255;
          canvas.put(x, stored, {header.red.of(pixel), header.green.of(pixel), header.blue.of(pixel), alpha});
        }
    }
  }
}

// Run-length coded rows (8- or 4-bit indices), bottom-up; the canvas starts
// transparent, so skipped pixels stay so. Whether every pixel was written.
bool readRunLengths(const LittleEndian& file, const BmpHeader& header, const std::vector<Rgba>& palette,
                    Canvas& canvas) {
  const bool fourBit = header.compression == kRle4;
  const auto indexOf = [&](uint8_t byte, uint64_t i) { return fourBit ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte; };
  uint64_t x = 0, row = 0, written = 0;
  size_t at = header.pixelOffset;
  while (row < header.height && file.has(at, 2)) {
    const uint8_t count = file.at(at)[0], value = file.at(at)[1];
    at += 2;
    if (count > 0) {  // a run of one byte's indices
      // Past the row's end a run writes nothing; it is not walked, so that
      // the work stays within the pixels and the bytes there are.
      const uint64_t inside = x < header.width ? std::min<uint64_t>(count, header.width - x) : 0;
      for (uint64_t i = 0; i < inside; ++i) canvas.put(x + i, row, palette[indexOf(value, i)]);
      written += inside;
      x += count;
    } else if (value == 0) {  // end of line
      x = 0, ++row;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move right and up
      if (!file.has(at, 2)) break;
      x += file.at(at)[0], row += file.at(at)[1];
      at += 2;
    } else {  // `value` indices as they are, padded to a 16-bit boundary
      const size_t bytes = fourBit ? (value + 1u) / 2 : value;
      if (!file.has(at, bytes)) break;
      for (uint64_t i = 0; i < value; ++i, ++x) {
        if (x >= header.width) continue;
        ++written;
        canvas.put(x, row, palette[indexOf(file.at(at)[fourBit ? i / 2 : i], i)]);
      }
      at += bytes + bytes % 2;
    }
  }
  return written >= header.width * header.height;
}

bool allAlphaZero(std::span<const uint8_t> rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0) return false;
  }
  return true;
}

bool isGray(const std::vector<Rgba>& palette) {
  for (const Rgba& colour : palette) {
    if (colour.r != colour.g || colour.g != colour.b) return false;
  }
  return true;
}

}  // namespace

std::optional<PixelSize> readBMPSize(const NSData& data, size_t maxPixels) {
  const auto header = readHeader(LittleEndian(data));
  if (!header) return std::nullopt;
  return sizeWithinLimit(header->width, header->height, maxPixels);
}

std::optional<DecodedPixels> decodeBMP(const NSData& data, size_t maxPixels) {
  const LittleEndian file(data);
  const auto header = readHeader(file);
  if (!header || !withinPixelLimit(header->width, header->height, maxPixels)) return std::nullopt;
  const std::vector<Rgba> palette = header->bitsPerPixel <= 8 ? paletteOf(file, *header) : std::vector<Rgba>{};
  const bool runLengths = header->compression == kRle8 || header->compression == kRle4;

  DecodedPixels pixels;
  pixels.width = header->width;
  pixels.height = header->height;
  // Transparent black where runs skip pixels or rows are missing.
  pixels.bytes.resize(pixels.width * pixels.height * 4);
  Canvas canvas(pixels, *header);
  bool everyPixelWritten = true;
  if (runLengths) {
    everyPixelWritten = readRunLengths(file, *header, palette, canvas);
  } else {
    readRows(file, *header, palette, canvas);
  }

  bool hasAlpha = header->alpha.present();
  if (hasAlpha && allAlphaZero(pixels.bytes.span())) {
    for (size_t i = 3; i < pixels.bytes.size(); i += 4) pixels.bytes.data()[i] = 255;
    hasAlpha = false;
  }
  if (hasAlpha || !everyPixelWritten) {
    pixels.kind = DecodedPixels::Kind::PremultipliedRGBA;
    premultiplyRGBA(pixels.bytes.span());
  } else if (!palette.empty() && isGray(palette)) {
    // A gray palette makes a gray picture, one byte a pixel.
    narrowToGray(pixels);
  } else {
    pixels.kind = DecodedPixels::Kind::RGBX;
  }
  if (header->profileSize > 0) {
    pixels.iccProfile = NSData::dataWithBytes(file.at(header->profileOffset), header->profileSize);
  }
  return pixels;
}

/*
 * Builds BMP files byte by byte for the decoding tests: a 14-byte file header, an info header of
 * the declared size, a palette, the pixel data and an optional ICC profile at the end. bmpRows
 * packs rows of pixel values into the stored layout that pixelData expects. Every multi-byte field
 * is little-endian and is written through put16 and put32.
 */
#include "tests/platform/uikit/BmpFixtures.h"

namespace fixtures {
namespace {

// Writes low byte first; bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

// The file header is built last but placed first, because its file size and pixel offset depend on
// the header, palette and pixel lengths.
NSDataPtr bmp(const BmpPicture& p) {
  std::vector<uint8_t> header;
  put32(header, p.headerSize);
  if (p.headerSize == 12) {
    put16(header, static_cast<uint32_t>(p.width));
    put16(header, static_cast<uint32_t>(p.height));
    put16(header, 1);
    put16(header, p.bitsPerPixel);
  } else {
    put32(header, static_cast<uint32_t>(p.width));
    put32(header, static_cast<uint32_t>(p.topDown ? -p.height : p.height));
    put16(header, 1);
    put16(header, p.bitsPerPixel);
    put32(header, p.compression);
    put32(header, static_cast<uint32_t>(p.pixelData.size()));
    put32(header, 2835);  // 72 dpi
    put32(header, 2835);
    put32(header, static_cast<uint32_t>(p.palette.size()));
    put32(header, 0);
    // Masks go inside the header only while it is shorter than its declared size, at most four,
    // and zero where none is given. A 56-byte header gets four, since 40 + 4 * 4 = 56, and a
    // 40-byte one gets none here.
    for (size_t i = 0; header.size() < p.headerSize && i < 4; ++i) put32(header, i < p.masks.size() ? p.masks[i] : 0);
    if (p.headerSize >= 108) {
      put32(header, p.iccProfile.empty() ? 0x73524742 : 0x4D424544);  // 'sRGB' or 'MBED'
      header.resize(108, 0);  // end points and gammas unused
    }
    if (p.headerSize >= 124) {
      put32(header, 4);  // intent
      put32(header, 0);  // profile offset, set below
      put32(header, static_cast<uint32_t>(p.iccProfile.size()));
      put32(header, 0);
    }
  }
  // After a 40-byte header, the masks follow outside its declared size, yet they count in
  // header.size() and so in the pixel offset.
  if (p.headerSize == 40) {
    for (const uint32_t mask : p.masks) put32(header, mask);
  }
  std::vector<uint8_t> palette;
  // Entries are stored blue, green, red, plus a zero byte except after the 12-byte header.
  for (const auto& colour : p.palette) {
    palette.insert(palette.end(), {colour[2], colour[1], colour[0]});
    if (p.headerSize != 12) palette.push_back(0);
  }
  const size_t pixelOffset = 14 + header.size() + palette.size();
  const size_t profileOffset = pixelOffset + p.pixelData.size();
  // The profile offset field sits at header byte 112 and counts from the start of the info header,
  // hence minus 14. It is patched here because the offset is known only once the palette size is.
  if (p.headerSize >= 124 && !p.iccProfile.empty()) {
    const uint32_t fromHeader = static_cast<uint32_t>(profileOffset - 14);
    for (int i = 0; i < 4; ++i) header[112 + i] = static_cast<uint8_t>(fromHeader >> (8 * i));
  }
  std::vector<uint8_t> file = {'B', 'M'};
  put32(file, static_cast<uint32_t>(profileOffset + p.iccProfile.size()));
  put32(file, 0);
  put32(file, static_cast<uint32_t>(pixelOffset));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), palette.begin(), palette.end());
  file.insert(file.end(), p.pixelData.begin(), p.pixelData.end());
  file.insert(file.end(), p.iccProfile.begin(), p.iccProfile.end());
  return NSData::dataWithVector(std::move(file));
}

// Rows are given top first; unless topDown is set, the last given row is stored first.
std::vector<uint8_t> bmpRows(const std::vector<std::vector<uint32_t>>& rows, int bitsPerPixel, bool topDown) {
  std::vector<uint8_t> stored;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<uint32_t>& row = rows[topDown ? r : rows.size() - 1 - r];
    // Each row is padded to four bytes: two 24-bit pixels take 48 bits, and (48 + 31) / 32 * 4 = 8
    // bytes, two of them padding.
    std::vector<uint8_t> bytes((row.size() * bitsPerPixel + 31) / 32 * 4, 0);
    for (size_t x = 0; x < row.size(); ++x) {
      const size_t bit = x * bitsPerPixel;
      if (bitsPerPixel < 8) {
        // Pixels under 8 bits fill each byte from the high bit, so at 4 bits pixel 0 shifts by 4
        // and pixel 1 by 0.
        bytes[bit / 8] |= static_cast<uint8_t>(row[x] << (8 - bitsPerPixel - bit % 8));
      } else {
        for (int b = 0; b < bitsPerPixel / 8; ++b) bytes[bit / 8 + b] = static_cast<uint8_t>(row[x] >> (8 * b));
      }
    }
    stored.insert(stored.end(), bytes.begin(), bytes.end());
  }
  return stored;
}

}  // namespace fixtures

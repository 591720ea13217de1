// BMP fixtures written byte by byte, since no library at hand writes the
// headers, masks and alpha kinds that real files carry (OpenCV writes only
// plain 8- and 24-bit files).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

struct BmpPicture {
  int width = 0;
  int height = 0;
  bool topDown = false;         // stored with a negative height
  uint32_t headerSize = 40;     // 12 (OS/2), 40, 52, 56, 108 or 124
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;     // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
  std::vector<uint32_t> masks;  // red, green, blue[, alpha]: after a 40-byte header, else inside it
  std::vector<std::array<uint8_t, 3>> palette;  // RGB
  std::vector<uint8_t> pixelData;               // as stored
  std::vector<uint8_t> iccProfile;              // embedded in a 124-byte header
};

NSDataPtr bmp(const BmpPicture& picture);

// Rows of pixel values (palette indices, or pixels packed as the masks or
// 0xRRGGBB say), the top row first, stored as BMP stores them: each value
// at `bitsPerPixel` bits, little-endian, rows padded to four bytes and
// bottom-up unless `topDown`.
std::vector<uint8_t> bmpRows(const std::vector<std::vector<uint32_t>>& rows, int bitsPerPixel, bool topDown = false);

}  // namespace fixtures

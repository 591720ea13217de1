/*
 * Builds PNG files in memory by driving libpng's writer from a PngPicture description. png() packs
 * each row's samples at the requested bit depth, sets the header and any requested tRNS, sRGB,
 * gAMA, cHRM and iCCP chunks, then writes through a callback that appends to a byte vector.
 * iccProfile() builds a minimal big-endian ICC header that a picture's iccProfile field can carry
 * into iCCP.
 */
#include "tests/platform/uikit/PngFixtures.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace fixtures {
namespace {

// Gray and palette pictures store one sample per pixel, and so does any colour type not listed.
int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // gray, palette
  }
}

// One row packed at `bitDepth`, big-endian and most significant bits first,
// as PNG stores it.
std::vector<uint8_t> packRow(const uint16_t* samples, size_t count, int bitDepth) {
  // The byte count rounds the bits up: 4 samples at 2 bits take 1 byte, and 4 samples at 16 bits
  // take 8 bytes. Each sample must fit in `bitDepth` bits.
  std::vector<uint8_t> row((count * static_cast<size_t>(bitDepth) + 7) / 8, 0);
  for (size_t i = 0; i < count; ++i) {
    if (bitDepth == 16) {
      row[2 * i] = static_cast<uint8_t>(samples[i] >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(samples[i]);
    } else {
      const size_t bit = i * static_cast<size_t>(bitDepth);
      // The shift puts the first sample in the top bits. At 2 bits, sample i = 1 starts at bit 2
      // and is shifted left by 8 - 2 - 2 = 4.
      row[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - bitDepth - bit % 8));
    }
  }
  return row;
}

// This is libpng's write callback. The I/O pointer is the byte vector that png() registers with
// png_set_write_fn.
void appendTo(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

NSDataPtr png(const PngPicture& picture) {
  // Everything with a destructor is made before libpng may jump back.
  std::vector<uint8_t> bytes;
  std::vector<png_color> colours;
  for (const auto& c : picture.palette) colours.push_back({c[0], c[1], c[2]});
  // This counts samples per row, not bytes; packRow turns it into bytes.
  const size_t perRow = static_cast<size_t>(picture.width) * channelsOf(picture.colourType);
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(packRow(picture.samples.data() + y * perRow, perRow, picture.bitDepth));
  }
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) rowPointers.push_back(row.data());
  // png_color_16 holds an index, red, green, blue and gray. The first transparent value fills both
  // red and gray, so a gray picture's tRNS key is t[0].
  png_color_16 transparent{};
  if (picture.transparent) {
    const auto& t = *picture.transparent;
    transparent = {0, t[0], t[1], t[2], t[0]};
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp to this point. The write structures are destroyed here and
  // the failure becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng refused the PNG fixture");
  }
  png_set_write_fn(png, &bytes, appendTo, nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colourType,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // Palette alpha wins if both kinds of tRNS are given, because a file holds only one tRNS chunk.
  if (!picture.paletteAlpha.empty()) {
    png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
  } else if (picture.transparent) {
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  if (picture.sRGB) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (picture.gamma) png_set_gAMA(png, info, *picture.gamma);
  if (picture.chromaticities) png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
  if (!picture.iccProfile.empty()) {
    png_set_iCCP(png, info, "fixture", PNG_COMPRESSION_TYPE_BASE, picture.iccProfile.data(),
                 static_cast<png_uint_32>(picture.iccProfile.size()));
  }
  // The header chunks, then all rows, then the trailer: libpng needs this order.
  png_write_info(png, info);
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return NSData::dataWithVector(std::move(bytes));
}

// The profile is 132 bytes: a 128-byte header plus a 4-byte tag count. put32 writes each field
// big-endian, as ICC requires.
std::vector<uint8_t> iccProfile(const char (&space)[5]) {
  std::vector<uint8_t> profile(132, 0);
  const auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  put32(0, static_cast<uint32_t>(profile.size()));
  put32(8, 0x02100000);  // version 2.1
  // The device class is "prtr" for CMYK and "mntr" for any other space.
  std::memcpy(&profile[12], std::strcmp(space, "CMYK") == 0 ? "prtr" : "mntr", 4);
  std::memcpy(&profile[16], space, 4);
  std::memcpy(&profile[20], "XYZ ", 4);
  std::memcpy(&profile[36], "acsp", 4);
  put32(68, 0x0000F6D6);  // D50 illuminant
  put32(72, 0x00010000);
  put32(76, 0x0000D32D);
  return profile;  // the tag count at 128 stays 0
}

}  // namespace fixtures

// PNG fixtures written through libpng itself, so that a test chooses the
// stored samples, the bit depth and every colour chunk, and knows exactly
// what the file holds.
//
// Throws std::runtime_error when libpng refuses the description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

struct PngPicture {
  int width = 0;
  int height = 0;
  int colourType = 0;  // PNG_COLOR_TYPE_GRAY, _RGB, _PALETTE, _GRAY_ALPHA, _RGB_ALPHA
  int bitDepth = 8;    // 1, 2, 4, 8 or 16, as the colour type allows
  // Every channel of every pixel, rows back to back, at the bit depth.
  std::vector<uint16_t> samples;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<uint8_t> paletteAlpha;                    // tRNS of a palette
  std::optional<std::array<uint16_t, 3>> transparent;  // tRNS of gray (first value) or RGB
  bool sRGB = false;
  std::optional<double> gamma;      // gAMA: the file's encoding exponent, 1/2.2 for sRGB-like
  bool chromaticities = false;      // cHRM with the sRGB primaries and white
  std::vector<uint8_t> iccProfile;  // iCCP
  bool interlaced = false;
};

NSDataPtr png(const PngPicture& picture);

// A minimal ICC profile (header and an empty tag table) whose data colour
// space is `space` ("RGB ", "GRAY" or "CMYK").
std::vector<uint8_t> iccProfile(const char (&space)[5]);

}  // namespace fixtures

// TIFF fixtures written through libtiff itself, so that a test chooses the
// stored samples, the alpha kind (ExtraSamples), the layout and the
// orientation tag. OpenCV's TIFF writer cannot: it writes no ExtraSamples.
//
// Throws std::runtime_error when libtiff refuses the description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

enum class TiffLayout { Strips, PlanarStrips, Tiles };

struct TiffPicture {
  int width = 0;
  int height = 0;
  int photometric = 2;  // PHOTOMETRIC_RGB; 0 min-is-white, 1 min-is-black, 3 palette, 5 separated (CMYK)
  int samplesPerPixel = 3;
  int bitsPerSample = 8;  // 1, 2, 4, 8 or 16
  // ExtraSamples of the one sample past the colour: 0 unspecified, 1
  // associated alpha, 2 unassociated alpha; none writes no tag.
  std::optional<uint16_t> extraSample;
  // Every sample of every pixel, rows back to back, at the bit depth.
  std::vector<uint16_t> samples;
  std::vector<std::array<uint16_t, 3>> colourMap;  // 16-bit entries, 2^bitsPerSample of them
  TiffLayout layout = TiffLayout::Strips;
  int orientation = 1;  // the Orientation tag (1 to 8)
  std::vector<uint8_t> iccProfile;
};

NSDataPtr tiff(const TiffPicture& picture);

}  // namespace fixtures

// GIF fixtures written through giflib's EGif functions: animations whose
// frames sit where a test puts them, interlaced or not, with their own
// colour tables and transparent indices.
//
// Throws std::runtime_error when giflib refuses the description.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;                      // rows top to bottom
  std::vector<std::array<uint8_t, 3>> colourTable;  // the frame's own; none uses the global one
  int transparentIndex = -1;
  bool interlaced = false;
};

NSDataPtr gifAnimation(int screenWidth, int screenHeight, const std::vector<std::array<uint8_t, 3>>& globalTable,
                       const std::vector<GifFrame>& frames);

}  // namespace fixtures

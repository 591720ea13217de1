// WebP fixtures assembled through libwebpmux: animations whose frames sit
// where a test puts them, and still pictures with ICC and EXIF chunks.
//
// Throws std::runtime_error when libwebp refuses the description.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

struct WebPFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows back to back
  int x = 0;                  // even offsets on the canvas (WebP stores them halved)
  int y = 0;
};

// A lossless animation of `frames` on a canvas of `width` x `height`.
NSDataPtr webpAnimation(int width, int height, const std::vector<WebPFrame>& frames);

// A lossless still picture with the chunks given (empty ones are left out).
NSDataPtr webpWithChunks(const WebPFrame& picture, const std::vector<uint8_t>& iccProfile,
                         const std::vector<uint8_t>& exif);

}  // namespace fixtures

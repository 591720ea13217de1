// Encoded photo fixtures, made by the tests themselves with the libraries.
//
// Pixels come in as tightly packed RGB (or gray, CMYK, RGBA) rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

// A w x h RGB picture whose left half is `left` and right half `right`.
std::vector<uint8_t> twoToneRgb(int width, int height, std::array<uint8_t, 3> left,
                                std::array<uint8_t, 3> right);

NSDataPtr jpegRgb(const std::vector<uint8_t>& rgb, int width, int height, int quality = 95);
NSDataPtr jpegGray(const std::vector<uint8_t>& gray, int width, int height);
// CMYK as Adobe's software stores it: inverted, under its APP14 segment.
NSDataPtr jpegCmyk(const std::vector<uint8_t>& cmyk, int width, int height);
NSDataPtr jpegProgressive(const std::vector<uint8_t>& rgb, int width, int height);
// `jpeg` with an EXIF block holding only the orientation.
NSDataPtr withExifOrientation(const NSDataPtr& jpeg, int orientation);

// `jpeg` without its quantisation tables (DQT segments): the header still
// reads, but the body does not decode.
NSDataPtr withoutQuantisationTables(const NSDataPtr& jpeg);

// Through OpenCV's encoders: ".png", ".tiff", ".bmp". RGBA gives alpha.
NSDataPtr encodeWithOpenCV(const char* extension, const std::vector<uint8_t>& pixels, int width,
                           int height, int channels);
NSDataPtr webpLossless(const std::vector<uint8_t>& rgba, int width, int height);
NSDataPtr gifIndexed(const std::vector<uint8_t>& indices, int width, int height,
                     const std::vector<std::array<uint8_t, 3>>& palette, int transparentIndex = -1);
// `gif` whose logical screen declares `width` x `height` (0: no size).
NSDataPtr withGifScreen(const NSDataPtr& gif, uint16_t width, uint16_t height);
NSDataPtr heic(const std::vector<uint8_t>& rgb, int width, int height);
// `isoMedia` (a HEIC, say) with another major brand in its "ftyp" box; the
// compatible brands stay as they were.
NSDataPtr withMajorBrand(const NSDataPtr& isoMedia, std::string_view brand);

// A valid small PNG whose header declares `width` x `height` pixels.
NSDataPtr pngDeclaring(uint32_t width, uint32_t height);

}  // namespace fixtures

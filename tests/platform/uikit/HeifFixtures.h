// HEIF and AVIF fixtures written through libheif's encoders, with the
// orientation boxes, crop and metadata a test chooses.
//
// Each maker answers null when this machine's libheif has no encoder for
// the codec; tests skip then.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/NSData.h"

namespace fixtures {

enum class HeifCodec { Hevc, Av1 };

// How the encoder trims a picture whose size the codec cannot code
// exactly: a grid of one padded tile whose output is the picture (libheif's
// default, for the platform's own decoder), or a clean aperture box.
enum class HeifCrop { GridWrapper, CleanAperture };

struct HeifPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows back to back, RGB or, with `alpha`, RGBA
  bool alpha = false;
  int bitDepth = 8;                  // above 8, the samples are `deepPixels`
  std::vector<uint16_t> deepPixels;  // laid out as `pixels`
  bool premultiplied = false;  // the RGBA samples are premultiplied, and the file says so
  HeifCodec codec = HeifCodec::Hevc;
  int orientation = 1;  // EXIF numbering; libheif writes it as irot and imir boxes
  HeifCrop crop = HeifCrop::GridWrapper;
  std::vector<uint8_t> exif;  // a TIFF-headed EXIF block to attach, if any
  int quality = 95;
  bool lossless = false;
};

NSDataPtr heif(const HeifPicture& picture);

// A TIFF-headed EXIF block (as HEIF stores it) holding only an orientation.
std::vector<uint8_t> exifBlockWithOrientation(int orientation);

}  // namespace fixtures

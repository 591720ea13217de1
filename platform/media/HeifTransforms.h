// The geometry a HEIF or AVIF file asks of its primary image: the
// transformative properties of the primary item (clean aperture "clap",
// rotation "irot", mirror "imir"), applied in the order the item's property
// associations ("ipma") list them, to the coded picture.
//
// The platform keeps the coded picture unturned: a decoder crops it to the
// clean aperture and the rotations and mirrors become one orientation tag,
// as an EXIF orientation does for a JPEG. So a phone photo taken upright in
// portrait is landscape pixels tagged as turned a quarter turn.
//
// Mirror axes are read as libheif writes and reads them (and as phones
// write them): axis 0 flips top and bottom, axis 1 flips left and right.
//
// Pure functions over bytes: thread-safe, never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct HeifTransform {
  enum class Kind { CleanAperture, Rotation, Mirror };
  Kind kind = Kind::Rotation;
  int anticlockwiseQuarterTurns = 0;  // Rotation: 0 to 3
  int mirrorAxis = 0;                 // Mirror: 0 top-bottom flip, 1 left-right flip
  // CleanAperture: width, height and the offsets of its centre from the
  // picture's centre, as fractions (numerator, denominator).
  int64_t widthN = 0, widthD = 1, heightN = 0, heightD = 1;
  int64_t horizontalOffsetN = 0, horizontalOffsetD = 1, verticalOffsetN = 0, verticalOffsetD = 1;
};

// The primary item's transformative properties in order; none for a file
// whose boxes do not tell (no meta, no primary item, damaged boxes).
std::vector<HeifTransform> readHeifPrimaryTransforms(std::span<const uint8_t> file);

// The EXIF orientation (1 to 8) that shows the coded picture as the
// rotations and mirrors of `transforms` do; 1 for none.
int heifExifOrientation(const std::vector<HeifTransform>& transforms);

struct HeifCrop {
  int64_t x = 0, y = 0, width = 0, height = 0;  // in the coded picture
};

// The part of a coded picture of `codedWidth` x `codedHeight` that the
// clean apertures of `transforms` keep (a clean aperture after a quarter
// turn is measured on the turned picture, and mapped back here); the whole
// picture when there is none. Nullopt for a clean aperture that cannot be
// (a zero denominator, no width, nothing left of the picture).
std::optional<HeifCrop> heifCrop(const std::vector<HeifTransform>& transforms, int64_t codedWidth,
                                 int64_t codedHeight);

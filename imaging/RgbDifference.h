// RgbDifference: the exact sum of squared differences of two pictures'
// red, green and blue bytes, the quantity under the similarity score's root,
// for one pair or for one first picture against several second pictures.
//
// RgbRows borrows pixels that someone else keeps alive for the duration of
// the call: rows `bytesPerRow` apart (padding after a row's pixels is never
// read), pixels of 3 or 4 bytes with red, green and blue in bytes 0-2 (a 4th
// byte is never read). The sum is an exact 64-bit integer; below 2^53 (any
// picture under 46 billion pixels) it converts to a double exactly, so its
// root is the double cv::norm(NORM_L2) gives for the same two 3-channel
// matrices. Pure functions; thread-safe. Nothing fails at run time: the
// sizes are the caller's to get right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct RgbRows {
  const uint8_t* data = nullptr;
  size_t bytesPerRow = 0;
  size_t bytesPerPixel = 0;  // 3 or 4
};

// Both pictures must be `width` x `height` pixels.
uint64_t sumOfSquaredRgbDifferences(const RgbRows& first, const RgbRows& second, size_t width,
                                    size_t height);

// sums[i] = sumOfSquaredRgbDifferences(first, seconds[i], width, height),
// equal bit for bit, for pictures that are all `width` x `height` pixels
// (each second with a pixel size and row stride of its own). `sums` has as
// many elements as `seconds` (checked in checked builds) and overlaps no
// picture. The first picture is read once for all the seconds rather than
// once per pair, which is where a batch saves over single pairs when
// memory, not arithmetic, bounds the sum.
void sumsOfSquaredRgbDifferences(const RgbRows& first, std::span<const RgbRows> seconds,
                                 size_t width, size_t height, std::span<uint64_t> sums);

// How many rows of pictures `width` pixels wide the batch reads at a time:
// the first picture's rows are read from memory once per strip and from
// the core's cache for every second after the first. Tests use it to pick
// heights that do and do not divide into strips.
size_t rgbDifferenceStripRows(size_t width);

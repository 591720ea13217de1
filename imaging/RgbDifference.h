// RgbDifference: the exact sum of squared differences of two pictures'
// red, green and blue bytes, the quantity under the similarity score's root.
//
// RgbRows borrows pixels that someone else keeps alive for the duration of
// the call: rows `bytesPerRow` apart (padding after a row's pixels is never
// read), pixels of 3 or 4 bytes with red, green and blue in bytes 0-2 (a 4th
// byte is never read). The sum is an exact 64-bit integer; below 2^53 (any
// picture under 46 billion pixels) it converts to a double exactly, so its
// root is the double cv::norm(NORM_L2) gives for the same two 3-channel
// matrices. Pure function; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

struct RgbRows {
  const uint8_t* data = nullptr;
  size_t bytesPerRow = 0;
  size_t bytesPerPixel = 0;  // 3 or 4
};

// Both pictures must be `width` x `height` pixels.
uint64_t sumOfSquaredRgbDifferences(const RgbRows& first, const RgbRows& second, size_t width,
                                    size_t height);

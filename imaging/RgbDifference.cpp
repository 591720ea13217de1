#include "imaging/RgbDifference.h"

#include <algorithm>
#include <opencv2/core/hal/intrin.hpp>

#include "platform/foundation/DebugCheck.h"

namespace {

// One pixel contributes at most 3 * 255^2 = 195075; a 32-bit partial sum
// holds the contributions of 22 017 such pixels, so partial sums move into
// 64 bits well before that.
constexpr size_t kPixelsPerPartialSum = 16384;

template <size_t FirstBytes, size_t SecondBytes>
uint64_t scalarRowSum(const uint8_t* first, const uint8_t* second, size_t pixels) {
  uint64_t total = 0;
  for (size_t start = 0; start < pixels; start += kPixelsPerPartialSum) {
    const size_t end = std::min(pixels, start + kPixelsPerPartialSum);
    uint32_t partial = 0;
    for (size_t i = start; i < end; ++i) {
      const uint8_t* a = first + i * FirstBytes;
      const uint8_t* b = second + i * SecondBytes;
      for (size_t c = 0; c < 3; ++c) {
        const int d = int{a[c]} - int{b[c]};
        partial += static_cast<uint32_t>(d * d);
      }
    }
    total += partial;
  }
  return total;
}

template <size_t FirstBytes, size_t SecondBytes>
uint64_t rowSum(const uint8_t* first, const uint8_t* second, size_t pixels) {
  return scalarRowSum<FirstBytes, SecondBytes>(first, second, pixels);
}

// Four-byte pixels on both sides, the layout of decoded photos and of
// drawings: four pixels at a time, the fourth byte of each masked off before
// squaring. Each 32-bit lane gathers one pixel's three squares per step.
template <>
uint64_t rowSum<4, 4>(const uint8_t* first, const uint8_t* second, size_t pixels) {
  uint64_t total = 0;
  size_t i = 0;
#if CV_SIMD128
  const cv::v_uint8x16 colourBytes = cv::v_reinterpret_as_u8(cv::v_setall_u32(0x00FFFFFFu));
  const size_t wholeSteps = pixels & ~size_t{3};
  while (i < wholeSteps) {
    const size_t end = std::min(wholeSteps, i + kPixelsPerPartialSum * 4);
    cv::v_uint32x4 partial = cv::v_setzero_u32();
    for (; i < end; i += 4) {
      const cv::v_uint8x16 difference =
          cv::v_absdiff(cv::v_load(first + 4 * i), cv::v_load(second + 4 * i)) & colourBytes;
      partial = cv::v_dotprod_expand(difference, difference, partial);
    }
    cv::v_uint64x2 low, high;
    cv::v_expand(partial, low, high);
    total += cv::v_reduce_sum(low + high);
  }
#endif
  return total + scalarRowSum<4, 4>(first + 4 * i, second + 4 * i, pixels - i);
}

// The sum over rows [top, top + rows) of one pair of pictures.
template <size_t FirstBytes, size_t SecondBytes>
uint64_t stripSum(const RgbRows& first, const RgbRows& second, size_t width, size_t top,
                  size_t rows) {
  uint64_t total = 0;
  for (size_t row = top; row < top + rows; ++row) {
    total += rowSum<FirstBytes, SecondBytes>(first.data + row * first.bytesPerRow,
                                             second.data + row * second.bytesPerRow, width);
  }
  return total;
}

using StripSum = uint64_t (*)(const RgbRows&, const RgbRows&, size_t, size_t, size_t);

StripSum stripSumFor(const RgbRows& first, const RgbRows& second) {
  const bool firstWide = first.bytesPerPixel == 4;
  const bool secondWide = second.bytesPerPixel == 4;
  if (firstWide && secondWide) return &stripSum<4, 4>;
  if (firstWide) return &stripSum<4, 3>;
  if (secondWide) return &stripSum<3, 4>;
  return &stripSum<3, 3>;
}

// A strip holds about 1 MiB of the first picture (of 4-byte pixels; 3-byte
// ones fill three quarters of it). Chosen by measuring 12-megapixel bitmaps
// on 8 cores with 1 MiB of L2 each and 32 MiB of L3 between them
// (bench/imaging/RgbDifferenceBench.cpp, with the strip varied):
// - Each strip starts a new stream through every second picture, and the
//   start of a stream waits on memory until the prefetchers catch up.
//   Against 16 single pairs on one thread, a batch of 16 in strips of
//   16 KiB took 47 % longer, of 64 KiB 24 %, of 256 KiB 18 %, of 512 KiB
//   3 %, of 1 MiB no longer; so strips small enough to stay in the L1 or
//   the L2 lose more than they save.
// - The first picture's strip must stay in cache until the last second has
//   been read; at 1 MiB that is the L3 more than the L2. On all 8 cores,
//   strips of 1 to 4 MiB (8 to 32 MiB of L3 together) cut the time per
//   pair by about a quarter; strips of 8 MiB, past the L3, lost most of it.
// 1 MiB is the smallest strip that pays for no stream restarts, and takes
// the least of the L3, which the rest of the process (decoding) shares.
constexpr size_t kStripBytes = size_t{1} << 20;

}  // namespace

size_t rgbDifferenceStripRows(size_t width) {
  return std::max<size_t>(1, kStripBytes / std::max<size_t>(1, width * 4));
}

void sumsOfSquaredRgbDifferences(const RgbRows& first, std::span<const RgbRows> seconds,
                                 size_t width, size_t height, std::span<uint64_t> sums) {
  QV_DCHECK(sums.size() == seconds.size());
  std::fill(sums.begin(), sums.end(), uint64_t{0});
  const size_t stripRows = rgbDifferenceStripRows(width);
  for (size_t top = 0; top < height; top += stripRows) {
    const size_t rows = std::min(stripRows, height - top);
    for (size_t i = 0; i < seconds.size(); ++i) {
      sums[i] += stripSumFor(first, seconds[i])(first, seconds[i], width, top, rows);
    }
  }
}

uint64_t sumOfSquaredRgbDifferences(const RgbRows& first, const RgbRows& second, size_t width,
                                    size_t height) {
  uint64_t sum = 0;
  sumsOfSquaredRgbDifferences(first, std::span(&second, 1), width, height, std::span(&sum, 1));
  return sum;
}

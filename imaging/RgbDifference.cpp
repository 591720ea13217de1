#include "imaging/RgbDifference.h"

#include <algorithm>
#include <opencv2/core/hal/intrin.hpp>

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

template <size_t FirstBytes, size_t SecondBytes>
uint64_t pictureSum(const RgbRows& first, const RgbRows& second, size_t width, size_t height) {
  uint64_t total = 0;
  for (size_t row = 0; row < height; ++row) {
    total += rowSum<FirstBytes, SecondBytes>(first.data + row * first.bytesPerRow,
                                             second.data + row * second.bytesPerRow, width);
  }
  return total;
}

}  // namespace

uint64_t sumOfSquaredRgbDifferences(const RgbRows& first, const RgbRows& second, size_t width,
                                    size_t height) {
  const bool firstWide = first.bytesPerPixel == 4;
  const bool secondWide = second.bytesPerPixel == 4;
  if (firstWide && secondWide) return pictureSum<4, 4>(first, second, width, height);
  if (firstWide) return pictureSum<4, 3>(first, second, width, height);
  if (secondWide) return pictureSum<3, 4>(first, second, width, height);
  return pictureSum<3, 3>(first, second, width, height);
}

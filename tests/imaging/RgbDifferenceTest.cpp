#include "imaging/RgbDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// How one picture lays out its pixels in memory.
struct Layout {
  size_t bytesPerPixel;
  size_t padding;  // bytes after each row's pixels
};

constexpr Layout kLayouts[] = {{4, 0}, {3, 0}, {4, 12}, {3, 5}};

// A picture whose buffer ends right after its last pixel, so that a read
// past it shows under AddressSanitizer; padding and the fourth bytes hold
// the same noise as the colours, so a sum that reads them is off.
struct Picture {
  std::vector<uint8_t> bytes;
  RgbRows rows;

  Picture(size_t width, size_t height, Layout layout, std::mt19937& random) {
    const size_t bytesPerRow = width * layout.bytesPerPixel + layout.padding;
    bytes.resize((height - 1) * bytesPerRow + width * layout.bytesPerPixel);
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const uint32_t word = random();
      std::memcpy(bytes.data() + i, &word, std::min<size_t>(4, bytes.size() - i));
    }
    rows = RgbRows{bytes.data(), bytesPerRow, layout.bytesPerPixel};
  }
};

// The sum spelled out byte by byte.
uint64_t plainSum(const RgbRows& a, const RgbRows& b, size_t width, size_t height) {
  uint64_t sum = 0;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < 3; ++c) {
        const int64_t d = int64_t{a.data[y * a.bytesPerRow + x * a.bytesPerPixel + c]} -
                          int64_t{b.data[y * b.bytesPerRow + x * b.bytesPerPixel + c]};
        sum += static_cast<uint64_t>(d * d);
      }
    }
  }
  return sum;
}

// Row tails show in the width alone, strip ends in the height alone, so
// every width meets short heights and two widths meet the strip's edges.
std::vector<std::pair<size_t, size_t>> shapes() {
  std::vector<std::pair<size_t, size_t>> shapes;
  for (const size_t width : {1, 3, 4, 5, 17, 4000}) {
    for (const size_t height : {1, 3}) shapes.emplace_back(width, height);
  }
  for (const size_t width : {5, 4000}) {
    const size_t strip = rgbDifferenceStripRows(width);
    for (const size_t height : {strip - 1, strip, strip + 1}) shapes.emplace_back(width, height);
  }
  return shapes;
}

}  // namespace

TEST(RgbDifferenceTest, BatchedSumsAreTheSinglePairSums) {
  constexpr size_t kMostSeconds = 9;
  std::mt19937 random(20240611);
  for (const auto& [width, height] : shapes()) {
    // Neighbours in the pool differ in layout, so the first and its
    // seconds, taken in turn from the pool, mix them all.
    std::vector<Picture> pool;
    for (size_t i = 0; i <= kMostSeconds; ++i) pool.emplace_back(width, height, kLayouts[i % std::size(kLayouts)], random);
    for (size_t k = 1; k <= kMostSeconds; ++k) {
      SCOPED_TRACE("width " + std::to_string(width) + ", height " + std::to_string(height) + ", k " +
                   std::to_string(k));
      const size_t firstAt = k % std::size(kLayouts);
      const RgbRows& first = pool[firstAt].rows;
      std::vector<RgbRows> seconds;
      for (size_t j = 1; j <= k; ++j) seconds.push_back(pool[(firstAt + j) % pool.size()].rows);
      std::vector<uint64_t> sums(k, 0xDEADBEEFDEADBEEFu);
      sumsOfSquaredRgbDifferences(first, seconds, width, height, sums);
      for (size_t j = 0; j < k; ++j) {
        const uint64_t expected = plainSum(first, seconds[j], width, height);
        EXPECT_EQ(sumOfSquaredRgbDifferences(first, seconds[j], width, height), expected) << "pair " << j;
        EXPECT_EQ(sums[j], expected) << "pair " << j;
      }
    }
  }
}

TEST(RgbDifferenceTest, BatchedSumIsExactPastThePartialSumBound) {
  // 70 001 pixels a row: past the pixels a 32-bit partial sum may take,
  // both in the four-pixel steps of 4-byte pairs and pixel by pixel for
  // 3-byte ones, and over 2^32 in all, across two strips. Every byte
  // differs by 255, the fourth included, which must not count.
  const size_t width = 70001;
  const size_t height = rgbDifferenceStripRows(width) + 1;
  std::vector<uint8_t> black(height * width * 4, 0);
  std::vector<uint8_t> white4(height * width * 4, 255);
  std::vector<uint8_t> white3(height * width * 3, 255);
  const RgbRows first{black.data(), width * 4, 4};
  const std::vector<RgbRows> seconds = {
      {white4.data(), width * 4, 4}, {white3.data(), width * 3, 3}, first};
  std::vector<uint64_t> sums(seconds.size());
  sumsOfSquaredRgbDifferences(first, seconds, width, height, sums);
  const uint64_t most = uint64_t{height} * width * 3 * 255 * 255;
  EXPECT_EQ(sums, (std::vector<uint64_t>{most, most, 0}));
  EXPECT_EQ(sumOfSquaredRgbDifferences({white3.data(), width * 3, 3}, first, width, height), most);
}

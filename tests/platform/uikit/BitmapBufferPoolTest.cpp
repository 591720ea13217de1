#include "platform/uikit/BitmapBufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/uikit/ImageDecoding.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

constexpr size_t kKiB = size_t{1} << 10;
constexpr size_t kMiB = size_t{1} << 20;

TEST(BitmapBufferPoolTest, ReusesAFreedBufferOfTheSameSizeButNeverOneInUse) {
  struct Case {
    const char* name;
    size_t bytes;
  };
  const Case cases[] = {
      {"page-sized mapping", 300 * kKiB + 5},
      {"huge-page mapping", 3 * kMiB + 5},
  };
  for (const Case& c : cases) {
    BitmapBufferPool pool(BitmapBufferPool::Storage::Mapped, 64 * kMiB);
    BitmapBuffer first = pool.take(c.bytes);
    ASSERT_NE(first.data(), nullptr) << c.name;
    EXPECT_GE(first.capacity(), c.bytes) << c.name;
    EXPECT_TRUE(first.knownZero()) << c.name;
    if (c.bytes >= BitmapBufferPool::kHugePageBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data()) % BitmapBufferPool::kHugePageBytes, 0u) << c.name;
    }
    std::memset(first.data(), 0xAB, c.bytes);

    const BitmapBuffer second = pool.take(c.bytes);  // while the first is in use
    EXPECT_NE(second.data(), first.data()) << c.name;

    uint8_t* const firstData = first.data();
    first.reset();
    EXPECT_EQ(pool.spareBytes(), second.capacity()) << c.name;
    const BitmapBuffer reused = pool.take(c.bytes);
    EXPECT_EQ(reused.data(), firstData) << c.name;
    EXPECT_FALSE(reused.knownZero()) << c.name;
    EXPECT_EQ(pool.spareBytes(), 0u) << c.name;

    // Another capacity does not get it.
    BitmapBuffer other = pool.take(c.bytes * 2);
    EXPECT_NE(other.data(), firstData) << c.name;
  }
}

TEST(BitmapBufferPoolTest, KeepsSpareWithinItsBoundLettingTheLongestUnusedGo) {
  const size_t bytes = 400 * kKiB;
  BitmapBufferPool pool(BitmapBufferPool::Storage::Mapped, 1 * kMiB);  // room for two spare
  BitmapBuffer a = pool.take(bytes), b = pool.take(bytes), c = pool.take(bytes);
  uint8_t* const bData = b.data();
  uint8_t* const cData = c.data();
  a.reset();
  b.reset();
  c.reset();
  EXPECT_EQ(pool.spareBytes(), 2 * bytes);

  const BitmapBuffer newest = pool.take(bytes);
  const BitmapBuffer older = pool.take(bytes);
  const BitmapBuffer fresh = pool.take(bytes);
  EXPECT_EQ(newest.data(), cData);
  EXPECT_EQ(older.data(), bData);
  EXPECT_TRUE(fresh.knownZero());
  EXPECT_EQ(pool.spareBytes(), 0u);

  // A buffer larger than the whole bound is never kept.
  pool.take(2 * kMiB).reset();
  EXPECT_EQ(pool.spareBytes(), 0u);
}

TEST(BitmapBufferPoolTest, SmallBuffersAndHeapStorageKeepNothing) {
  BitmapBufferPool mapped(BitmapBufferPool::Storage::Mapped, 64 * kMiB);
  BitmapBuffer small = mapped.take(BitmapBufferPool::kMappedBufferBytes - 1);
  ASSERT_NE(small.data(), nullptr);
  std::memset(small.data(), 1, small.capacity());
  small.reset();
  EXPECT_EQ(mapped.spareBytes(), 0u);
  EXPECT_EQ(mapped.take(0).data(), nullptr);

  BitmapBufferPool heap(BitmapBufferPool::Storage::Heap, 64 * kMiB);
  BitmapBuffer large = heap.take(3 * kMiB);
  ASSERT_NE(large.data(), nullptr);
  EXPECT_FALSE(large.knownZero());
  std::memset(large.data(), 1, large.capacity());
  large.reset();
  EXPECT_EQ(heap.spareBytes(), 0u);
}

// Decoders that leave pixels unwritten (a truncated file, transparent
// pixels) must not show what the reused buffer held before.
TEST(BitmapBufferPoolTest, DecodingIntoReusedMemoryShowsNoStaleContent) {
  const int side = 256;  // 256 KiB of four-byte pixels: a pooled size
  const size_t bytes = size_t{side} * side * 4;
  const size_t maxPixels = size_t{1} << 30;
  const auto jpeg = fixtures::jpegRgb(fixtures::twoToneRgb(side, side, {200, 30, 40}, {20, 60, 220}), side, side);
  std::vector<uint8_t> indices(bytes / 4);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 3);
  struct Case {
    const char* name;
    NSDataPtr data;
    std::optional<DecodedPixels> (*decode)(const NSData&, size_t);
  };
  const Case cases[] = {
      {"truncated JPEG", NSData::dataWithBytes(jpeg->bytes(), jpeg->length() / 3), decodeJPEG},
      {"GIF with transparent pixels",
       fixtures::gifIndexed(indices, side, side, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}}, 0), decodeGIF},
  };
  BitmapBufferPool& pool = BitmapBufferPool::shared();
  for (const Case& c : cases) {
    auto decodeOver = [&](uint8_t stale) {
      BitmapBuffer previous = pool.take(bytes);
      std::memset(previous.data(), stale, bytes);
      uint8_t* const previousData = previous.data();
      previous.reset();
      auto pixels = c.decode(*c.data, maxPixels);
      EXPECT_TRUE(pixels.has_value()) << c.name;
      if (!pixels) return std::vector<uint8_t>{};
      if (pool.spareByteBound() > 0) {
        EXPECT_EQ(pixels->bytes.data(), previousData) << c.name;
      }
      return std::vector<uint8_t>(pixels->bytes.data(), pixels->bytes.data() + pixels->bytes.size());
    };
    const std::vector<uint8_t> overOnes = decodeOver(0xFF);
    const std::vector<uint8_t> overPattern = decodeOver(0x5A);
    ASSERT_EQ(overOnes.size(), bytes) << c.name;
    EXPECT_TRUE(overOnes == overPattern) << c.name;
  }

  // A bitmap whose data is still in use keeps its buffer.
  auto held = decodeJPEG(*jpeg, maxPixels);
  ASSERT_TRUE(held.has_value());
  const NSDataPtr heldData = held->bytes.takeAsData();
  const std::vector<uint8_t> heldCopy(heldData->bytes(), heldData->bytes() + heldData->length());
  auto other = decodeJPEG(*cases[0].data, maxPixels);
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->bytes.data(), heldData->bytes());
  EXPECT_EQ(0, std::memcmp(heldData->bytes(), heldCopy.data(), heldCopy.size()));
}

}  // namespace

#include "platform/uikit/BitmapBufferPool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    if (c.bytes >= kHugePageBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data()) % kHugePageBytes, 0u) << c.name;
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

// Buffers of a huge-page capacity are mappings of their own; the slots of
// smaller ones are kept with their slabs (tested below).
TEST(BitmapBufferPoolTest, KeepsSpareWithinItsBoundLettingTheLongestUnusedGo) {
  const size_t bytes = 4 * kMiB;
  BitmapBufferPool pool(BitmapBufferPool::Storage::Mapped, 8 * kMiB);  // room for two spare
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
  pool.take(10 * kMiB).reset();
  EXPECT_EQ(pool.spareBytes(), 0u);
  // Nor does it push out spare that fits.
  pool.take(bytes).reset();
  pool.take(10 * kMiB).reset();
  EXPECT_EQ(pool.spareBytes(), bytes);
}

bool isMapped(const uint8_t* data, size_t bytes) {
  std::vector<unsigned char> residency((bytes + sysconf(_SC_PAGESIZE) - 1) / sysconf(_SC_PAGESIZE));
  if (mincore(const_cast<uint8_t*>(data), bytes, residency.data()) == 0) return true;
  EXPECT_EQ(errno, ENOMEM);
  return false;
}

bool isHugePageAligned(const uint8_t* data) {
  return reinterpret_cast<uintptr_t>(data) % kHugePageBytes == 0;
}

// 640 x 480 four-byte pixels, the size that fills a scan's cache by the thousand.
constexpr size_t kSmallPhotoBytes = 640 * 480 * 4;

TEST(BitmapBufferPoolTest, CutsSmallBuffersOutOfHugePageSlabs) {
  struct Case {
    const char* name;
    size_t bytes;
    size_t slotsPerSlab;  // the fewest wasting at most 3% of the slab, else the least wasteful
  };
  const Case cases[] = {
      {"640 x 480 bitmap, 5 in 6 MiB", kSmallPhotoBytes, 5},
      {"smallest mapped, 32 in 2 MiB", BitmapBufferPool::kMappedBufferBytes, 32},
      {"1.5 MiB, 4 in 6 MiB", 3 * kMiB / 2 - 100, 4},
      {"486 pages wastes 5% at any count, so 1", 486 * 4 * kKiB, 1},
  };
  for (const Case& c : cases) {
    BitmapBufferPool pool(BitmapBufferPool::Storage::Mapped, 64 * kMiB);
    std::vector<BitmapBuffer> buffers;
    for (size_t i = 0; i < 2 * c.slotsPerSlab; ++i) buffers.push_back(pool.take(c.bytes));
    const size_t capacity = buffers[0].capacity();
    EXPECT_GE(capacity, c.bytes) << c.name;
    EXPECT_EQ(capacity % sysconf(_SC_PAGESIZE), 0u) << c.name;
    for (size_t i = 0; i < buffers.size(); ++i) {
      EXPECT_TRUE(buffers[i].knownZero()) << c.name;
      EXPECT_EQ(buffers[i].capacity(), capacity) << c.name;
      const size_t slot = i % c.slotsPerSlab;
      const uint8_t* slabBase = buffers[i - slot].data();
      EXPECT_TRUE(isHugePageAligned(slabBase)) << c.name << ", slab of buffer " << i;
      EXPECT_EQ(buffers[i].data(), slabBase + slot * capacity) << c.name << ", buffer " << i;
    }
    // Two slabs, each slot its own: every byte written keeps its value.
    for (size_t i = 0; i < buffers.size(); ++i) std::memset(buffers[i].data(), static_cast<int>(i + 1), capacity);
    for (size_t i = 0; i < buffers.size(); ++i) {
      const uint8_t* data = buffers[i].data();
      EXPECT_TRUE(std::all_of(data, data + capacity, [&](uint8_t b) { return b == i + 1; })) << c.name << ", " << i;
    }
  }
}

TEST(BitmapBufferPoolTest, ReusesSlotsOnlyWithinTheirCapacityAndKnowsWhichAreFresh) {
  BitmapBufferPool pool(BitmapBufferPool::Storage::Mapped, 64 * kMiB);
  BitmapBuffer first = pool.take(kSmallPhotoBytes);
  BitmapBuffer second = pool.take(kSmallPhotoBytes);
  std::memset(first.data(), 0xCD, first.capacity());
  uint8_t* const firstData = first.data();
  first.reset();

  // A smaller capacity gets a slab of its own, not the spare slot nor the
  // fresh ones beside it.
  const BitmapBuffer smaller = pool.take(kSmallPhotoBytes / 2);
  EXPECT_TRUE(smaller.knownZero());
  EXPECT_TRUE(isHugePageAligned(smaller.data()));
  const uint8_t* const slabEnd = second.data() + 4 * second.capacity();
  EXPECT_TRUE(smaller.data() >= slabEnd || smaller.data() + smaller.capacity() <= firstData);

  const BitmapBuffer reused = pool.take(kSmallPhotoBytes);
  EXPECT_EQ(reused.data(), firstData);
  EXPECT_FALSE(reused.knownZero());
  EXPECT_EQ(reused.data()[0], 0xCD);  // memory is kept, content is not cleared

  // The slot after them was never handed out: still zero, and said so.
  const BitmapBuffer fresh = pool.take(kSmallPhotoBytes);
  EXPECT_EQ(fresh.data(), second.data() + second.capacity());
  EXPECT_TRUE(fresh.knownZero());
  EXPECT_TRUE(std::all_of(fresh.data(), fresh.data() + fresh.capacity(), [](uint8_t b) { return b == 0; }));
}

TEST(BitmapBufferPoolTest, UnmapsOnlySlabsWithNoSlotInUseTheLongestUnusedFirst) {
  const size_t bytes = 400 * kKiB;  // five to a 2 MiB slab
  const size_t slots = 5;
  BitmapBufferPool pool(BitmapBufferPool::Storage::Mapped, 5 * kMiB);  // two slabs' worth of spare
  std::vector<BitmapBuffer> buffers;
  for (size_t i = 0; i < 4 * slots; ++i) buffers.push_back(pool.take(bytes));
  auto slab = [&](size_t index) { return buffers[index * slots].data(); };
  uint8_t* const slabs[] = {slab(0), slab(1), slab(2), slab(3)};
  auto release = [&](size_t slabIndex, size_t count) {
    for (size_t i = 0; i < count; ++i) buffers[slabIndex * slots + i].reset();
  };
  std::memset(buffers[slots - 1].data(), 0x77, bytes);

  // Slab 0 keeps one slot in use, so it stays whatever its spare; the other
  // slabs go when spare exceeds the bound, the longest unused first.
  release(0, slots - 1);
  release(1, slots);
  release(2, slots);
  EXPECT_TRUE(isMapped(slabs[0], 2 * kMiB));
  EXPECT_FALSE(isMapped(slabs[1], 2 * kMiB));
  EXPECT_TRUE(isMapped(slabs[2], 2 * kMiB));
  EXPECT_EQ(pool.spareBytes(), (2 * slots - 1) * bytes);
  release(3, slots);
  EXPECT_TRUE(isMapped(slabs[0], 2 * kMiB));
  EXPECT_FALSE(isMapped(slabs[2], 2 * kMiB));
  EXPECT_TRUE(isMapped(slabs[3], 2 * kMiB));
  EXPECT_EQ(pool.spareBytes(), (2 * slots - 1) * bytes);
  EXPECT_EQ(buffers[slots - 1].data()[bytes - 1], 0x77);

  // The fullest slab's spare slot is taken before the more recently freed
  // ones of an unused slab, so that slab can drain.
  const BitmapBuffer taken = pool.take(bytes);
  EXPECT_EQ(taken.data(), slabs[0] + (slots - 2) * taken.capacity());

  // Once its last slot is back, a slab whose spare alone exceeds the bound
  // goes at once.
  BitmapBufferPool tight(BitmapBufferPool::Storage::Mapped, 1 * kMiB);
  std::vector<BitmapBuffer> few;
  for (size_t i = 0; i < slots; ++i) few.push_back(tight.take(bytes));
  uint8_t* const base = few[0].data();
  for (size_t i = 0; i + 1 < slots; ++i) few[i].reset();
  EXPECT_EQ(tight.spareBytes(), (slots - 1) * bytes);
  EXPECT_GT(tight.spareBytes(), tight.spareByteBound());
  EXPECT_TRUE(isMapped(base, 2 * kMiB));
  few.back().reset();
  EXPECT_EQ(tight.spareBytes(), 0u);
  EXPECT_FALSE(isMapped(base, 2 * kMiB));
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

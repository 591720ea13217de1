#include "platform/uikit/UIImage.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <string>
#include <thread>

#include "platform/foundation/PlatformSettings.h"
#include "platform/foundation/SanitizerBuild.h"
#include "platform/uikit/DecodedBitmapCache.h"
#include "platform/uikit/UIImageJPEGRepresentation.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

CGImageRef grayBitmap(size_t width, size_t height, uint8_t value) {
  return CGImageCreate(width, height, 8, 8, width, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone,
                       CGDataProviderCreateWithCFData(
                           NSData::dataWithVector(std::vector<uint8_t>(width * height, value))),
                       nullptr, false, kCGRenderingIntentDefault);
}

// The bytes of address space the process has mapped (VmSize).
size_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Draws `image` once with the address space capped 16 MiB above what is in
// use, then once without the cap: whether only the second gave a picture.
bool decodesOnlyOnceMemoryIsBack(const UIImagePtr& image) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  rlimit capped = limit;
  capped.rlim_cur = addressSpaceInUse() + (size_t{16} << 20);
  setrlimit(RLIMIT_AS, &capped);
  const bool failedWhileCapped = image && !image->CGImage();
  setrlimit(RLIMIT_AS, &limit);
  return failedWhileCapped && image->CGImage();
}

NSDataPtr smallJpeg(uint8_t shade) {
  return fixtures::jpegRgb(fixtures::twoToneRgb(32, 32, {shade, shade, shade}, {0, 0, 0}), 32, 32);
}

}  // namespace

TEST(UIImageTest, SizeIsBitmapOverScaleExchangedForQuarterTurns) {
  const CGImageRef bitmap = grayBitmap(200, 100, 0);
  for (int64_t tag = -1; tag <= 8; ++tag) {
    const auto image = UIImage::initWithCGImage(bitmap, 2, static_cast<UIImageOrientation>(tag));
    const bool quarter = tag == 2 || tag == 3 || tag == 6 || tag == 7;
    EXPECT_EQ(image->size(), quarter ? CGSizeMake(50, 100) : CGSizeMake(100, 50)) << tag;
    EXPECT_EQ(image->imageOrientation(), tag);
    EXPECT_EQ(image->CGImage(), bitmap);  // shared, not copied
  }
  EXPECT_EQ(UIImage::imageWithCGImage(bitmap)->scale(), 1.0);
  EXPECT_EQ(UIImage::initWithCGImage(bitmap, 0, UIImageOrientationUp)->scale(), 1.0);
  EXPECT_EQ(UIImage::imageWithCGImage(nullptr), nullptr);
}

TEST(UIImageTest, DescriptionNamesClassSizeScaleAndOrientation) {
  const auto image = UIImage::initWithCGImage(grayBitmap(4, 2, 0), 1, UIImageOrientationLeft);
  const std::string text = image->description();
  EXPECT_EQ(text.rfind("<UIImage: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("size {2, 4} scale 1 orientation 2"), std::string::npos) << text;
}

TEST(UIImageTest, AnImageMadeFromDataDecodesAtItsFirstUseOnly) {
  const uint64_t before = UIImage::decodeCount();
  const UIImagePtr image = UIImage::imageWithData(fixtures::withExifOrientation(smallJpeg(200), 6));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), CGSizeMake(32, 32));
  EXPECT_EQ(image->imageOrientation(), UIImageOrientationRight);
  EXPECT_EQ(UIImage::decodeCount(), before);
  const CGImageRef bitmap = image->CGImage();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(image->CGImage(), bitmap);
  EXPECT_EQ(UIImage::decodeCount(), before + 1);
}

TEST(UIImageTest, ABodyThatDoesNotDecodeAnswersAsNoPictureAndIsNotDecodedAgain) {
  const ScopedBitmapCacheBudget cacheOff(0);  // so that only the refusal can spare a decode
  const NSDataPtr jpeg = fixtures::jpegRgb(fixtures::twoToneRgb(40, 30, {200, 0, 0}, {0, 0, 200}), 40, 30);
  const UIImagePtr image = UIImage::imageWithData(fixtures::withoutQuantisationTables(jpeg));
  ASSERT_NE(image, nullptr);  // the header reads
  EXPECT_EQ(image->size(), CGSizeMake(40, 30));
  const uint64_t before = UIImage::decodeCount();
  EXPECT_EQ(image->CGImage(), nullptr);
  EXPECT_EQ(image->CGImage(), nullptr);
  EXPECT_EQ(UIImage::decodeCount(), before + 1);
  EXPECT_EQ(UIImageJPEGRepresentation(image, 1.0), nullptr);
}

TEST(UIImageTest, DrawsThatRunAtOnceShareOneDecode) {
  const UIImagePtr image = UIImage::imageWithData(smallJpeg(120));
  const uint64_t before = UIImage::decodeCount();
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const CGImage*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = image->CGImage().get();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(UIImage::decodeCount(), before + 1);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), seen[0]), kThreads);
}

// Memory that cannot be had says nothing about the data: the use at hand
// gets no picture, and the next one decodes. Run in a child process whose
// address space is capped below what the bitmap needs; sanitizers reserve
// address space of their own, so the cap would stop them first.
TEST(UIImageTest, AnAllocationFailureIsNotRemembered) {
  if (kSanitizerBuild) GTEST_SKIP() << "an address space cap stops the sanitizer first";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const NSDataPtr large = fixtures::jpegRgb(fixtures::twoToneRgb(3000, 2000, {200, 0, 0}, {0, 0, 200}), 3000, 2000);
  EXPECT_EXIT(std::_Exit(decodesOnlyOnceMemoryIsBack(UIImage::imageWithData(large)) ? 0 : 1),
      ::testing::ExitedWithCode(0), "");
}

TEST(UIImageTest, CachedBitmapIsReusedUntilTheCacheLetsItGo) {
  DecodedBitmapCache& cache = DecodedBitmapCache::shared();
  cache.removeAll();
  ScopedBitmapCacheBudget budget(32 * 32 * 4);  // room for exactly one bitmap
  const UIImagePtr first = UIImage::imageWithData(smallJpeg(200));
  const CGImage* firstBitmap = first->CGImage().get();
  EXPECT_EQ(first->CGImage().get(), firstBitmap);

  const UIImagePtr second = UIImage::imageWithData(smallJpeg(90));
  ASSERT_NE(second->CGImage(), nullptr);  // drawn: pushes the first out
  EXPECT_EQ(cache.usedBytes(), 32u * 32 * 4);
  const CGImageRef again = first->CGImage();  // decoded anew, same pixels
  ASSERT_NE(again, nullptr);
  EXPECT_NEAR(again->bytes()[0], 200, 4);

  ScopedBitmapCacheBudget off(0);  // nothing is kept
  EXPECT_EQ(cache.usedBytes(), 0u);
  EXPECT_NE(second->CGImage(), nullptr);  // still drawable, decoded on demand
  EXPECT_EQ(cache.usedBytes(), 0u);
}

TEST(UIImageTest, ImagesMadeInBulkDecodeNothingUntilDrawn) {
  DecodedBitmapCache& cache = DecodedBitmapCache::shared();
  cache.removeAll();
  ScopedBitmapCacheBudget budget(2 * 32 * 32 * 4);
  std::vector<UIImagePtr> list;
  for (uint8_t shade : {10, 20, 30, 40}) list.push_back(UIImage::imageWithData(smallJpeg(shade)));
  // Only the cache holds the bitmaps, so a bitmap is alive exactly while kept.
  const auto kept = [](const UIImagePtr& image) { return std::weak_ptr<const CGImage>(image->CGImage()); };

  // Nothing is decoded until drawn.
  EXPECT_EQ(cache.usedBytes(), 0u);
  const auto first = kept(list[0]);   // drawn now, before the second
  const auto second = kept(list[1]);
  EXPECT_FALSE(first.expired());
  EXPECT_FALSE(second.expired());

  // Drawing the third decodes it and lets the least recently drawn go.
  const auto third = kept(list[2]);
  EXPECT_FALSE(third.expired());
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(second.expired());
  EXPECT_EQ(cache.usedBytes(), 2u * 32 * 32 * 4);

  // Once the list has been drawn, a new image finds room among drawn bitmaps.
  const UIImagePtr later = UIImage::imageWithData(smallJpeg(50));
  EXPECT_NEAR(later->CGImage()->bytes()[0], 50, 4);
  EXPECT_TRUE(second.expired());
  EXPECT_FALSE(third.expired());
  EXPECT_EQ(cache.usedBytes(), 2u * 32 * 32 * 4);
}

TEST(UIImageTest, TheCacheKeepsWhatWasDrawnLatelyAndLetsTheRestGo) {
  DecodedBitmapCache& cache = DecodedBitmapCache::shared();
  cache.removeAll();
  const ScopedBitmapCacheBudget roomForAll(size_t{1} << 30);
  const UIImagePtr drawnOnce = UIImage::imageWithData(smallJpeg(200));
  const UIImagePtr drawnOften = UIImage::imageWithData(smallJpeg(90));
  const UIImagePtr other = UIImage::imageWithData(smallJpeg(40));
  const std::weak_ptr<const CGImage> once = drawnOnce->CGImage();
  const std::weak_ptr<const CGImage> often = drawnOften->CGImage();
  // `once` is among the last kWorkingSetDrawings drawings up to the last of these.
  for (uint64_t k = 0; k + 2 < DecodedBitmapCache::kWorkingSetDrawings; ++k) {
    ASSERT_NE(k % 2 ? drawnOften->CGImage() : other->CGImage(), nullptr);
  }
  EXPECT_FALSE(once.expired());  // drawn within the working set: still kept
  ASSERT_NE(other->CGImage(), nullptr);
  EXPECT_TRUE(once.expired());  // one drawing more, and it is out, though the budget has room
  EXPECT_FALSE(often.expired());
  EXPECT_EQ(cache.usedBytes(), 2u * 32 * 32 * 4);

  const uint64_t decodes = UIImage::decodeCount();
  EXPECT_NEAR(drawnOnce->CGImage()->bytes()[0], 200, 4);  // drawn again: decoded anew
  EXPECT_EQ(UIImage::decodeCount(), decodes + 1);
}

TEST(UIImageTest, TheCacheLetsABitmapGoWithTheImageThatDecodedIt) {
  DecodedBitmapCache& cache = DecodedBitmapCache::shared();
  cache.removeAll();
  UIImagePtr kept = UIImage::imageWithData(smallJpeg(200));
  UIImagePtr dropped = UIImage::imageWithData(smallJpeg(90));
  ASSERT_TRUE(kept->CGImage() && dropped->CGImage());
  ASSERT_EQ(cache.usedBytes(), 2u * 32 * 32 * 4);
  dropped.reset();  // no one can draw its bitmap any more
  EXPECT_EQ(cache.usedBytes(), 32u * 32 * 4);
  const CGImage* keptBitmap = kept->CGImage().get();
  EXPECT_EQ(kept->CGImage().get(), keptBitmap);  // the survivor's bitmap is still the cached one
  kept.reset();
  EXPECT_EQ(cache.usedBytes(), 0u);
}

TEST(UIImageTest, ImagesDecodeFromManyThreadsAtOnce) {
  ScopedBitmapCacheBudget budget(32 * 32 * 4 * 2);
  const NSDataPtr data = smallJpeg(120);
  std::vector<std::thread> threads;
  std::atomic<int> decoded{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        const auto image = UIImage::imageWithData(data);
        if (image && image->CGImage()) ++decoded;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(decoded.load(), 160);
}

TEST(UIImageJPEGRepresentationTest, EncodesTheBitmapAnewAndKeepsTheTag) {
  const auto source = UIImage::imageWithData(fixtures::withExifOrientation(smallJpeg(200), 8));
  ASSERT_EQ(source->imageOrientation(), UIImageOrientationLeft);
  const NSDataPtr jpeg = UIImageJPEGRepresentation(source, 1.0);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_NE(jpeg->view(), source->encodedData()->view());
  const auto decoded = UIImage::imageWithData(jpeg);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->imageOrientation(), UIImageOrientationLeft);
  EXPECT_EQ(decoded->size(), source->size());
  EXPECT_NEAR(decoded->CGImage()->bytes()[0], 200, 4);

  const auto gray = UIImage::imageWithCGImage(grayBitmap(8, 8, 60));
  const auto grayAgain = UIImage::imageWithData(UIImageJPEGRepresentation(gray, 0.5));
  ASSERT_NE(grayAgain, nullptr);
  EXPECT_EQ(CGColorSpaceGetModel(grayAgain->CGImage()->colorSpace()), kCGColorSpaceModelMonochrome);
  EXPECT_EQ(UIImageJPEGRepresentation(nullptr, 1.0), nullptr);
}

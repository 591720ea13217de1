// The scan's working set on its own: photos decoded once whoever needs them,
// held within the budget until passed, and held again by a scan resumed
// lower. Its part in whole scans (decoding ahead, the properties of a scan
// through a library) is tested with the pass, in ScanPassTest.
#include "modules/ScanWorkingSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

constexpr size_t kBitmapBytes = 2 * 2 * 4;  // each photo's decoded bitmap
constexpr size_t kNoDecodeAhead = 0;

// `count` photos made from PNG data, so that they decode at their first use;
// `withoutImage` lists the photos whose data gave no image.
std::vector<LoadedImageEntry> photos(size_t count, const std::vector<size_t>& withoutImage = {}) {
  std::vector<LoadedImageEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    LoadedImageEntry entry;
    entry.path = "p";
    entry.path += std::to_string(i);
    if (std::find(withoutImage.begin(), withoutImage.end(), i) == withoutImage.end()) {
      entry.image = UIImage::imageWithData(NSData::dataWithVector(encodePng(drawSamplePicture(i + 1, 2, 2))));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<bool> heldPhotos(const ScanWorkingSet& workingSet, size_t count) {
  std::vector<bool> held;
  for (size_t i = 0; i < count; ++i) held.push_back(workingSet.holds(i));
  return held;
}

}  // namespace

TEST(ScanWorkingSetTest, EachPhotoIsDecodedOnceWhoeverNeedsItAndHeldUntilPassed) {
  const auto entries = photos(6, {4});
  ScanWorkingSet workingSet(entries, 100 * kBitmapBytes);
  const uint64_t decodes = UIImage::decodeCount();
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (size_t k = 0; k < entries.size(); ++k) workingSet.need((k + t) % entries.size(), kNoDecodeAhead);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(UIImage::decodeCount() - decodes, 5u);  // photo 4 has no image to decode
  EXPECT_EQ(heldPhotos(workingSet, 6), (std::vector<bool>{true, true, true, true, false, true}));
  EXPECT_EQ(workingSet.heldBytes(), 5 * kBitmapBytes);

  workingSet.releaseThrough(2);
  EXPECT_EQ(heldPhotos(workingSet, 6), (std::vector<bool>{false, false, false, true, false, true}));
  EXPECT_EQ(workingSet.heldBytes(), 2 * kBitmapBytes);
  workingSet.need(5, kNoDecodeAhead);  // still held: nothing to decode
  EXPECT_EQ(UIImage::decodeCount() - decodes, 5u);
  workingSet.releaseAll();
  EXPECT_EQ(workingSet.heldBytes(), 0u);
}

TEST(ScanWorkingSetTest, HoldsStayWithinTheBudget) {
  const auto entries = photos(4);
  ScanWorkingSet workingSet(entries, 2 * kBitmapBytes);
  for (size_t i = 0; i < 3; ++i) workingSet.need(i, kNoDecodeAhead);
  EXPECT_EQ(heldPhotos(workingSet, 4), (std::vector<bool>{true, true, false, false}));
  workingSet.releaseThrough(0);
  workingSet.need(3, kNoDecodeAhead);  // room again
  EXPECT_EQ(heldPhotos(workingSet, 4), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(workingSet.heldBytes(), 2 * kBitmapBytes);
}

TEST(ScanWorkingSetTest, AScanResumedLowerHoldsWhatItNeedsAgain) {
  const auto entries = photos(4);
  ScanWorkingSet workingSet(entries, 100 * kBitmapBytes);
  workingSet.resumeAt(0);
  for (size_t i = 0; i < 4; ++i) workingSet.need(i, kNoDecodeAhead);
  workingSet.releaseThrough(3);
  EXPECT_EQ(workingSet.heldBytes(), 0u);

  workingSet.resumeAt(1);  // the script asks for photos the scan had passed
  workingSet.need(2, kNoDecodeAhead);
  EXPECT_TRUE(workingSet.holds(2));
  workingSet.releaseThrough(2);
  EXPECT_FALSE(workingSet.holds(2));

  // Resuming past photos still held, even past the last, lets them go.
  workingSet.need(3, kNoDecodeAhead);
  workingSet.resumeAt(7);
  EXPECT_EQ(workingSet.heldBytes(), 0u);
}

TEST(ScanWorkingSetTest, AWaitingThreadDecodesAheadWhatNobodyNeedsYet) {
  // One thread needs photo 0 while another decodes it: whichever comes
  // second finds the decode running and decodes the next photo meanwhile,
  // unless the first is done by then. Either way nothing is decoded twice,
  // and a decode ahead goes no further than asked.
  const auto entries = photos(6);
  ScanWorkingSet workingSet(entries, 100 * kBitmapBytes);
  const uint64_t decodes = UIImage::decodeCount();
  std::latch start(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      workingSet.need(0, 2);
    });
  }
  for (auto& thread : threads) thread.join();
  const uint64_t decoded = UIImage::decodeCount() - decodes;
  EXPECT_GE(decoded, 1u);
  EXPECT_LE(decoded, 3u);
  EXPECT_FALSE(workingSet.holds(3));
  for (size_t i = 1; i < 3; ++i) {
    if (workingSet.holds(i)) workingSet.need(i, kNoDecodeAhead);
  }
  EXPECT_EQ(UIImage::decodeCount() - decodes, decoded);
}

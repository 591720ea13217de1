/*
 * Tests asynchronous image-data requests. Deliveries stores each handler call by slot under one
 * mutex and signals a condition variable, so the test can wait for, count and order the answers.
 * Installing a ManualDispatchQueue through ScopedPhotoDeliveryQueue lets the test run the pending
 * answers itself. Without it, answers arrive on other threads, and ScopedPhotoDelivery picks the
 * delivery mode.
 */
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "platform/foundation/NSLog.h"
#include "platform/photos/PHImageManager.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

namespace {

struct Delivered {
  NSDataPtr data;
  std::string dataUTI;
  int orientation = -1;
  Value info;
  std::thread::id thread;
};

// Collects what handlers receive, by request, counting calls.
class Deliveries {
 public:
  // A second call for the same slot overwrites the stored result but still adds to order_ and to
  // that slot's count. callsOf therefore exposes duplicates that waitForAll would count as
  // progress.
  PHImageManager::ResultHandler handlerFor(size_t slot) {
    return [this, slot](NSDataPtr data, std::string uti, int orientation, Value info) {
      std::lock_guard lock(mutex_);
      results_[slot] = {std::move(data), std::move(uti), orientation, std::move(info),
                        std::this_thread::get_id()};
      ++calls_[slot];
      order_.push_back(slot);
      changed_.notify_all();
    };
  }
  explicit Deliveries(size_t slots) : results_(slots), calls_(slots, 0) {}

  // There is no timeout, so a request that is never answered blocks the test here.
  void waitForAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return order_.size() >= results_.size(); });
  }
  Delivered at(size_t slot) {
    std::lock_guard lock(mutex_);
    return results_[slot];
  }
  int callsOf(size_t slot) {
    std::lock_guard lock(mutex_);
    return calls_[slot];
  }
  std::vector<size_t> order() {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Delivered> results_;
  std::vector<int> calls_;
  std::vector<size_t> order_;
};

std::vector<uint8_t> contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class PHImageManagerTest : public PhotoLibraryTest {
 protected:
  static PHImageManager& manager() { return PHImageManager::defaultManager(); }
};

// Each request is answered once, later: with the file's bytes for a photo,
// and with no data (and an error) where there are none.
TEST_F(PHImageManagerTest, AnswersEveryRequestExactlyOnceAndNeverWithinTheCall) {
  writeJpeg("photo.jpg", {std::nullopt, std::nullopt, std::nullopt, 6});
  writeBytes("screen.png", encodePng(drawSamplePicture(1, 8, 8)));
  writeBytes("clip.mp4", makeMovie(MovieKind::Mpeg4, 0));
  writeJpeg("removed.jpg");
  writeJpeg("swapped.jpg");
  writeSampleFile(root_ / "secret.jpg", encodeJpeg(drawSamplePicture(9, 8, 8), 90));
  const std::vector<uint8_t> photoBytes = contentsOf(path("photo.jpg"));
  // The assets are fetched while every file is still intact. Only afterwards is one file removed
  // and another turned into a link to a file outside the library, so those answers depend on the
  // state at request time.
  const struct {
    PHAssetPtr asset;
    bool hasData;
    const char* dataUTI;
    int orientation;
  } cases[] = {
      {assetNamed("photo.jpg"), true, "public.jpeg", 3},  // EXIF 6: turned right
      {assetNamed("screen.png"), true, "public.png", 0},
      {assetNamed("clip.mp4"), false, "", 0},
      {nullptr, false, "", 0},
      {assetNamed("removed.jpg"), false, "", 0},
      {assetNamed("swapped.jpg"), false, "", 0},
  };
  // Changed after the fetch: one file is gone, one is now a link out.
  std::filesystem::remove(path("removed.jpg"));
  std::filesystem::remove(path("swapped.jpg"));
  std::filesystem::create_symlink(root_ / "secret.jpg", path("swapped.jpg"));

  // With the manual queue nothing runs until runUntilIdle. The zero count right after each call
  // shows a request is never answered inside the call. The runUntilIdle counts of 6, then 0, show
  // one job per request.
  auto queue = std::make_shared<ManualDispatchQueue>();
  ScopedPhotoDeliveryQueue delivery(queue);
  Deliveries deliveries(std::size(cases));
  std::vector<PHImageRequestID> ids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    ids.push_back(manager().requestImageDataForAsset(cases[i].asset, nullptr,
                                                     deliveries.handlerFor(i)));
    EXPECT_EQ(deliveries.callsOf(i), 0) << "answered within the call";
  }
  EXPECT_EQ(queue->runUntilIdle(), std::size(cases));
  EXPECT_EQ(queue->runUntilIdle(), 0u);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Delivered d = deliveries.at(i);
    EXPECT_EQ(deliveries.callsOf(i), 1) << i;
    EXPECT_EQ(d.data != nullptr, cases[i].hasData) << i;
    EXPECT_EQ(d.dataUTI, cases[i].dataUTI) << i;
    // The JPEG written with EXIF orientation 6 is expected to be reported as 3. All other cases
    // expect 0.
    EXPECT_EQ(d.orientation, cases[i].orientation) << i;
    EXPECT_EQ(d.info["PHImageResultRequestIDKey"], ids[i]) << i;
    // The error key appears exactly when there is no data, which covers the movie, the null asset,
    // the removed file and the link.
    EXPECT_EQ(d.info.contains("PHImageErrorKey"), !cases[i].hasData) << i;
  }
  ASSERT_NE(deliveries.at(0).data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(deliveries.at(0).data->span().begin(),
                                 deliveries.at(0).data->span().end()),
            photoBytes);
}

// The requests alternate between a.jpg and b.jpg by i % 2, and the last one has a null asset.
// Every answer must come once, on a thread other than the test's, and only the null one lacks
// data.
TEST_F(PHImageManagerTest, DeliversOnTheServiceWorkersByDefault) {
  writeJpeg("a.jpg", {}, 1);
  writeJpeg("b.jpg", {}, 2);
  const PHFetchResult photos = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  Deliveries deliveries(8);
  for (size_t i = 0; i < 8; ++i) {
    manager().requestImageDataForAsset(i == 7 ? nullptr : photos.objectAtIndex(i % 2), nullptr,
                                       deliveries.handlerFor(i));
  }
  deliveries.waitForAll();
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(deliveries.callsOf(i), 1);
    EXPECT_NE(deliveries.at(i).thread, std::this_thread::get_id());
    EXPECT_EQ(deliveries.at(i).data != nullptr, i != 7);
  }
}

TEST_F(PHImageManagerTest, AGivenQueueDecidesTheArrivalOrder) {
  writeJpeg("a.jpg", {}, 1);
  writeJpeg("b.jpg", {}, 2);
  auto queue = std::make_shared<ManualDispatchQueue>();
  ScopedPhotoDeliveryQueue delivery(queue);
  Deliveries deliveries(2);
  manager().requestImageDataForAsset(assetNamed("a.jpg"), nullptr, deliveries.handlerFor(0));
  manager().requestImageDataForAsset(assetNamed("b.jpg"), nullptr, deliveries.handlerFor(1));
  ASSERT_EQ(queue->pendingCount(), 2u);
  // Running the second pending job first makes deliveries arrive as 1, 0, so the queue decides
  // order rather than the order of requests.
  queue->take(1)();
  queue->take(0)();
  EXPECT_EQ(deliveries.order(), (std::vector<size_t>{1, 0}));
}

TEST_F(PHImageManagerTest, InRequestOrderDeliversOneAtATimeInOrder) {
  writeJpeg("a.jpg");
  const PHAssetPtr asset = assetNamed("a.jpg");
  ScopedPhotoDelivery inOrder(PhotoDelivery::InRequestOrder);
  constexpr size_t kRequests = 32;
  Deliveries deliveries(kRequests);
  for (size_t i = 0; i < kRequests; ++i) {
    // Every third request has a null asset and is answered without reading a file. It must still
    // wait its turn, so the arrival order must be exactly 0 to 31.
    manager().requestImageDataForAsset(i % 3 == 0 ? nullptr : asset, nullptr,
                                       deliveries.handlerFor(i));
  }
  deliveries.waitForAll();
  std::vector<size_t> expected(kRequests);
  for (size_t i = 0; i < kRequests; ++i) expected[i] = i;
  EXPECT_EQ(deliveries.order(), expected);
}

// The first handler throws. Its message must be logged once, and the request queued behind it on
// the same worker must still get its data.
TEST_F(PHImageManagerTest, AThrowingHandlerIsLoggedAndTheWorkerGoesOn) {
  writeJpeg("a.jpg");
  LogCapture log;
  ScopedPhotoDelivery inOrder(PhotoDelivery::InRequestOrder);  // one worker
  manager().requestImageDataForAsset(assetNamed("a.jpg"), nullptr,
                                     [](NSDataPtr, std::string, int, Value) {
                                       throw std::runtime_error("boom");
                                     });
  Deliveries deliveries(1);
  manager().requestImageDataForAsset(assetNamed("a.jpg"), nullptr, deliveries.handlerFor(0));
  deliveries.waitForAll();
  EXPECT_NE(deliveries.at(0).data, nullptr);
  EXPECT_EQ(log.count("PHImageManager: a result handler threw: boom"), 1u);
}

// The photo service and the image layer over a library of damaged files:
// every file is listed, every data request is answered exactly once, and
// every delivered blob is decoded, drawn and scored (or refused) without a
// crash or a sanitizer report, also when files vanish while requests wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "imaging/CVWrapper.h"
#include "imaging/UIImageOpenCV.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetResource.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/uikit/UIImage.h"
#include "tests/hardening/HardeningSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tools/brokenlib/BrokenLibrary.h"

namespace {

// What one image data request came back with, after the handler decoded and
// scored it the way the modules do.
struct Answer {
  int calls = 0;
  bool hadData = false;
  bool decoded = false;
  std::optional<double> selfScore;  // the image scored against itself
};

class BrokenLibraryPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = makeBrokenLibrary(scratch_.path(), {brokenLibraryFileCount(), 7});
    library_.emplace(scratch_.path().string());
    for (const BrokenLibraryFile& file : files_) damageOf_[file.relativePath] = file.damage;
  }

  std::vector<PHAssetPtr> allAssets() const {
    std::vector<PHAssetPtr> assets;
    for (PHAssetMediaType type : {PHAssetMediaTypeImage, PHAssetMediaTypeVideo}) {
      for (const PHAssetPtr& asset : PHAsset::fetchAssetsWithMediaType(type)) assets.push_back(asset);
    }
    return assets;
  }

  // Requests every asset's data; the handlers decode, draw and score. Waits
  // for one answer per request unless `wait` is No (the caller drains).
  enum class Wait { Yes, No };
  void requestAll(const std::vector<PHAssetPtr>& assets, Wait wait) {
    answers_.assign(assets.size(), Answer{});
    for (size_t i = 0; i < assets.size(); ++i) {
      PHImageManager::defaultManager().requestImageDataForAsset(
          assets[i], nullptr, [this, i](NSDataPtr data, std::string, int, Value) {
            Answer answer;
            answer.hadData = data != nullptr;
            // Decoded: an image whose picture can be had.
            if (UIImagePtr image = UIImage::imageWithData(data); image && image->CGImage()) {
              answer.decoded = true;
              cv::Mat rgb = CVMat3(*image);
              answer.selfScore = CVWrapper::calculateSimilarity(image, image).doubleValue();
            }
            std::lock_guard lock(mutex_);
            answer.calls = answers_[i].calls + 1;
            answers_[i] = answer;
            ++answered_;
            changed_.notify_all();
          });
    }
    if (wait == Wait::Yes) waitForAnswers(assets.size());
  }
  void waitForAnswers(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return answered_ >= count; });
  }

  ScratchFolder scratch_;
  std::vector<BrokenLibraryFile> files_;
  std::map<std::string, Damage> damageOf_;
  std::optional<ScopedPhotoLibraryFolder> library_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;  // guarded by mutex_ while requests are out
  size_t answered_ = 0;          // guarded by mutex_
};

TEST_F(BrokenLibraryPlatformTest, EveryFileIsListedAndEveryRequestAnsweredOnce) {
  const std::vector<PHAssetPtr> assets = allAssets();
  // Every file carries a media name, so none may go missing from the listing.
  ASSERT_EQ(assets.size(), files_.size());
  for (const PHAssetPtr& asset : assets) {
    ASSERT_TRUE(damageOf_.contains(asset->localIdentifier())) << asset->localIdentifier();
    EXPECT_EQ(PHAssetResource::assetResourcesForAsset(asset).size(), 1u);
  }

  requestAll(assets, Wait::Yes);

  std::map<Damage, int> decodedByDamage;
  for (size_t i = 0; i < assets.size(); ++i) {
    const std::string& name = assets[i]->localIdentifier();
    const Answer& answer = answers_[i];
    const Damage damage = damageOf_.at(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(answer.calls, 1);
    if (answer.decoded) {
      ++decodedByDamage[damage];
      ASSERT_TRUE(answer.selfScore.has_value());
      EXPECT_EQ(*answer.selfScore, 0.0);  // drawing is deterministic
    }
    const bool photo = assets[i]->mediaType() == PHAssetMediaTypeImage;
    // Root reads files of mode 000 all the same; anyone else gets no data.
    const bool readable = damage != Damage::Unreadable || ::geteuid() == 0;
    if ((damage == Damage::None || damage == Damage::Unreadable) && photo) {
      EXPECT_EQ(answer.decoded, readable);
    }
    if (damage == Damage::HugeDimensions || damage == Damage::ZeroLength) {
      EXPECT_FALSE(answer.decoded);
    }
    if (!photo) {
      EXPECT_FALSE(answer.hadData);
    }
  }
  // The library really held decodable photos beside the damaged ones.
  EXPECT_GT(decodedByDamage[Damage::None], 10);
}

TEST_F(BrokenLibraryPlatformTest, FilesRemovedWhileRequestsWaitAreAnsweredWithoutData) {
  auto held = std::make_shared<ManualDispatchQueue>();
  ScopedPhotoDeliveryQueue delivery(held);
  const std::vector<PHAssetPtr> assets = allAssets();
  requestAll(assets, Wait::No);
  ASSERT_EQ(held->pendingCount(), assets.size());

  for (size_t i = 0; i < assets.size(); i += 2) {
    std::filesystem::remove(scratch_.path() / assets[i]->localIdentifier());
  }
  held->runUntilIdle();
  waitForAnswers(assets.size());

  for (size_t i = 0; i < assets.size(); ++i) {
    SCOPED_TRACE(assets[i]->localIdentifier());
    EXPECT_EQ(answers_[i].calls, 1);
    if (i % 2 == 0) {
      EXPECT_FALSE(answers_[i].hadData);
    }
  }
}

}  // namespace

// The script's whole repertoire over a library of damaged files, through the
// real bridge and modules: every listing, a comparison of every photo with
// its neighbour, every photo as base64 and the scan to its end each answer
// exactly once, and nothing crashes or reports to a sanitizer; also when
// files vanish while the scan loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/uikit/UIImage.h"
#include "tests/hardening/HardeningSupport.h"
#include "tests/support/ModuleTestSupport.h"
#include "tools/brokenlib/BrokenLibrary.h"

namespace {

// Every call the script can make, over every photo. Console lines:
//   "<listing> <entries>" for each listing, "latest <entries>",
//   "compared <answers> <numbers> <missing> <mismatched>",
//   "base64 <answers> <texts that are not empty>",
//   "scan <callbacks> <progressRate> <pairs>".
const char* const kEverything = R"JS(
const M = NativeModules.OpenCvModule;
const B = NativeModules.ImageToBase64;
(async () => {
  let photos = [];
  for (const name of ['fetchAllImages', 'fetchAllImagesWithSize', 'fetchAllVideos', 'fetchAllVideosWithSize']) {
    const entries = JSON.parse(await M[name]());
    if (name === 'fetchAllImages') photos = entries.map((entry) => entry.path);
    console.log(name, entries.length);
  }
  console.log('latest', JSON.parse(await M.fetchLatestImagesByCount(50)).length);

  const scores = await Promise.all(photos.map((path, i) => M.calculateSimilarity2(path, photos[(i + 1) % photos.length])));
  console.log('compared', scores.length, scores.filter((s) => typeof s === 'number').length,
              scores.filter((s) => s === 9999999999).length, scores.filter((s) => s === 1e8).length);

  const texts = await Promise.all(photos.map((path) => B.convertToBase64({assetPath: 'ph://asset?id=' + encodeURIComponent(path)})));
  console.log('base64', texts.length, texts.filter((t) => t.base64 !== '').length);

  let callbacks = 0;
  await new Promise((done) => {
    const step = (next) => M.calculateSimilarity3(photos.length, next, (progress) => {
      ++callbacks;
      if (progress.nextIndex !== 0) return step(progress.nextIndex);
      console.log('scan', callbacks, progress.progressRate, progress.response.length);
      done();
    });
    step(0);
  });
})().catch((e) => console.log('rejected', e.message));
)JS";

class BrokenLibraryModuleTest : public ModuleTest {
 protected:
  void SetUp() override {
    files_ = makeBrokenLibrary(libraryFolder(), {brokenLibraryFileCount(), 11});
    reopenLibrary();
  }

  size_t countOf(PHAssetMediaType type) const { return PHAsset::fetchAssetsWithMediaType(type).count(); }
  // Photos whose bytes decode now: those that base64 must answer with text.
  size_t decodablePhotos() const {
    size_t count = 0;
    for (const PHAssetPtr& asset : PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)) {
      std::error_code error;
      const auto path = libraryFolder() / asset->localIdentifier();
      std::vector<uint8_t> bytes(std::filesystem::file_size(path, error));
      FILE* file = std::fopen(path.c_str(), "rb");
      if (file == nullptr) continue;
      const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
      bytes.resize(read);
      const UIImagePtr image = UIImage::imageWithData(NSData::dataWithVector(std::move(bytes)));
      if (image && image->CGImage()) ++count;
    }
    return count;
  }

  std::vector<BrokenLibraryFile> files_;
};

TEST_F(BrokenLibraryModuleTest, EveryCallOverTheLibraryAnswersOnce) {
  const size_t photos = countOf(PHAssetMediaTypeImage);
  const size_t videos = countOf(PHAssetMediaTypeVideo);
  ASSERT_EQ(photos + videos, files_.size());
  const size_t decodable = decodablePhotos();

  const ScriptRun run = runScript(kEverything);
  ASSERT_FALSE(run.error) << *run.error;
  const std::string p = std::to_string(photos), v = std::to_string(videos);
  ASSERT_EQ(run.console.size(), 8u) << ::testing::PrintToString(run.console);
  EXPECT_EQ(run.console[0], "fetchAllImages " + p);
  EXPECT_EQ(run.console[1], "fetchAllImagesWithSize " + p);
  EXPECT_EQ(run.console[2], "fetchAllVideos " + v);
  EXPECT_EQ(run.console[3], "fetchAllVideosWithSize " + v);
  EXPECT_EQ(run.console[4], "latest 50");
  // Every comparison answers a number; many photos do not decode.
  EXPECT_TRUE(run.console[5].starts_with("compared " + p + " " + p + " ")) << run.console[5];
  EXPECT_EQ(run.console[6], "base64 " + p + " " + std::to_string(decodable));
  std::istringstream scan(run.console[7]);
  std::string word, callbacks, rate;
  scan >> word >> callbacks >> rate;
  EXPECT_EQ(word, "scan");
  EXPECT_EQ(rate, "1") << run.console[7];  // the scan reached its end
}

TEST_F(BrokenLibraryModuleTest, TheScanCompletesWhenFilesVanishWhileItLoads) {
  const size_t photos = countOf(PHAssetMediaTypeImage);
  ManualDispatchQueue& held = holdPhotoDelivery();
  startScript(R"JS(
    const M = NativeModules.OpenCvModule;
    let callbacks = 0;
    const step = (next) => M.calculateSimilarity3()JS" + std::to_string(photos) + R"JS(, next, (progress) => {
      ++callbacks;
      if (progress.nextIndex !== 0) return step(progress.nextIndex);
      console.log('scan', callbacks, progress.progressRate);
    });
    step(0);
  )JS");
  held.waitUntilQueued(photos);
  // Half the files go while their requests wait, the rest are served.
  size_t i = 0;
  for (const BrokenLibraryFile& file : files_) {
    if (i++ % 2 == 0) std::filesystem::remove(libraryFolder() / file.relativePath);
  }
  held.runUntilIdle();
  const ScriptRun run = finish();
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), 1u);
  EXPECT_TRUE(run.console[0].starts_with("scan ")) << run.console[0];
  EXPECT_TRUE(run.console[0].ends_with(" 1")) << run.console[0];
}

}  // namespace

// The shared fixture itself: scripts run through a real bridge, the library
// folder is the shared library, and held photo requests wait for the test.
#include "tests/support/ModuleTestSupport.h"

#include <future>

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"

namespace {

using ModuleTestSupportTest = ModuleTest;

TEST_F(ModuleTestSupportTest, RunsScriptsAndReportsConsoleLinesAndErrors) {
  // The promise callback runs after the synchronous log, so both lines are expected only because
  // runScript lets queued promise jobs finish first; each console line joins its arguments with
  // one space, so 'one' and 2 give "one 2".
  ScriptRun ok = runScript("console.log('one', 2); Promise.resolve(3).then((v) => console.log(v));");
  EXPECT_EQ(ok.console, (std::vector<std::string>{"one 2", "3"}));
  EXPECT_FALSE(ok.error);

  // Reading a property of null throws in the script, and the test expects that to show up in the
  // run's error field.
  ScriptRun failed = runScript("null.x;");
  ASSERT_TRUE(failed.error);
}

TEST_F(ModuleTestSupportTest, WrittenFilesAreTheSharedLibrary) {
  writeJpegTakenAt("a.jpg", "2024:05:01 10:00:00");
  writePng("b.png", solidPicture(4, 4, 255, 0, 0));
  writeVideo("clips/c.mp4", 1'700'000'000);
  writeFile("notes.txt", "no media");
  // Only a.jpg and b.png count as images; the .mp4 is fetched as a video and notes.txt is not
  // listed at all.
  EXPECT_EQ(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage).count(), 2u);
  // The local identifier is the path within the library folder, including its subfolder.
  EXPECT_EQ(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeVideo).firstObject()->localIdentifier(),
            "clips/c.mp4");
}

TEST_F(ModuleTestSupportTest, HeldPhotoRequestsWaitForTheTest) {
  writePng("b.png", solidPicture(4, 4, 255, 0, 0));
  // From here on, photo deliveries wait on this queue until the test runs them.
  ManualDispatchQueue& held = holdPhotoDelivery();
  std::promise<bool> delivered;
  PHImageManager::defaultManager().requestImageDataForAsset(
      PHAsset::fetchAssetsWithLocalIdentifiers({"b.png"}).firstObject(), nullptr,
      [&](NSDataPtr data, std::string, int, Value) { delivered.set_value(data != nullptr); });
  // The callback has not run at this point, so the promise is still unset.
  held.waitUntilQueued(1);
  EXPECT_EQ(held.pendingCount(), 1u);
  // Running the queue calls the callback, and get() then reads true because the PNG's data arrived
  // non-null.
  held.runUntilIdle();
  EXPECT_TRUE(delivered.get_future().get());
}

}  // namespace

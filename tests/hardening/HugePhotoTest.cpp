// Photos beyond the pixel limit and decompression bombs: refused from their
// header without decoding (or, under the limit, decoded within it), and
// answered through every module call like any photo that does not decode.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/CVWrapper.h"
#include "imaging/UIImageOpenCV.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "tests/hardening/HardeningSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ModuleTestSupport.h"
#include "tools/brokenlib/BrokenLibrary.h"

namespace {

namespace fs = std::filesystem;

// Made once for the suite: a valid 30000 x 30000 JPEG (900 megapixels, 3.6 GB
// decoded) and a PNG of 12000 x 12000 black pixels (144 megapixels).
class HugePhotos {
 public:
  // The function-local static is built on the first call, so every test in the process that asks
  // for the photos reuses the same two files. The expensive writes happen once, and the files stay
  // until the process ends.
  static const HugePhotos& shared() {
    static const HugePhotos photos;
    return photos;
  }
  fs::path jpeg() const { return folder_.path() / "huge.jpg"; }
  fs::path bomb() const { return folder_.path() / "bomb.png"; }

 private:
  // folder_ is constructed before this body runs, so jpeg() and bomb() already name paths inside
  // the scratch folder.
  HugePhotos() {
    writeUniformJpeg(jpeg(), 30000, 30000);
    writeBlackPng(bomb(), 12000, 12000);
  }
  ScratchFolder folder_;
};

// Reads the whole file in binary mode. If the file cannot be opened, the iterator range is empty
// and the data has length 0, which is why the test asserts a positive length before timing
// anything.
NSDataPtr bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return NSData::dataWithVector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

// ru_maxrss is a high-water mark, so a difference between two readings shows only how far the peak
// rose in between. Memory that was allocated and freed below the old peak does not show.
long peakResidentKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(HugePhotoTest, PhotosBeyondThePixelLimitAreRefusedWithoutDecoding) {
  const HugePhotos& photos = HugePhotos::shared();
  for (const fs::path& path : {photos.jpeg(), photos.bomb()}) {
    SCOPED_TRACE(path.filename().string());
    const NSDataPtr data = bytesOf(path);
    ASSERT_GT(data->length(), 0u);
    // The baseline is taken after the file's bytes are already in memory, so only what
    // imageWithData itself adds to the peak is measured.
    const long before = peakResidentKilobytes();
    EXPECT_EQ(UIImage::imageWithData(data), nullptr);
    // Decoding even a part of these would take hundreds of megabytes.
    EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
  }
}

// 9000 x 9000 is 81 megapixels. This bomb is below the limit that refuses the 144-megapixel one,
// so it must decode fully.
TEST(HugePhotoTest, ABombUnderThePixelLimitDecodesAndScores) {
  if (!largeHardeningRun()) GTEST_SKIP() << "set QV_HARDENING_LARGE=1 for the 81-megapixel bomb";
  ScratchFolder folder;
  writeBlackPng(folder.path() / "bomb.png", 9000, 9000);
  UIImagePtr image = UIImage::imageWithData(bytesOf(folder.path() / "bomb.png"));
  ASSERT_NE(image, nullptr);
  // 81 000 000 pixels in the three-channel matrix shows that the whole picture was decoded, not a
  // reduced version.
  EXPECT_EQ(CVMat3(*image).total(), 9000u * 9000u);
  // An image scored against itself differs nowhere, so the norm and the score are exactly 0.0.
  EXPECT_EQ(CVWrapper::calculateSimilarity(image, image).doubleValue(), 0.0);
}

class HugePhotoModuleTest : public ModuleTest {};

// Two photos that never decode sit beside a small valid PNG in the library. Each module call must
// still answer normally rather than reject or crash.
TEST_F(HugePhotoModuleTest, EveryCallAnswersAsForAPhotoThatDoesNotDecode) {
  const HugePhotos& photos = HugePhotos::shared();
  fs::copy_file(photos.jpeg(), libraryPath("huge.jpg"));
  fs::copy_file(photos.bomb(), libraryPath("bomb.png"));
  writePng("small.png", picture(1, 16, 12));

  const ScriptRun run = runScript(R"JS(
    const M = NativeModules.OpenCvModule;
    const B = NativeModules.ImageToBase64;
    (async () => {
      console.log(JSON.parse(await M.fetchAllImagesWithSize()).map((e) => e.path + ' ' + e.fileSize).join(', '));
      console.log(await M.calculateSimilarity2('huge.jpg', 'small.png'), await M.calculateSimilarity2('bomb.png', 'huge.jpg'));
      const huge = await B.convertToBase64({assetPath: 'ph://asset?id=huge.jpg'});
      const bomb = await B.convertToBase64({assetPath: 'ph://asset?id=bomb.png'});
      console.log(JSON.stringify([huge, bomb]));
      M.calculateSimilarity3(3, 0, (progress) => console.log(progress.nextIndex, progress.progressRate,
          JSON.stringify(progress.response.map((p) => p.similarity))));
    })().catch((e) => console.log('rejected', e.message));
  )JS");
  ASSERT_FALSE(run.error) << *run.error;
  // Four lines: the listing, the two scores, the two base64 results, and exactly one progress
  // report. A rejection would have printed an extra 'rejected' line.
  ASSERT_EQ(run.console.size(), 4u) << ::testing::PrintToString(run.console);
  // The listing is in name order and gives each file's byte size on disk, so photos that cannot be
  // decoded are still listed with their sizes.
  EXPECT_EQ(run.console[0], "bomb.png " + std::to_string(fs::file_size(libraryPath("bomb.png"))) + ", huge.jpg " +
                                std::to_string(fs::file_size(libraryPath("huge.jpg"))) + ", small.png " +
                                std::to_string(fs::file_size(libraryPath("small.png"))));
  // The sentinel appears whichever side holds the oversized photo and whatever the other image is.
  EXPECT_EQ(run.console[1], "9999999999 9999999999");
  // A photo that does not decode converts to an empty base64 string rather than a rejected
  // promise.
  EXPECT_EQ(run.console[2], R"([{"base64":""},{"base64":""}])");
  // Pairs with a photo that did not decode score the missing-image value.
  EXPECT_TRUE(run.console[3].starts_with("0 1 [9999999999")) << run.console[3];
}

}  // namespace

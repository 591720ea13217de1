// The photo library and the image layer tell photos by one sniffer: a file
// listed as a photo reaches the decoder for its format, so a comparison
// scores it unless its data really do not decode.
#include <string>

#include "platform/foundation/NSData.h"
#include "tests/support/ModuleTestSupport.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

const char* const kListAndCompareEachWithItself = R"JS(
const M = NativeModules.OpenCvModule;
(async () => {
  const paths = JSON.parse(await M.fetchAllImages()).map((entry) => entry.path).sort();
  console.log(paths.join(' '));
  for (const path of paths) console.log(path, await M.calculateSimilarity2(path, path));
})().catch((e) => console.log('rejected', e.message));
)JS";

std::string textOf(const NSDataPtr& data) {
  return std::string(reinterpret_cast<const char*>(data->bytes()), data->length());
}

}  // namespace

class PhotoRecognitionTest : public ModuleTest {};

TEST_F(PhotoRecognitionTest, ListedPhotosScoreUnlessTheirDataDoNotDecode) {
  const NSDataPtr heic = fixtures::heic(fixtures::twoToneRgb(32, 24, {200, 30, 30}, {20, 30, 200}), 32, 24);
  if (!heic) GTEST_SKIP() << "libheif has no HEVC encoder here";
  // HEIF named only among the compatible brands, after a major brand of the
  // writer's own.
  writeFile("compatible-brands.heic", textOf(fixtures::withMajorBrand(heic, "miaf")));
  // A JPEG by its first bytes whose data end before any picture.
  writeFile("damaged.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(40, '\x55'));
  writeJpeg("photo.jpg", picture(1));

  const ScriptRun run = runScript(kListAndCompareEachWithItself);
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, (std::vector<std::string>{
                             "compatible-brands.heic damaged.jpg photo.jpg",
                             "compatible-brands.heic 0",
                             "damaged.jpg 9999999999",
                             "photo.jpg 0",
                         }));
}

// calculateSimilarity2 and compareImages of OpenCvModule, called from real
// JavaScript; photo results are held and released by the test where the
// order or the timing of their arrival matters.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "imaging/CVWrapper.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/HeifFixtures.h"
#include "tests/platform/uikit/ImageFixtures.h"
#include "tests/support/ModuleTestSupport.h"

namespace {

const std::string kStarting = "calculateSimilarity starting..";
const std::string kEnded = "calculateSimilarity ended!";
const std::string kMissing = "9999999999";

// Starts one comparison per pair of script expressions; each logs
// "<index> <score as JSON>" when it resolves.
std::string comparisonScript(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string source = "const M = NativeModules.OpenCvModule;\n";
  for (size_t i = 0; i < pairs.size(); ++i) {
    source += "M.calculateSimilarity2(" + pairs[i].first + ", " + pairs[i].second + ").then((s) => console.log(" +
              std::to_string(i) + ", JSON.stringify(s), Number.isInteger(s)), (e) => console.log('rejected', e));\n";
  }
  return source;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string textOf(const NSDataPtr& data) {
  return std::string(reinterpret_cast<const char*>(data->bytes()), data->length());
}

class TwoPhotoComparisonTest : public ModuleTest {
 protected:
  // The score that the image layer gives the two files, as a console text.
  std::string scoreOf(const std::string& first, const std::string& second) {
    auto image = [&](const std::string& relative) {
      std::ifstream file(libraryPath(relative), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      return UIImage::imageWithData(NSData::dataWithVector(std::move(bytes)));
    };
    return CVWrapper::calculateSimilarity(image(first), image(second)).toValue().dump();
  }
};

TEST_F(TwoPhotoComparisonTest, AMissingIdentifierResolvesTheMissingScoreAtOnceWithNothingFetched) {
  writeJpeg("a.jpg", picture(1));
  ManualDispatchQueue& held = holdPhotoDelivery();
  ScriptRun run = runScript(comparisonScript({{"null", "'a.jpg'"}, {"'a.jpg'", "undefined"}, {"null", "null"}}));
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, (std::vector<std::string>{"0 " + kMissing + " true", "1 " + kMissing + " true",
                                                   "2 " + kMissing + " true"}));
  EXPECT_EQ(held.pendingCount(), 0u);  // nothing requested
  EXPECT_TRUE(nativeLogLines().empty());
}

TEST_F(TwoPhotoComparisonTest, ScoresAsTheImageLayerDoesWithOnePairOfLogLinesEach) {
  writeJpeg("a.jpg", picture(1));
  writeJpeg("b.jpg", picture(2));
  writePng("small.png", picture(1, 16, 12));
  writeFile("broken.jpg", "this is not a JPEG");
  // Its header reads and tells another size; its body does not decode.
  const NSDataPtr undecodable = fixtures::withoutQuantisationTables(fixtures::jpegRgb(
      fixtures::twoToneRgb(16, 12, {200, 0, 0}, {0, 0, 200}), 16, 12));
  writeFile("undecodable.jpg", std::string(undecodable->bytes(), undecodable->bytes() + undecodable->length()));
  struct Case {
    std::string first;
    std::string second;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a.jpg", "a.jpg", "0 0"},                         // the same photo twice
      {"a.jpg", "b.jpg", "1 " + scoreOf("a.jpg", "b.jpg")},
      {"a.jpg", "small.png", "2 100000000"},            // sizes differ
      {"broken.jpg", "a.jpg", "3 " + kMissing},          // does not decode
      {"a.jpg", "nowhere.jpg", "4 " + kMissing},         // names no asset
      {"../a.jpg", "/etc/passwd", "5 " + kMissing},      // never a path
      {"undecodable.jpg", "a.jpg", "6 " + kMissing},     // missing, not mismatched
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& c : cases) pairs.emplace_back(quoted(c.first), quoted(c.second));
  ScriptRun run = runScript(comparisonScript(pairs));
  ASSERT_FALSE(run.error) << *run.error;

  std::vector<std::string> scores;
  for (const auto& line : run.console) scores.push_back(line.substr(0, line.rfind(' ')));
  std::sort(scores.begin(), scores.end());  // results arrive in any order
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.expected);
  EXPECT_EQ(scores, expected);
  EXPECT_EQ(logCount(kStarting), cases.size());
  EXPECT_EQ(logCount(kEnded), cases.size());
  EXPECT_EQ(nativeLogLines().size(), 2 * cases.size());  // nothing else, no error line
}

TEST_F(TwoPhotoComparisonTest, NothingHappensUntilBothResultsHaveArrivedInWhateverOrder) {
  writeJpeg("a.jpg", picture(1));
  writeJpeg("b.jpg", picture(2));
  writeJpeg("c.jpg", picture(3));
  ManualDispatchQueue& held = holdPhotoDelivery();
  startScript(comparisonScript({{"'a.jpg'", "'b.jpg'"}, {"'c.jpg'", "'a.jpg'"}}));
  held.waitUntilQueued(4);  // two comparisons in flight: 0, 1 for the first, 2, 3 for the second

  held.take(3)();  // second photo of the second comparison
  held.take(1)();  // second photo of the first comparison
  EXPECT_EQ(logCount(kStarting), 0u);
  held.take(1)();  // first photo of the second comparison: it completes first
  EXPECT_EQ(logCount(kEnded), 1u);
  held.take(0)();
  ScriptRun run = finish();
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, (std::vector<std::string>{"1 " + scoreOf("c.jpg", "a.jpg") + " false",
                                                   "0 " + scoreOf("a.jpg", "b.jpg") + " false"}));
  EXPECT_EQ(logCount(kStarting), 2u);
}

TEST_F(TwoPhotoComparisonTest, BothResultsArrivingAtOnceResolveOnceWithOnePairOfLogLines) {
  constexpr size_t kComparisons = 8;
  writeJpeg("a.jpg", picture(1));
  writeJpeg("b.jpg", picture(2));
  ManualDispatchQueue& held = holdPhotoDelivery();
  startScript(comparisonScript(std::vector<std::pair<std::string, std::string>>(kComparisons, {"'a.jpg'", "'b.jpg'"})));
  held.waitUntilQueued(2 * kComparisons);

  for (size_t i = 0; i < kComparisons; ++i) {
    auto first = held.take(0);
    auto second = held.take(0);
    std::latch start(2);
    std::thread other([&] {
      start.arrive_and_wait();
      second();
    });
    start.arrive_and_wait();
    first();
    other.join();
  }
  ScriptRun run = finish();
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console.size(), kComparisons);
  EXPECT_EQ(logCount(kStarting), kComparisons);
  EXPECT_EQ(logCount(kEnded), kComparisons);
  EXPECT_EQ(nativeLogLines().size(), 2 * kComparisons);  // no second settling reported by the host
}

TEST_F(TwoPhotoComparisonTest, CompareImagesOnlyLogsTwoInfoLinesAndAnswersNothing) {
  ScriptRun run = runScript(
      "const M = NativeModules.OpenCvModule;\n"
      "console.log(String(M.compareImages('x.jpg', 'y.jpg')));\n"
      "console.log(String(M.compareImages(null, undefined)));\n");
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, (std::vector<std::string>{"undefined", "undefined"}));
  const std::string version = "[RCTLog info] " + CVWrapper::openCVVersionString();
  EXPECT_EQ(nativeLogLines(), (std::vector<std::string>{"[RCTLog info] Pretending to compare images x.jpg at y.jpg",
                                                        version,
                                                        "[RCTLog info] Pretending to compare images (null) at (null)",
                                                        version}));
}

// HEIF photos keep their coded picture and carry their turn as the tag, as
// a JPEG with an EXIF orientation does, so they score by their stored pixels.
TEST_F(TwoPhotoComparisonTest, APortraitHeicScoresAsAJpegOfItsCodedPixelsWithTheSameTag) {
  // About a megapixel of landscape pixels, shown in portrait. A flat picture
  // keeps the files small; the score divides by the pixel count, so at this
  // size the codecs' noise stays well below the bound.
  const int w = 1152, h = 864;
  const auto coded = fixtures::twoToneRgb(w, h, {200, 40, 30}, {30, 60, 200});
  const NSDataPtr quarterClockwise = fixtures::heif({.width = w, .height = h, .pixels = coded, .orientation = 6});
  if (!quarterClockwise) GTEST_SKIP() << "libheif has no HEVC encoder here";
  writeFile("portrait.heic", textOf(quarterClockwise));
  writeFile("portrait.jpg", textOf(fixtures::withExifOrientation(fixtures::jpegRgb(coded, w, h), 6)));
  writeFile("anticlockwise.heic", textOf(fixtures::heif({.width = w, .height = h, .pixels = coded, .orientation = 8})));

  const ScriptRun run = runScript(
      "const M = NativeModules.OpenCvModule;\n"
      "(async () => {\n"
      "  console.log(await M.calculateSimilarity2('portrait.heic', 'portrait.jpg'));\n"
      "  console.log(await M.calculateSimilarity2('portrait.heic', 'anticlockwise.heic'));\n"
      "})().catch((e) => console.log('rejected', e.message));\n");
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), 2u);
  EXPECT_LT(std::stod(run.console[0]), 0.02) << "HEIC against the JPEG";
  EXPECT_LT(std::stod(run.console[1]), 0.02) << "HEICs turned opposite ways";
}

}  // namespace

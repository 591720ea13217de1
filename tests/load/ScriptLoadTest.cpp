// Load through the script: thousands of two-photo comparisons and base64
// conversions in flight on one bridge at once, each settling exactly once
// with its own answer, and memory back near where it was once they have
// settled.
//
// The script tallies its answers per request kind (how many times each
// distinct answer came back) and prints one summary line, so that the log
// stays small while every answer is still checked against its expected value.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "imaging/CVWrapper.h"
#include "modules/ImageToBase64.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/ModuleTestSupport.h"

namespace {

constexpr size_t kComparisonCalls = 2000;
constexpr size_t kBase64Calls = 2000;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Resident set size of this process, in bytes.
size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t totalPages = 0;
  size_t residentPages = 0;
  statm >> totalPages >> residentPages;
  return residentPages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

double mebibytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Pair {
  std::string first;
  std::string second;
};

class ScriptLoadTest : public ModuleTest {
 protected:
  ScriptLoadTest() {
    writeJpeg("a.jpg", picture(1, kWidth, kHeight));
    writeJpeg("b.jpg", picture(2, kWidth, kHeight));
    writePng("c.png", picture(3, kWidth, kHeight));
    writeJpeg("album/e.jpg", picture(5, kWidth, kHeight));
    writeJpeg("portrait.jpg", picture(4, kHeight, kWidth));
  }

  // The photo as the library stores it; null when there is no such file.
  UIImagePtr imageOf(const std::string& identifier) {
    std::ifstream file(libraryPath(identifier), std::ios::binary);
    if (!file) return nullptr;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return UIImage::imageWithData(NSData::dataWithVector(std::move(bytes)));
  }

  // Same photo, different photos of one size, a PNG, a size mismatch and a
  // photo that is not in the library.
  const std::vector<Pair> pairs_ = {
      {"a.jpg", "a.jpg"},        {"a.jpg", "b.jpg"},     {"b.jpg", "c.png"},
      {"c.png", "album/e.jpg"},  {"a.jpg", "portrait.jpg"}, {"missing.jpg", "a.jpg"},
  };
  // Photos to convert; "missing.jpg" answers an empty text.
  const std::vector<std::string> photos_ = {"a.jpg", "c.png", "album/e.jpg", "portrait.jpg", "missing.jpg"};

  // One round: every call made before any answer can reach the script (the
  // script thread is busy making them), then one summary line.
  std::string roundScript() const {
    Value pairs = Value::array();
    for (const auto& pair : pairs_) pairs.push_back(Value::array({pair.first, pair.second}));
    Value photos = Value(photos_);
    return "const pairs = " + pairs.dump() + ";\n" +
           "const photos = " + photos.dump() + ";\n" +
           "const comparisonCalls = " + std::to_string(kComparisonCalls) + ";\n" +
           "const base64Calls = " + std::to_string(kBase64Calls) + ";\n" + R"JS(
const M = NativeModules.OpenCvModule;
const B = NativeModules.ImageToBase64;
const scores = {};
const texts = {};
function tally(table, key, answer) {
  const byAnswer = table[key] || (table[key] = {});
  const text = JSON.stringify(answer);
  byAnswer[text] = (byAnswer[text] || 0) + 1;
}
const inFlight = [];
for (let i = 0; i < comparisonCalls; ++i) {
  const [first, second] = pairs[i % pairs.length];
  inFlight.push(M.calculateSimilarity2(first, second).then((score) => tally(scores, first + '|' + second, score)));
}
for (let i = 0; i < base64Calls; ++i) {
  const photo = photos[i % photos.length];
  const assetPath = 'ph://asset?id=' + encodeURIComponent(photo);
  inFlight.push(B.convertToBase64({assetPath}).then((result) => tally(texts, photo, result)));
}
Promise.all(inFlight).then(
    () => console.log(JSON.stringify({scores, texts})),
    (error) => console.log('rejected: ' + error.message));
)JS";
  }

  // How many of `calls` calls, spread round-robin over `kinds` kinds, go to
  // kind `index`.
  static size_t callsOf(size_t index, size_t kinds, size_t calls) {
    return calls / kinds + (index < calls % kinds ? 1 : 0);
  }

  // Runs one round and checks every answer that came back.
  void runRoundAndCheckAnswers() {
    ScriptRun run = runScript(roundScript());
    ASSERT_FALSE(run.error) << *run.error;
    ASSERT_EQ(run.console.size(), 1u);
    Value summary = Value::parse(run.console[0]);

    const Value& scores = summary.at("scores");
    EXPECT_EQ(scores.size(), pairs_.size());
    for (size_t i = 0; i < pairs_.size(); ++i) {
      const Pair& pair = pairs_[i];
      SCOPED_TRACE(pair.first + " with " + pair.second);
      const Value expected = CVWrapper::calculateSimilarity(imageOf(pair.first), imageOf(pair.second)).toValue();
      const Value& byAnswer = scores.at(pair.first + "|" + pair.second);
      ASSERT_EQ(byAnswer.size(), 1u) << byAnswer.dump();  // every call of the pair, one answer
      const auto only = byAnswer.begin();
      EXPECT_EQ(Value::parse(only.key()).get<double>(), expected.get<double>());
      EXPECT_EQ(only.value().get<size_t>(), callsOf(i, pairs_.size(), kComparisonCalls));
    }

    const Value& texts = summary.at("texts");
    EXPECT_EQ(texts.size(), photos_.size());
    for (size_t i = 0; i < photos_.size(); ++i) {
      const std::string& photo = photos_[i];
      SCOPED_TRACE(photo);
      const Value& byAnswer = texts.at(photo);
      ASSERT_EQ(byAnswer.size(), 1u);
      const auto only = byAnswer.begin();
      EXPECT_EQ(only.value().get<size_t>(), callsOf(i, photos_.size(), kBase64Calls));
      const std::string text = Value::parse(only.key()).at("base64").get<std::string>();

      UIImagePtr original = imageOf(photo);
      if (!original) {
        EXPECT_EQ(text, "");
        continue;
      }
      EXPECT_EQ(text, ImageToBase64().encodeToBase64String(original).value());
      std::vector<uint8_t> jpeg = decodeBase64(text);
      ASSERT_GE(jpeg.size(), 2u);
      EXPECT_EQ(jpeg[0], 0xFF);
      EXPECT_EQ(jpeg[1], 0xD8);
      UIImagePtr decoded = UIImage::imageWithData(NSData::dataWithVector(std::move(jpeg)));
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->size().width, original->size().width);
      EXPECT_EQ(decoded->size().height, original->size().height);
    }
  }
};

TEST_F(ScriptLoadTest, ThousandsOfCallsInFlightEachSettleOnceWithTheirOwnAnswerAndLeaveNothingBehind) {
  const size_t start = residentBytes();
  runRoundAndCheckAnswers();  // warm-up: caches, arenas and the engine reach their working size
  if (HasFatalFailure()) return;
  const size_t before = residentBytes();

  runRoundAndCheckAnswers();
  if (HasFatalFailure()) return;
  const size_t after = residentBytes();

  // Each comparison's pair was claimed by exactly one handler (one pair of
  // lines each), no completion was called twice and nothing failed.
  const size_t rounds = 2;
  EXPECT_EQ(logCount("calculateSimilarity starting.."), rounds * kComparisonCalls);
  EXPECT_EQ(logCount("calculateSimilarity ended!"), rounds * kComparisonCalls);
  const std::string missingPhotoLine =
      "convertToBase64: no photo has the identifier missing.jpg; answering an empty text";
  EXPECT_EQ(logCount(missingPhotoLine), rounds * callsOf(photos_.size() - 1, photos_.size(), kBase64Calls));
  for (const auto& line : nativeLogLines()) {
    if (line != "calculateSimilarity starting.." && line != "calculateSimilarity ended!" && line != missingPhotoLine) {
      ADD_FAILURE() << "unexpected log line: " << line;
    }
  }

  // Settled calls keep no script values, completions or bitmaps alive: a
  // second round leaves the resident size near where the first left it.
  std::printf("[ load ] %zu comparisons and %zu conversions per round; resident at the start %.1f MiB, "
              "after the warm-up round %.1f MiB, after the measured round %.1f MiB (growth %+.1f MiB)\n",
              kComparisonCalls, kBase64Calls, mebibytes(start), mebibytes(before), mebibytes(after),
              mebibytes(after) - mebibytes(before));
  RecordProperty("resident_before_bytes", std::to_string(before));
  RecordProperty("resident_after_bytes", std::to_string(after));
  // A sanitizer's own bookkeeping (shadow memory, freed-memory quarantine,
  // access history) grows with the work done, so the bound holds only for
  // plain builds; the figures are printed either way.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  constexpr size_t kAllowedGrowth = 64u << 20;
  EXPECT_LT(after, before + kAllowedGrowth);
#endif
}

}  // namespace

// The scan through the module, over a real photo library folder: what is
// loaded and in which order, real scores and their classes, the answers of
// each state, and slices resumed through the module (C++ calls), then the
// whole road from the script through the bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "modules/RCTOpenCvModule.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/host/RCTCompletions.h"
#include "tests/support/ModuleTestSupport.h"
#include "tests/platform/uikit/ImageFixtures.h"
#include "tests/support/ScopedTimeZone.h"

namespace {

constexpr int64_t kDay = 86400;
// 2024-01-10 00:30:00 UTC.
constexpr int64_t kBaseTime = 1704846600;

// "c3a.png" from "c", 3 and "a.png". Built by appending: GCC 12 takes
// `"c" + std::to_string(k)` for an overlapping copy and warns.
std::string numberedName(const char* prefix, size_t number, const char* suffix = "") {
  std::string name = prefix;
  name += std::to_string(number);
  name += suffix;
  return name;
}

// A JPEG of `picture` whose header reads but whose body does not decode.
std::string undecodableJpeg(const SamplePicture& picture) {
  const std::vector<uint8_t> jpeg = encodeJpeg(picture, 90);
  const NSDataPtr broken = fixtures::withoutQuantisationTables(NSData::dataWithVector(jpeg));
  return std::string(broken->bytes(), broken->bytes() + broken->length());
}

// Collects what a result callback is called with.
class CallbackRecorder {
 public:
  RCTResponseSenderBlock block() {
    return RCTResponseSenderBlock(std::make_shared<RCTCompletionState>(std::make_unique<Sink>(this)));
  }
  std::vector<Value> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  struct Sink final : RCTCompletionSink {
    explicit Sink(CallbackRecorder* recorder) : recorder(recorder) {}
    void deliver(Outcome, Value payload) override {
      std::lock_guard lock(recorder->mutex_);
      recorder->calls_.push_back(std::move(payload));
    }
    void abandon() override {}
    CallbackRecorder* recorder;
  };
  mutable std::mutex mutex_;
  std::vector<Value> calls_;
};

// A clock that answers the times of a schedule, one per reading, and the
// last one for ever after.
class ScheduledClock {
 public:
  explicit ScheduledClock(std::vector<double> schedule)
      : schedule_(std::move(schedule)), override_([this] {
          const size_t read = reads_++;
          return NSDate::dateWithTimeIntervalSince1970(schedule_[std::min(read, schedule_.size() - 1)]);
        }) {}

 private:
  const std::vector<double> schedule_;
  std::atomic<size_t> reads_{0};
  ScopedClockOverride override_;
};

class ScanModuleTest : public ModuleTest {
 protected:
  // Calls the scan once and returns its one ScanProgress.
  Value scan(NSUInteger count, NSUInteger nextIndex) {
    CallbackRecorder recorder;
    module_->calculateSimilarity3(count, nextIndex, recorder.block());
    const auto calls = recorder.calls();
    EXPECT_EQ(calls.size(), 1u) << "one answer per call";
    if (calls.size() != 1 || !calls[0].is_array() || calls[0].size() != 1) {
      ADD_FAILURE() << "not a one-element list";
      return Value();
    }
    return calls[0][0];
  }

  std::vector<std::string> loadedPaths() const {
    std::vector<std::string> paths;
    if (const auto* loaded = module_->uiImageArray()) {
      for (const auto& entry : *loaded) paths.push_back(entry.path);
    }
    return paths;
  }

  // A photo of its own content, dated `time` (the file's modification time).
  std::string writePhoto(const std::string& name, int64_t time, uint64_t seed) {
    return writePng(name, picture(seed, 16, 12), time);
  }

  static SamplePicture withOnePixelChanged(SamplePicture picture, int channel, int delta) {
    picture.rgb[static_cast<size_t>(channel)] = static_cast<uint8_t>(picture.rgb[static_cast<size_t>(channel)] + delta);
    return picture;
  }

  ScopedTimeZone zone_{"UTC"};
  std::shared_ptr<RCTOpenCvModule> module_ = std::make_shared<RCTOpenCvModule>();
};

TEST_F(ScanModuleTest, AnswersWithoutPairsWhenThereIsNothingToCompare) {
  // A fresh instance resumed at 5: no load phase has run, so no "response".
  EXPECT_EQ(scan(0, 5), (Value{{"nextIndex", 0}, {"progressRate", 1.0}}));
  EXPECT_EQ(module_->uiImageArray(), nullptr);
  EXPECT_EQ(module_->respArray(), nullptr);

  // An empty library, then a single photo.
  EXPECT_EQ(scan(0, 0), (Value{{"response", Value::array()}, {"nextIndex", 0}, {"progressRate", 1.0}}));
  writePhoto("one.png", kBaseTime, 1);
  EXPECT_EQ(scan(0, 0), (Value{{"response", Value::array()}, {"nextIndex", 0}, {"progressRate", 1.0}}));
  EXPECT_EQ(loadedPaths(), std::vector<std::string>{"one.png"});
}

TEST_F(ScanModuleTest, LoadsTheNewestPhotosUpToTheCount) {
  // Far apart in time, so no pair is compared; videos and other files are
  // not photos.
  writePhoto("old.png", kBaseTime, 1);
  writePhoto("mid.png", kBaseTime + 10 * kDay, 2);
  writePhoto("new.png", kBaseTime + 20 * kDay, 3);
  writeVideo("clip.mp4", kBaseTime + 30 * kDay);
  writeFile("notes.txt", "no media");

  struct Case {
    NSUInteger count;
    std::vector<std::string> loaded;
  };
  const Case cases[] = {
      {0, {"new.png", "mid.png", "old.png"}},
      {2, {"new.png", "mid.png"}},
      {10, {"new.png", "mid.png", "old.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(scan(c.count, 0), (Value{{"response", Value::array()}, {"nextIndex", 0}, {"progressRate", 1.0}}));
    EXPECT_EQ(loadedPaths(), c.loaded);
  }
}

TEST_F(ScanModuleTest, ScoresRealPhotosAndClassifiesThem) {
  enum class SecondFile { Png, NotAPicture, BodyDoesNotDecode };
  // Each case is a pair of photos ten days away from every other case, so
  // only the pair itself is compared. Lossless pictures make scores exact:
  // the L2 norm of the difference over the pixel count.
  struct Case {
    const char* name;
    SamplePicture first;
    SamplePicture second;
    SecondFile secondFile;
    Value similarity;
    bool duplicate;
    bool similar;
  };
  const SamplePicture small = solidPicture(100, 50, 90, 120, 150);
  const SamplePicture square = solidPicture(100, 100, 90, 120, 10);
  const SamplePicture large = solidPicture(1000, 1000, 90, 120, 150);
  const Case cases[] = {
      {"identical", small, small, SecondFile::Png, 0.0, true, false},
      {"one channel off by 100 in 100x50: exactly 0.02", small, withOnePixelChanged(small, 1, 100), SecondFile::Png,
       0.02, false, false},
      {"one channel off by 190 in 100x100: 0.019", square, withOnePixelChanged(square, 2, 190), SecondFile::Png,
       0.019, false, true},
      {"one channel off by 1 in 1000x1000: 0.000001", large, withOnePixelChanged(large, 0, 1), SecondFile::Png,
       0.000001, false, true},
      {"different sizes", small, square, SecondFile::Png, 1.0e8, false, false},
      {"no image", small, {}, SecondFile::NotAPicture, int64_t{9999999999}, false, false},
      // Its header tells another size, but a picture that does not decode
      // is missing, not mismatched.
      {"a body that does not decode", small, square, SecondFile::BodyDoesNotDecode, int64_t{9999999999}, false,
       false},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const int64_t time = kBaseTime + static_cast<int64_t>(k) * 10 * kDay;
    writePng(numberedName("c", k, "a.png"), cases[k].first, time);
    switch (cases[k].secondFile) {
      case SecondFile::Png: writePng(numberedName("c", k, "b.png"), cases[k].second, time); break;
      case SecondFile::NotAPicture: writeFile(numberedName("c", k, "b.jpg"), "not a picture", time); break;
      case SecondFile::BodyDoesNotDecode:
        writeFile(numberedName("c", k, "b.jpg"), undecodableJpeg(cases[k].second), time);
        break;
    }
  }

  const Value progress = scan(0, 0);
  ASSERT_EQ(progress["response"].size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string prefix = numberedName("c", k);
    const auto record = std::find_if(progress["response"].begin(), progress["response"].end(), [&](const Value& r) {
      return r["imagepath1"].get<std::string>().starts_with(prefix);
    });
    ASSERT_NE(record, progress["response"].end());
    EXPECT_TRUE((*record)["imagepath2"].get<std::string>().starts_with(prefix));
    EXPECT_EQ((*record)["similarity"], c.similarity);
    EXPECT_EQ((*record)["similarity"].is_number_integer(), c.similarity.is_number_integer());
    EXPECT_EQ((*record)["isduplicate"], c.duplicate);
    EXPECT_EQ((*record)["issimilar"], c.similar);
  }
}

TEST_F(ScanModuleTest, KeepsTheLoadedPhotosInFetchOrderWhateverOrderTheirDataArriveIn) {
  writePhoto("a.png", kBaseTime, 1);
  writePhoto("b.png", kBaseTime + 60, 2);
  writePhoto("c.png", kBaseTime + 120, 3);
  ManualDispatchQueue& held = holdPhotoDelivery();

  auto answer = std::async(std::launch::async, [&] { return scan(0, 0); });
  held.waitUntilQueued(3);
  // Requested newest first (c, b, a); delivered oldest first.
  while (held.pendingCount() > 0) held.take(held.pendingCount() - 1)();
  const Value progress = answer.get();

  EXPECT_EQ(loadedPaths(), (std::vector<std::string>{"c.png", "b.png", "a.png"}));
  ASSERT_FALSE(progress["response"].empty());
  EXPECT_EQ(progress["response"][0]["imagepath1"], "c.png");
}

// The records must not depend on the photo service's timing: duplicates and
// near copies whose pairs end outer photos differently in another order.
TEST_F(ScanModuleTest, GivesTheRecordsOfTheFetchOrderWhateverOrderTheDataArriveIn) {
  const SamplePicture base = solidPicture(40, 30, 90, 120, 150);
  const SamplePicture pictures[] = {base, picture(1, 40, 30), base, withOnePixelChanged(base, 0, 40),
                                    picture(2, 40, 30), base, withOnePixelChanged(base, 2, 30)};
  std::vector<std::string> fetchOrder;
  for (size_t k = 0; k < std::size(pictures); ++k) {
    const std::string name = numberedName("p", k, ".png");
    writePng(name, pictures[k], kBaseTime + static_cast<int64_t>(k) * 60);
    fetchOrder.insert(fetchOrder.begin(), name);
  }
  const size_t n = fetchOrder.size();
  ManualDispatchQueue& held = holdPhotoDelivery();

  // Each delivery order lists the requests (made in fetch order) by position.
  std::vector<std::vector<size_t>> deliveries;
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  deliveries.push_back(order);
  deliveries.emplace_back(order.rbegin(), order.rend());
  std::mt19937 shuffler(5);
  for (int k = 0; k < 4; ++k) {
    std::shuffle(order.begin(), order.end(), shuffler);
    deliveries.push_back(order);
  }

  std::optional<Value> inFetchOrder;
  for (size_t round = 0; round < deliveries.size(); ++round) {
    SCOPED_TRACE(round);
    auto answer = std::async(std::launch::async, [&] { return scan(0, 0); });
    held.waitUntilQueued(n * (round + 1));
    std::vector<DispatchQueue::Task> requests;
    while (held.pendingCount() > 0) requests.push_back(held.take());
    for (size_t position : deliveries[round]) requests[position]();
    const Value progress = answer.get();

    EXPECT_EQ(loadedPaths(), fetchOrder);
    if (!inFetchOrder) {
      inFetchOrder = progress;
      ASSERT_GE(progress["response"].size(), 3u);
    } else {
      EXPECT_EQ(progress, *inFetchOrder);
    }
  }
}

TEST_F(ScanModuleTest, SlicesResumeOnTheLoadedPhotosAndAccumulatePairs) {
  // Ten photos of the same day, all different: each outer photo records one
  // pair (with the next photo), which is neither.
  for (int i = 0; i < 10; ++i) writePhoto(numberedName("p", static_cast<size_t>(i), ".png"), kBaseTime + i, i + 1);

  {
    // Readings: the slice's start, then one after each outer photo; more
    // than 2 s have passed after outer photo 4.
    ScheduledClock clock({0, 0, 0, 0, 0, 2.5});
    const Value first = scan(0, 0);
    EXPECT_EQ(first["nextIndex"], 5);
    EXPECT_TRUE(first["nextIndex"].is_number_integer());
    EXPECT_EQ(first["progressRate"], 0.4);
    EXPECT_EQ(first["response"].size(), 5u);
  }
  const auto loaded = loadedPaths();
  {
    ScheduledClock clock({0});
    const Value second = scan(0, 5);
    EXPECT_EQ(second["nextIndex"], 0);
    EXPECT_EQ(second["progressRate"], 1.0);
    EXPECT_EQ(second["response"].size(), 9u);
    EXPECT_EQ(loadedPaths(), loaded) << "a resumed call reuses the loaded photos";

    // At or past the end: the accumulated pairs again, unchanged.
    EXPECT_EQ(scan(0, 10), second);
    EXPECT_EQ(scan(0, 99), second);

    // A lower index records the pairs of outer photos 3 to 8 a second time.
    const Value again = scan(0, 3);
    ASSERT_EQ(again["response"].size(), 15u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(again["response"][9 + k], second["response"][3 + k]);

    // Starting over drops the earlier pairs and loads anew.
    EXPECT_EQ(scan(0, 0)["response"].size(), 9u);
  }
  {
    // A slice that ends after the last outer photo hands back n, (n-1)/n;
    // the next call only answers the final result.
    ScheduledClock clock({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.5});
    const Value last = scan(0, 0);
    EXPECT_EQ(last["nextIndex"], 10);
    EXPECT_EQ(last["progressRate"], 0.9);
    const Value final = scan(0, 10);
    EXPECT_EQ(final["nextIndex"], 0);
    EXPECT_EQ(final["response"], last["response"]);
  }
}

TEST_F(ScanModuleTest, ASinglePhotoCanEndASlice) {
  writePhoto("one.png", kBaseTime, 1);
  ScheduledClock clock({0, 2.5, 5.0});
  EXPECT_EQ(scan(0, 0), (Value{{"response", Value::array()}, {"nextIndex", 1}, {"progressRate", 0.0}}));
  EXPECT_EQ(scan(0, 1), (Value{{"response", Value::array()}, {"nextIndex", 0}, {"progressRate", 1.0}}));
}

TEST_F(ScanModuleTest, TheScriptResumesUntilTheScanIsComplete) {
  // p0, p1 and p2 are one picture (duplicates); p3 and p4 differ.
  writePng("p0.png", picture(1, 16, 12), kBaseTime);
  writePng("p1.png", picture(1, 16, 12), kBaseTime + 1);
  writePng("p2.png", picture(1, 16, 12), kBaseTime + 2);
  writePng("p3.png", picture(2, 16, 12), kBaseTime + 3);
  writePng("p4.png", picture(3, 16, 12), kBaseTime + 4);
  // 1.5 s per reading: each slice ends after its second outer photo.
  std::atomic<int> reads{0};
  ScopedClockOverride clock([&] { return NSDate::dateWithTimeIntervalSince1970(1.5 * reads++); });
  ManualDispatchQueue& held = holdPhotoDelivery();

  startScript(R"(
    const results = [];
    const step = (nextIndex) => NativeModules.OpenCvModule.calculateSimilarity3(0, nextIndex, (...args) => {
      results.push(args);
      const progress = args[0];
      if (progress.nextIndex !== 0) { step(progress.nextIndex); return; }
      console.log(JSON.stringify(results.map((r) => [r.length, r[0].nextIndex, r[0].progressRate, r[0].response.length])));
      console.log(JSON.stringify(progress.response.map((p) => [p.imagepath1, p.imagepath2, p.similarity, p.isduplicate, p.issimilar])));
    });
    step(0);
  )");
  // Delivered in request order: newest first, p4 to p0.
  held.waitUntilQueued(5);
  held.runUntilIdle();
  const ScriptRun run = finish();

  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), 2u);
  // Each slice's "response" is the list as it stood at its answer, untouched
  // by the pairs that later calls added.
  EXPECT_EQ(run.console[0], "[[1,2,0.2,2],[1,4,0.6,5],[1,0,1,5]]");
  const auto records = run.console[1];
  EXPECT_TRUE(records.ends_with(R"(,false,false],["p2.png","p1.png",0,true,false],["p2.png","p0.png",0,true,false],["p1.png","p0.png",0,true,false]])"))
      << records;
  EXPECT_TRUE(records.starts_with(R"([["p4.png","p3.png",)")) << records;
  EXPECT_NE(records.find(R"(],["p3.png","p2.png",)"), std::string::npos) << records;
}

}  // namespace

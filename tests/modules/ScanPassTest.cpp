// The comparison phase of the scan over hand-made loaded lists: which pairs
// are compared and recorded, how they are classified, where slices end, and
// that the parallel pass gives exactly the records of a one-at-a-time walk.
// Scores come from a table, so every case is exact and fast; the real
// scorer is exercised by the module tests.
#include "modules/ScanPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/CVWrapper.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/uikit/DecodedBitmapCache.h"
#include "tests/support/ScopedTimeZone.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

using Parallelism = ScanPass::Parallelism;

constexpr double kDay = 86400;
constexpr double kHour = 3600;
// 2024-01-10 00:30:00 UTC: no daylight-saving change within days of it.
constexpr double kBaseTime = 1704846600;

NSNumber score(double value) { return NSNumber::numberWithDouble(value); }

// A loaded list whose images are tiny distinct pictures, and a scorer that
// answers from a table of pairs (by index) instead of drawing them.
class FakeLibrary {
 public:
  // One entry per date; nullopt: no creation date.
  explicit FakeLibrary(const std::vector<std::optional<double>>& dates) {
    for (size_t i = 0; i < dates.size(); ++i) {
      LoadedImageEntry entry;
      entry.path = "p";
      entry.path += std::to_string(i);
      if (dates[i]) entry.creationDate = NSDate::dateWithTimeIntervalSince1970(*dates[i]);
      entry.image = UIImage::imageWithData(
          NSData::dataWithVector(encodePng(drawSamplePicture(i + 1, 2, 2))));
      indexOf_[entry.image.get()] = i;
      entries.push_back(std::move(entry));
    }
  }

  void setScore(size_t i, size_t j, NSNumber value) { scores_.insert_or_assign({i, j}, value); }
  void setDefaultScore(NSNumber value) { defaultScore_ = value; }
  void throwFor(size_t i, size_t j, std::function<void()> thrower) { throwers_[{i, j}] = std::move(thrower); }

  ScanPass::Scorer scorer() {
    return [this](const UIImagePtr& a, const UIImagePtr& b) {
      ++scoreCalls;
      if (!a || !b) return CVWrapper::missingImageScore();
      const std::pair key{indexOf_.at(a.get()), indexOf_.at(b.get())};
      if (auto thrower = throwers_.find(key); thrower != throwers_.end()) thrower->second();
      auto found = scores_.find(key);
      return found != scores_.end() ? found->second : defaultScore_;
    };
  }

  // Scores in batches of up to `largestBatch` pairs from the same table; a
  // batch holding a pair with a thrower throws.
  ScanPass::Scoring batchScoring(size_t largestBatch) {
    return ScanPass::Scoring(
        [this, pair = scorer()](const UIImagePtr& a, std::span<const UIImagePtr> inners) {
          ++batchCalls;
          std::vector<NSNumber> scores;
          for (const UIImagePtr& b : inners) scores.push_back(pair(a, b));
          return scores;
        },
        largestBatch);
  }

  // Like scorer(), but draws both images first, as the real score does, and
  // notes each photo's bitmap.
  ScanPass::Scorer drawingScorer() {
    return [this, table = scorer()](const UIImagePtr& a, const UIImagePtr& b) {
      for (const UIImagePtr& image : {a, b}) {
        const CGImageRef bitmap = image->CGImage();
        std::lock_guard lock(bitmapsMutex_);
        bitmaps_[indexOf_.at(image.get())] = bitmap;
      }
      return table(a, b);
    };
  }
  // Whether photo `index`'s bitmap, as last drawn, is still alive.
  bool bitmapAlive(size_t index) {
    std::lock_guard lock(bitmapsMutex_);
    const auto found = bitmaps_.find(index);
    return found != bitmaps_.end() && !found->second.expired();
  }

  std::vector<PairRecord> runWhole(Parallelism parallelism) { return runWhole(parallelism, scorer()); }
  std::vector<PairRecord> runWhole(Parallelism parallelism, ScanPass::Scoring scoring,
                                   ScanWorkingSet* workingSet = nullptr) {
    const ScanPass pass(entries, calendar(), parallelism, std::move(scoring), workingSet);
    std::vector<PairRecord> records;
    EXPECT_FALSE(pass.run(0, NSDate::date(), records).sliceEndedAfter);
    return records;
  }

  static NSCalendarPtr calendar() { return NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian); }

  std::vector<LoadedImageEntry> entries;
  std::atomic<size_t> scoreCalls{0};
  std::atomic<size_t> batchCalls{0};

 private:
  std::mutex bitmapsMutex_;
  std::map<size_t, std::weak_ptr<const CGImage>> bitmaps_;  // guarded by bitmapsMutex_
  std::map<const UIImage*, size_t> indexOf_;
  std::map<std::pair<size_t, size_t>, NSNumber> scores_;
  std::map<std::pair<size_t, size_t>, std::function<void()>> throwers_;
  NSNumber defaultScore_ = score(0.5);
};

std::vector<std::string> pairNames(const std::vector<PairRecord>& records) {
  std::vector<std::string> names;
  for (const PairRecord& record : records) names.push_back(record.imagepath1 + "-" + record.imagepath2);
  return names;
}

// The scan's steps written out plainly, one pair at a time, as the oracle
// for the pipelined pass.
std::vector<PairRecord> referenceWalk(const std::vector<LoadedImageEntry>& entries, const ScanPass::Scorer& scorer) {
  const NSCalendarPtr calendar = FakeLibrary::calendar();
  std::vector<PairRecord> records;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      const auto& a = entries[i];
      const auto& b = entries[j];
      if (a.creationDate && b.creationDate) {
        const int64_t d = calendar->components(NSCalendarUnitDay, *a.creationDate, *b.creationDate).day;
        if (d != NSDateComponentUndefined && (d > 2 || d < -2)) continue;
      }
      const NSNumber s = scorer(a.image, b.image);
      const double v = s.doubleValue();
      records.push_back(PairRecord{a.path, b.path, s, v == 0.0, v != 0.0 && v < 0.02});
      if (v != 0.0 && !(v < 0.02)) break;
    }
  }
  return records;
}

class ScanPassTest : public ::testing::TestWithParam<Parallelism> {
 protected:
  ScopedTimeZone zone_{"UTC"};
};

INSTANTIATE_TEST_SUITE_P(BothModes, ScanPassTest,
                         ::testing::Values(Parallelism::SharedQueue, Parallelism::OneAtATime),
                         [](const auto& info) {
                           return info.param == Parallelism::SharedQueue ? "SharedQueue" : "OneAtATime";
                         });

TEST(PairRecordTest, ClassifiesByTheScoreReadAsADouble) {
  struct Case {
    NSNumber score;
    bool duplicate;
    bool similar;
  };
  const Case cases[] = {
      {score(0.0), true, false},
      {score(0.000001), false, true},
      {score(0.019), false, true},
      {score(0.02), false, false},
      {score(3.5), false, false},
      {CVWrapper::sizeMismatchScore(), false, false},
      {CVWrapper::missingImageScore(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score.description());
    const PairRecord record = PairRecord::classify("a", "b", c.score);
    EXPECT_EQ(record.isduplicate, c.duplicate);
    EXPECT_EQ(record.issimilar, c.similar);
    const Value value = record.toValue();
    EXPECT_EQ(value, (Value{{"imagepath1", "a"}, {"imagepath2", "b"}, {"similarity", c.score.toValue()},
                            {"isduplicate", c.duplicate}, {"issimilar", c.similar}}));
  }
  // The missing-image sentinel reaches the script as an integer, not a double.
  EXPECT_TRUE(PairRecord::classify("a", "b", CVWrapper::missingImageScore()).toValue()["similarity"].is_number_integer());
}

TEST_P(ScanPassTest, RecordsEveryComparedPairAndEndsAnOuterPhotoAtItsFirstNeither) {
  FakeLibrary library({kBaseTime, kBaseTime, kBaseTime, kBaseTime, kBaseTime});
  library.setScore(0, 1, score(0.0));   // duplicate: go on
  library.setScore(0, 2, score(0.01));  // similar: go on
  library.setScore(0, 3, score(0.02));  // neither: recorded, and photo 0 is done
  library.setScore(1, 2, score(0.02));  // photo 1: its first pair is neither
  library.setScore(2, 3, score(0.0));
  library.setScore(2, 4, score(0.019));
  library.setScore(3, 4, score(0.000001));

  const auto records = library.runWhole(GetParam());
  EXPECT_EQ(pairNames(records), (std::vector<std::string>{"p0-p1", "p0-p2", "p0-p3", "p1-p2", "p2-p3", "p2-p4", "p3-p4"}));
  EXPECT_EQ(records[2], PairRecord::classify("p0", "p3", score(0.02)));
  EXPECT_TRUE(records[2].isNeither());
  EXPECT_EQ(library.scoreCalls, records.size());
}

TEST_P(ScanPassTest, ComparesOnlyPhotosWithinTwoGregorianDaysEitherWay) {
  // Photo 0 is the outer photo; the others are in arrival order, not date
  // order. Every pair is similar, so nothing ends an inner loop early.
  FakeLibrary library({
      kBaseTime,                          // p0
      kBaseTime,                          // p1: same instant, 0 days
      kBaseTime + 23 * kHour,             // p2: same day
      kBaseTime + 2 * kDay + 23 * kHour,  // p3: 2 days
      kBaseTime + 3 * kDay,               // p4: 3 days, skipped
      kBaseTime - 2 * kDay - 23 * kHour,  // p5: -2 days
      kBaseTime - 3 * kDay,               // p6: -3 days, skipped
      kBaseTime + kHour,                  // p7: after the skipped ones, still compared
  });
  library.setDefaultScore(score(0.01));

  std::vector<std::string> fromOuter;
  for (const auto& name : pairNames(library.runWhole(GetParam()))) {
    if (name.starts_with("p0-")) fromOuter.push_back(name);
  }
  EXPECT_EQ(fromOuter, (std::vector<std::string>{"p0-p1", "p0-p2", "p0-p3", "p0-p5", "p0-p7"}));
}

TEST_P(ScanPassTest, PhotosWithoutACreationDateAreComparedWithEveryPhoto) {
  FakeLibrary library({std::nullopt, kBaseTime - 400 * kDay, kBaseTime, std::nullopt});
  library.setDefaultScore(score(0.01));
  // p1 and p2 lie far apart, so only pairs with an undated photo are compared.
  EXPECT_EQ(pairNames(library.runWhole(GetParam())),
            (std::vector<std::string>{"p0-p1", "p0-p2", "p0-p3", "p1-p3", "p2-p3"}));
}

TEST_P(ScanPassTest, AScoreThatFailsIsRecordedAsAMissingImage) {
  FakeLibrary library({kBaseTime, kBaseTime, kBaseTime, kBaseTime, kBaseTime});
  library.setDefaultScore(score(0.01));
  library.throwFor(0, 2, [] { throw std::bad_alloc(); });
  library.throwFor(1, 2, [] { throw cv::Exception(cv::Error::StsNoMem, "Failed to allocate", "create", __FILE__, __LINE__); });

  const auto records = library.runWhole(GetParam());
  EXPECT_EQ(pairNames(records),
            (std::vector<std::string>{"p0-p1", "p0-p2", "p1-p2", "p2-p3", "p2-p4", "p3-p4"}));
  EXPECT_EQ(records[1], PairRecord::classify("p0", "p2", CVWrapper::missingImageScore()));
  EXPECT_EQ(records[2], PairRecord::classify("p1", "p2", CVWrapper::missingImageScore()));
}

TEST_P(ScanPassTest, ASliceEndsAfterTheFirstOuterPhotoPastTwoSecondsAndDropsLaterWork) {
  struct Case {
    const char* name;
    std::vector<double> elapsedAfterEachOuter;
    std::optional<size_t> endsAfter;
  };
  const Case cases[] = {
      {"exactly two seconds goes on", {0.5, 2.0, 2.0, 2.0, 2.0, 2.0}, std::nullopt},
      {"just past two seconds ends", {0.5, 1.0, 2.0, 2.000001, 9.0, 9.0}, 3},
      {"the first photo can end a slice", {2.5, 9.0, 9.0, 9.0, 9.0, 9.0}, 0},
      {"so can the last", {0, 0, 0, 0, 0, 2.5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLibrary library({kBaseTime, kBaseTime, kBaseTime, kBaseTime, kBaseTime, kBaseTime});
    library.setDefaultScore(score(0.01));
    const std::vector<PairRecord> whole = referenceWalk(library.entries, library.scorer());

    std::atomic<size_t> clockReads{0};
    ScopedClockOverride clock([&] {
      const size_t read = clockReads++;
      return NSDate::dateWithTimeIntervalSince1970(100 + c.elapsedAfterEachOuter.at(read));
    });
    const ScanPass pass(library.entries, FakeLibrary::calendar(), GetParam(), library.scorer());
    std::vector<PairRecord> records;
    const auto outcome = pass.run(0, NSDate::dateWithTimeIntervalSince1970(100), records);

    EXPECT_EQ(outcome.sliceEndedAfter, c.endsAfter);
    const size_t lastOuter = c.endsAfter.value_or(5);
    EXPECT_EQ(clockReads, lastOuter + 1) << "the clock is read once after each committed outer photo";
    std::vector<PairRecord> expected;
    for (const PairRecord& record : whole) {
      if (std::stoul(record.imagepath1.substr(1)) <= lastOuter) expected.push_back(record);
    }
    EXPECT_EQ(records, expected);
  }
}

TEST_P(ScanPassTest, GivesExactlyTheRecordsOfAOneAtATimeWalkAcrossResumedSlices) {
  // A larger list with dates spread over ten days, in no particular order,
  // and scores drawn from every class, so that windows, skips and early ends
  // all occur.
  SampleRandom random(7);
  std::vector<std::optional<double>> dates;
  for (int i = 0; i < 70; ++i) {
    if (random.between(0, 19) == 0) {
      dates.push_back(std::nullopt);
    } else {
      dates.push_back(kBaseTime + random.between(0, 10 * 24) * kHour);
    }
  }
  FakeLibrary library(dates);
  const NSNumber palette[] = {score(0.0), score(0.0), score(0.004), score(0.019), score(0.019),
                              score(0.019), score(0.02), CVWrapper::missingImageScore()};
  for (size_t i = 0; i < dates.size(); ++i) {
    for (size_t j = i + 1; j < dates.size(); ++j) library.setScore(i, j, palette[random.between(0, 7)]);
  }
  const std::vector<PairRecord> expected = referenceWalk(library.entries, library.scorer());
  ASSERT_GT(expected.size(), dates.size());

  // Whole, in one slice: every pair scored exactly once.
  library.scoreCalls = 0;
  EXPECT_EQ(library.runWhole(GetParam()), expected);
  EXPECT_EQ(library.scoreCalls, expected.size());

  // In slices of three outer photos each (0.7 s per clock read), resumed
  // from the index each slice hands back.
  std::atomic<int> clockReads{0};
  ScopedClockOverride clock([&] { return NSDate::dateWithTimeIntervalSince1970(0.7 * clockReads++); });
  const ScanPass pass(library.entries, FakeLibrary::calendar(), GetParam(), library.scorer());
  std::vector<PairRecord> records;
  size_t next = 0;
  int slices = 0;
  for (; slices < 100; ++slices) {
    const auto outcome = pass.run(next, NSDate::date(), records);
    if (!outcome.sliceEndedAfter) break;
    EXPECT_EQ(*outcome.sliceEndedAfter, next + 2);
    next = *outcome.sliceEndedAfter + 1;
  }
  EXPECT_EQ(records, expected);
  EXPECT_EQ(slices, 23);  // 70 photos: 23 slices of 3, then the last one finishes
}

// Lists newest first, undated photos last, as the load phase gives them: the
// pass may jump past photos older than the window, but must still reach
// every photo whose day difference is undefined.
TEST_P(ScanPassTest, OnADateOrderedListStillComparesWhatLiesPastTheOlderPhotos) {
  FakeLibrary library({
      kBaseTime,               // p0
      kBaseTime - 5 * kDay,    // p1: beyond the window from p0
      kBaseTime - 6 * kDay,    // p2
      -1e15,                   // p3: a date the calendar cannot place
      std::nullopt,            // p4: no date
  });
  library.setDefaultScore(score(0.01));
  EXPECT_EQ(pairNames(library.runWhole(GetParam())),
            (std::vector<std::string>{"p0-p3", "p0-p4", "p1-p2", "p1-p3", "p1-p4", "p2-p3", "p2-p4", "p3-p4"}));
}

// Random date-ordered lists in a zone with daylight-saving changes, with
// bursts of photos minutes apart, undated photos and dates the calendar
// cannot place at either end: the records are those of the full walk.
TEST_P(ScanPassTest, OnDateOrderedListsGivesTheRecordsOfTheFullWalk) {
  ScopedTimeZone berlin("Europe/Berlin");
  const double springForward = 1711846800;  // 2024-03-31 01:00 UTC
  const double fallBack = 1729990800;       // 2024-10-27 01:00 UTC
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    SampleRandom random(seed);
    std::vector<std::optional<double>> dates;
    for (int burst = 0; burst < 12; ++burst) {
      const double centre = (burst % 2 ? springForward : fallBack) + random.between(-6 * 24, 6 * 24) * kHour;
      const int photos = random.between(1, 8);
      for (int k = 0; k < photos; ++k) dates.push_back(centre + random.between(0, 90) * 60.0);
    }
    dates.insert(dates.end(), static_cast<size_t>(random.between(0, 2)), 1e15);
    dates.insert(dates.end(), static_cast<size_t>(random.between(0, 2)), -1e15);
    dates.insert(dates.end(), static_cast<size_t>(random.between(0, 3)), std::nullopt);
    // The photo library's order for a fetch newest first.
    std::stable_sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) {
      if (!a || !b) return a.has_value() && !b.has_value();
      return *a > *b;
    });
    FakeLibrary library(dates);
    // Mostly similar pairs, so that outer photos walk far down the list.
    const NSNumber palette[] = {score(0.0), score(0.01), score(0.01), score(0.01), score(0.01), score(0.3)};
    for (size_t i = 0; i < dates.size(); ++i) {
      for (size_t j = i + 1; j < dates.size(); ++j) library.setScore(i, j, palette[random.between(0, 5)]);
    }
    const std::vector<PairRecord> expected = referenceWalk(library.entries, library.scorer());
    EXPECT_EQ(library.runWhole(GetParam()), expected);
  }
}

// Batches are scored ahead of the rule that ends an outer photo's run: the
// records are those of the one-at-a-time walk all the same, also where the
// run ends in the middle of a batch or a batch fails.
TEST_P(ScanPassTest, BatchesGiveTheRecordsOfTheOneAtATimeWalk) {
  struct Case {
    const char* name;
    std::optional<size_t> neitherAt;  // the inner photo of p0 whose pair is neither
    std::optional<size_t> throwsAt;   // the inner photo of p0 whose pair fails
  };
  // Batches of p0's run: {p1}, {p2, p3}, {p4, p5, p6, p7}, {p8, p9}.
  const Case cases[] = {
      {"every pair similar", std::nullopt, std::nullopt},
      {"the first pair of a batch ends the run", 4, std::nullopt},
      {"a pair in the middle of a batch ends the run", 5, std::nullopt},
      {"the last pair of a batch ends the run", 7, std::nullopt},
      {"a pair that fails in the middle of a batch", std::nullopt, 6},
      {"a failing pair after the end of the run", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLibrary library(std::vector<std::optional<double>>(10, kBaseTime));
    library.setDefaultScore(score(0.01));
    if (c.neitherAt) library.setScore(0, *c.neitherAt, score(0.3));
    if (c.throwsAt) library.throwFor(0, *c.throwsAt, [] { throw std::bad_alloc(); });
    // A pair that fails is a missing image, one pair at a time too.
    const auto catching = [table = library.scorer()](const UIImagePtr& a, const UIImagePtr& b) {
      try {
        return table(a, b);
      } catch (const std::bad_alloc&) {
        return CVWrapper::missingImageScore();
      }
    };
    const std::vector<PairRecord> expected = referenceWalk(library.entries, catching);
    EXPECT_EQ(library.runWhole(GetParam(), library.batchScoring(4)), expected);
  }
}

TEST_P(ScanPassTest, BatchesGrowSoThatRunsEndingEarlyScoreLittleInVain) {
  // Every outer photo's first pair is neither: nothing is scored ahead.
  FakeLibrary ending(std::vector<std::optional<double>>(6, kBaseTime));
  ending.setDefaultScore(score(0.3));
  EXPECT_EQ(ending.runWhole(GetParam(), ending.batchScoring(8)).size(), 5u);
  EXPECT_EQ(ending.scoreCalls, 5u);

  // A burst of ten alike: p0's 9 pairs take batches of 1, 2, 4 and 2.
  FakeLibrary burst(std::vector<std::optional<double>>(10, kBaseTime));
  burst.setDefaultScore(score(0.01));
  EXPECT_EQ(burst.runWhole(GetParam(), burst.batchScoring(4)).size(), 45u);
  EXPECT_EQ(burst.scoreCalls, 45u);
  EXPECT_LT(burst.batchCalls, 45u);
}

// Photos decoded at their first use and held while the scan needs them:
// a burst whose shots are all alike is decoded once, however many other
// pictures the scan draws between two uses of a shot.
TEST_P(ScanPassTest, ABurstUnderTheCapKeepsAllOfItsShots) {
  constexpr size_t kShots = 40;  // a shot waits for 2 x 38 drawings between two outer photos
  FakeLibrary library(std::vector<std::optional<double>>(kShots, kBaseTime));
  library.setDefaultScore(score(0.01));
  const size_t bitmapBytes = 2 * 2 * 4;
  const ScopedBitmapCacheBudget cap((kShots + 1) * bitmapBytes);
  ScanWorkingSet workingSet(library.entries, (kShots + 1) * bitmapBytes);
  const uint64_t decodes = UIImage::decodeCount();
  EXPECT_EQ(library.runWhole(GetParam(), library.drawingScorer(), &workingSet).size(), kShots * (kShots - 1) / 2);
  EXPECT_EQ(UIImage::decodeCount() - decodes, kShots);
}

TEST_P(ScanPassTest, ALibraryLargerThanTheCapIsDecodedOncePhotoByPhoto) {
  // A cap with room for what the threads work on at once: each thread's
  // outer photo with its window and a photo decoded ahead.
  const size_t threads = dispatch_get_global_queue().width() + 1;
  const size_t capPhotos = 3 * threads + 8;
  // Bursts of four a day, three days apart: windows of four photos each,
  // four times as many photos as the cap holds.
  std::vector<std::optional<double>> dates;
  const size_t bursts = capPhotos;
  for (size_t burst = 0; burst < bursts; ++burst) {
    dates.insert(dates.end(), 4, kBaseTime - static_cast<double>(burst) * 3 * kDay);
  }
  FakeLibrary library(dates);
  library.setDefaultScore(score(0.01));
  const size_t bitmapBytes = 2 * 2 * 4;
  const ScopedBitmapCacheBudget cap(capPhotos * bitmapBytes);
  ScanWorkingSet workingSet(library.entries, capPhotos * bitmapBytes);
  const uint64_t decodes = UIImage::decodeCount();
  EXPECT_EQ(library.runWhole(GetParam(), library.drawingScorer(), &workingSet).size(), bursts * 6);
  EXPECT_EQ(UIImage::decodeCount() - decodes, dates.size());
  EXPECT_EQ(workingSet.heldBytes(), 0u);  // every photo passed
}

TEST_P(ScanPassTest, TheBitmapsOfPassedPhotosAreLetGoSoon) {
  // Bursts of three a day, three days apart, and a cap with room for all:
  // what the scan has passed must not stay merely because there is room.
  std::vector<std::optional<double>> dates;
  for (int burst = 0; burst < 20; ++burst) dates.insert(dates.end(), 3, kBaseTime - burst * 3 * kDay);
  FakeLibrary library(dates);
  library.setDefaultScore(score(0.01));
  DecodedBitmapCache::shared().removeAll();
  const ScopedBitmapCacheBudget cap(size_t{1} << 30);
  ScanWorkingSet workingSet(library.entries, size_t{1} << 30);
  library.runWhole(GetParam(), library.drawingScorer(), &workingSet);
  size_t alive = 0;
  for (size_t i = 0; i < dates.size(); ++i) {
    if (!library.bitmapAlive(i)) continue;
    ++alive;
    EXPECT_GE(i, dates.size() / 2) << "photo " << i << " is still held";
  }
  EXPECT_LE(alive, DecodedBitmapCache::kWorkingSetDrawings);
}

}  // namespace

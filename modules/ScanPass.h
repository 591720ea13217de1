// ScanPass: the comparison phase of the duplicate and similar scan over a
// loaded list of photos.
//
// Each outer photo i (from a start index on) is compared with every later
// photo j whose creation date lies within kDayWindow Gregorian days of its
// own, in list order; every compared pair is recorded, and the outer photo's
// comparisons end at its first pair that is neither duplicate nor similar.
// A photo without a creation date has no day difference to test, so its
// pairs are always compared (an undated photo can still be found as a
// duplicate). After each outer photo the clock (NSDate::date()) is tested;
// once strictly more than kScanTimeSlice seconds have passed since the slice
// began, the pass stops there.
//
// Parallelism: with Parallelism::SharedQueue several outer photos are
// compared at once on the platform's global concurrent queue (and on the
// calling thread), and their records are committed strictly in outer order,
// the clock being tested after each commit, so the records are exactly those
// of a one-at-a-time walk. Work on outer photos past the one after which a
// slice ends is cancelled and waited for, and its records are dropped.
// Parallelism::OneAtATime compares on the calling thread alone (the
// benchmark's cost model). The process-wide default is a setting for
// benchmarks; the module uses it.
//
// Scores are never cached: every compared pair asks the scorer anew. A
// scorer that throws (the image library failing to allocate a matrix for a
// huge photo, say) gives the pair missingImageScore: the image could not be
// had, so the pair is neither and ends its outer photo's comparisons.
//
// Ownership: the pass reads `entries` and the calendar, which must outlive
// run(); run() returns only after every task it handed out has finished.
// Thread safety: one run() at a time per pass; the scorer must be callable
// from several threads at once. run() never throws from the scorer.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "modules/ScanRecords.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIImage.h"

class ScanPass {
 public:
  static constexpr int64_t kDayWindow = 2;
  static constexpr double kScanTimeSlice = 2.0;

  enum class Parallelism { SharedQueue, OneAtATime };
  static void setDefaultParallelism(Parallelism parallelism);
  static Parallelism defaultParallelism();

  using Scorer = std::function<NSNumber(const UIImagePtr& image1, const UIImagePtr& image2)>;

  // Where a run stopped: after outer photo `lastOuterIndex` because the
  // slice ran out, or (nullopt) after the last outer photo with time left.
  struct Outcome {
    std::optional<size_t> sliceEndedAfter;
  };

  // `scorer` defaults to CVWrapper::calculateSimilarity.
  ScanPass(const std::vector<LoadedImageEntry>& entries, NSCalendarPtr calendar,
           Parallelism parallelism = defaultParallelism(), Scorer scorer = {});

  // Compares outer photos from `start` on and appends their records to
  // `records` in order; `sliceStart` is the instant the slice began.
  Outcome run(size_t start, NSDate sliceStart, std::vector<PairRecord>& records) const;

  // The records of one outer photo; empty as soon as `cancelled` is seen set.
  std::vector<PairRecord> compareOuterPhoto(size_t outer, const std::atomic<bool>& cancelled) const;

 private:
  bool withinDayWindow(const LoadedImageEntry& outer, const LoadedImageEntry& inner) const;
  NSNumber score(const UIImagePtr& image1, const UIImagePtr& image2) const;

  const std::vector<LoadedImageEntry>& entries_;
  const NSCalendarPtr calendar_;
  const Parallelism parallelism_;
  const Scorer scorer_;
};

// ScanPass: the comparison phase of the duplicate and similar scan over a
// loaded list of photos.
//
// Each outer photo i (from a start index on) is compared with every later
// photo j whose creation date lies within kDayWindow Gregorian days of its
// own, in list order; every compared pair is recorded, and the outer photo's
// comparisons end at its first pair that is neither duplicate nor similar.
// A pair whose day difference is undefined (a photo without a creation date,
// a date the calendar cannot place, no calendar) has no distance to test, so
// it is always compared (an undated photo can still be found as a duplicate).
// After each outer photo the clock (NSDate::date()) is tested; once strictly
// more than kScanTimeSlice seconds have passed since the slice began, the
// pass stops there.
//
// The day window on a list in date order: when the list stands newest first
// with the undated photos last (as a fetch sorted by creation date, newest
// first, gives it; checked once per pass), an inner photo older than the
// window tells that every later photo with a defined difference is older
// still, so the inner loop jumps past them to the first photo whose
// difference is undefined (dates the calendar cannot place sort after the
// placeable ones, undated photos after all dated ones) and goes on from
// there. Where that photo begins is found by bisection, as definedness only
// ends once along such a list. The records are those of the full walk; a
// list in any other order gets the full walk.
//
// Parallelism, chosen by the caller: with Parallelism::SharedQueue several
// outer photos are compared at once on the platform's global concurrent
// queue (as wide as the queue) and on the calling thread, through an
// OrderedParallelLoop: records are committed strictly in outer order and the
// clock is tested after each commit, so the records are exactly those of the
// one-at-a-time walk. Work on outer photos past the one after which a slice
// ends is cancelled and dropped. To keep that waste a small part of a slice,
// the first wave (one photo per thread of the queue) starts at once, and
// after that a photo is started ahead of the commits only when, by the mean
// time the photos of this slice have taken so far, it will end well inside
// the slice (with half its expected time to spare), or when it would be the
// first photo expected to end past it (the slice needs exactly one such
// photo). Photos of up to about half a slice then lose nothing at a slice's
// end. Photos that each take a slice or more still lose the first wave's
// others: nothing tells their cost before the first of them ends, and only
// one of them fits in the slice. Parallelism::OneAtATime compares on the
// calling thread alone (the benchmark's cost model).
//
// Batches: an outer photo is compared with several of its inner photos at
// once where the scorer can share the work (a pass over the outer photo's
// pixels that serves every pair of the batch). The batches of one outer
// photo grow from one pair to Scoring::largestBatch, so that where the first
// pairs already end the outer photo's run little is scored in vain, and only
// while a batch stays quick, so that a thread still sees soon that its slice
// is over (see Parallelism); the
// pairs of a batch past the first that is neither are dropped unrecorded,
// as the one-at-a-time walk would never have compared them. Each record's
// score is the number a single pair's score gives, kind and bits included.
//
// Scores are never cached: every compared pair asks the scorer anew. A
// scorer that throws (the image library failing to allocate a matrix for a
// huge photo, say) gives the pair missingImageScore: the image could not be
// had, so the pair is neither and ends its outer photo's comparisons. When a
// batch throws, its pairs are scored one at a time, so that exactly the
// pairs that fail are missing.
//
// Decoding: with a ScanWorkingSet, the pass has each photo of a batch
// decoded (and held while the scan needs it) before scoring it, decoding
// ahead in list order on threads that would otherwise wait, and lets the
// photos go as it commits the outer photos that pass them. Since an outer
// photo finished ahead of the commits keeps its photos held, outer photos
// start at most two per thread past the commits.
//
// Ownership: the pass reads `entries`, the calendar and the working set,
// which must outlive run(); run() returns only after every comparison it
// started has finished. Thread safety: one run() at a time per pass; the
// scorer must be callable from several threads at once. run() never throws
// from the scorer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "modules/ScanRecords.h"
#include "modules/ScanWorkingSet.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIImage.h"

class ScanPass {
 public:
  static constexpr int64_t kDayWindow = 2;
  static constexpr double kScanTimeSlice = 2.0;

  enum class Parallelism { SharedQueue, OneAtATime };

  using Scorer = std::function<NSNumber(const UIImagePtr& image1, const UIImagePtr& image2)>;
  // The scores of an outer photo's image against several inner photos'
  // images, each the number a single pair's score gives. May throw.
  using BatchScorer =
      std::function<std::vector<NSNumber>(const UIImagePtr& outer, std::span<const UIImagePtr> inners)>;

  // How the pass scores: in batches of up to `largestBatch` pairs.
  struct Scoring {
    // The image layer's batched score (imaging/SimilarityScore.h).
    Scoring();
    // One pair at a time through `scorer`: nothing is scored in vain.
    // Implicit, so that a pair scorer stands wherever a scoring is asked for.
    Scoring(Scorer scorer);
    Scoring(BatchScorer batch, size_t largestBatch);

    BatchScorer batch;
    size_t largestBatch;
  };

  // Where a run stopped: after outer photo `lastOuterIndex` because the
  // slice ran out, or (nullopt) after the last outer photo with time left.
  struct Outcome {
    std::optional<size_t> sliceEndedAfter;
  };

  // `workingSet`, when given, decodes and holds the photos for the pass.
  ScanPass(const std::vector<LoadedImageEntry>& entries, NSCalendarPtr calendar, Parallelism parallelism,
           Scoring scoring = {}, ScanWorkingSet* workingSet = nullptr);

  // Compares outer photos from `start` on and appends their records to
  // `records` in order; `sliceStart` is the instant the slice began.
  Outcome run(size_t start, NSDate sliceStart, std::vector<PairRecord>& records) const;

  // The records of one outer photo; empty as soon as `cancelled` is seen set.
  std::vector<PairRecord> compareOuterPhoto(size_t outer, const std::atomic<bool>& cancelled) const;

 private:
  enum class DateOrder { NewestFirst, Unknown };
  static DateOrder dateOrderOf(const std::vector<LoadedImageEntry>& entries);

  // The day difference from `outer` to `inner`; nullopt when undefined.
  std::optional<int64_t> dayDifference(const LoadedImageEntry& outer, const LoadedImageEntry& inner) const;
  // On a list newest first, the first index after `olderInner` whose day
  // difference from `outer` is undefined (or the list's end).
  size_t firstUndefinedAfter(size_t outer, size_t olderInner) const;
  // Appends to `batch` up to `count` inner photos of `outer`'s window from
  // `from` on, in list order; returns the index to go on from.
  size_t collectInWindow(size_t outer, size_t from, size_t count, std::vector<size_t>& batch) const;
  // The scores of `outer` against each photo of `batch`, failures missing.
  std::vector<NSNumber> scoreBatch(size_t outer, const std::vector<size_t>& batch) const;
  // The size of an outer photo's next batch after one of `batchSize` pairs.
  size_t nextBatchSize(size_t batchSize, std::chrono::nanoseconds timePerPair) const;

  const std::vector<LoadedImageEntry>& entries_;
  const NSCalendarPtr calendar_;
  const Parallelism parallelism_;
  const Scoring scoring_;
  ScanWorkingSet* const workingSet_;
  const size_t threads_;  // comparing at once: the queue's and the caller
  const DateOrder dateOrder_;
};

#include "modules/ScanPass.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

#include "imaging/CVWrapper.h"
#include "imaging/SimilarityScore.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OrderedParallelLoop.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Large enough that the outer photo's reads are shared among many pairs,
// small enough that a run ending early scores few pairs in vain.
constexpr size_t kLargestBatch = 8;
// How long a batch may take, about: see ScanPass::nextBatchSize.
constexpr std::chrono::milliseconds kBatchTime{25};
// How many outer photos each thread may have started past the commits.
constexpr size_t kOuterPhotosAheadPerThread = 2;

bool sliceIsOver(const NSDate& sliceStart) {
  return NSDate::date().timeIntervalSinceDate(sliceStart) > ScanPass::kScanTimeSlice;
}

// Decides which outer photos may start ahead of the commits (see the header).
// Timed on the steady clock, not on NSDate::date(): only the slice's end is
// the scan's rule, while this merely keeps work that would be dropped from
// starting, and never changes a record.
class SliceLookahead {
 public:
  explicit SliceLookahead(SteadyClock::time_point sliceEnd) : sliceEnd_(sliceEnd) {}

  void photoTook(SteadyClock::duration time) {
    std::lock_guard lock(mutex_);
    timedTotal_ += time;
    ++timedPhotos_;
  }

  // Called by the loop, one call at a time, when a helper would start a photo.
  bool mayStartAhead() {
    const SteadyClock::time_point now = SteadyClock::now();
    std::lock_guard lock(mutex_);
    if (timedPhotos_ == 0) {
      // The first wave: nothing is known yet, and photos started together
      // end together, so starting them costs the slice no time.
      lastStartAhead_ = now;
      return true;
    }
    const SteadyClock::duration expected = timedTotal_ / static_cast<SteadyClock::rep>(timedPhotos_);
    const auto endsWellInside = [&](SteadyClock::time_point started) {
      return started + expected + expected / 2 <= sliceEnd_;
    };
    // The latest photo started ahead is the one most likely to end past the
    // slice; while it is expected to, another such photo would be dropped.
    if (!endsWellInside(now) && lastStartAhead_ && !endsWellInside(*lastStartAhead_)) return false;
    lastStartAhead_ = now;
    return true;
  }

 private:
  const SteadyClock::time_point sliceEnd_;
  std::mutex mutex_;
  SteadyClock::duration timedTotal_{};                   // guarded by mutex_
  size_t timedPhotos_ = 0;                               // guarded by mutex_
  std::optional<SteadyClock::time_point> lastStartAhead_;  // guarded by mutex_
};

}  // namespace

ScanPass::Scoring::Scoring()
    : Scoring(
          [](const UIImagePtr& outer, std::span<const UIImagePtr> inners) {
            return similarityScores(outer, inners, ScorePath::ReadBitmapsWherePossible);
          },
          kLargestBatch) {}

ScanPass::Scoring::Scoring(Scorer scorer)
    : batch([scorer = std::move(scorer)](const UIImagePtr& outer, std::span<const UIImagePtr> inners) {
        std::vector<NSNumber> scores;
        for (const UIImagePtr& inner : inners) scores.push_back(scorer(outer, inner));
        return scores;
      }),
      largestBatch(1) {}

ScanPass::Scoring::Scoring(BatchScorer batch, size_t largestBatch)
    : batch(std::move(batch)), largestBatch(std::max<size_t>(largestBatch, 1)) {}

ScanPass::ScanPass(const std::vector<LoadedImageEntry>& entries, NSCalendarPtr calendar,
                   Parallelism parallelism, Scoring scoring, ScanWorkingSet* workingSet)
    : entries_(entries),
      calendar_(std::move(calendar)),
      parallelism_(parallelism),
      scoring_(std::move(scoring)),
      workingSet_(workingSet),
      threads_(parallelism == Parallelism::SharedQueue ? dispatch_get_global_queue().width() + 1 : 1),
      dateOrder_(dateOrderOf(entries)) {}

ScanPass::DateOrder ScanPass::dateOrderOf(const std::vector<LoadedImageEntry>& entries) {
  for (size_t k = 1; k < entries.size(); ++k) {
    const std::optional<NSDate>& newer = entries[k - 1].creationDate;
    const std::optional<NSDate>& older = entries[k].creationDate;
    if (!older) continue;                  // undated after anything
    if (!newer) return DateOrder::Unknown;  // dated after undated
    // Not `older > newer`: a date that is not a number orders nothing.
    if (!(newer->timeIntervalSince1970() >= older->timeIntervalSince1970())) return DateOrder::Unknown;
  }
  return DateOrder::NewestFirst;
}

ScanPass::Outcome ScanPass::run(size_t start, NSDate sliceStart, std::vector<PairRecord>& records) const {
  const size_t n = entries_.size();
  if (workingSet_) workingSet_->resumeAt(start);
  if (start >= n) return {};

  const auto sliceEnd = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(kScanTimeSlice));
  SliceLookahead lookahead(sliceEnd);
  std::vector<std::vector<PairRecord>> found(n - start);  // by outer - start
  // Photos stay held until the outer photos before them are committed, so
  // outer photos finished ahead of the commits hold memory: they may run
  // only so far ahead.
  std::atomic<size_t> nextToCommit{start};

  const OrderedParallelLoop loop(
      [&](size_t outer, const std::atomic<bool>& cancelled) {
        const SteadyClock::time_point began = SteadyClock::now();
        found[outer - start] = compareOuterPhoto(outer, cancelled);
        if (!cancelled) lookahead.photoTook(SteadyClock::now() - began);
      },
      [&](size_t outer) {
        std::vector<PairRecord> photoRecords = std::move(found[outer - start]);
        records.insert(records.end(), std::make_move_iterator(photoRecords.begin()),
                       std::make_move_iterator(photoRecords.end()));
        // Every outer photo up to this one is compared: nothing needs them again.
        if (workingSet_) workingSet_->releaseThrough(outer);
        nextToCommit = outer + 1;
        return sliceIsOver(sliceStart) ? LoopStep::Stop : LoopStep::Continue;
      },
      [&](size_t outer) {
        return outer < nextToCommit + kOuterPhotosAheadPerThread * threads_ && lookahead.mayStartAhead();
      });
  DispatchQueue* helpers = parallelism_ == Parallelism::SharedQueue ? &dispatch_get_global_queue() : nullptr;
  return {loop.run(start, n, helpers)};
}

std::vector<PairRecord> ScanPass::compareOuterPhoto(size_t outer, const std::atomic<bool>& cancelled) const {
  std::vector<PairRecord> records;
  const LoadedImageEntry& first = entries_[outer];
  std::vector<size_t> batch;
  size_t batchSize = 1;
  for (size_t next = outer + 1;;) {
    if (cancelled) return {};
    batch.clear();
    next = collectInWindow(outer, next, batchSize, batch);
    if (batch.empty()) return records;
    const SteadyClock::time_point began = SteadyClock::now();
    const std::vector<NSNumber> scores = scoreBatch(outer, batch);
    for (size_t k = 0; k < batch.size(); ++k) {
      records.push_back(PairRecord::classify(first.path, entries_[batch[k]].path, scores[k]));
      // The rest of the batch was scored ahead of the rule that ends the run.
      if (records.back().isNeither()) return records;
    }
    batchSize = nextBatchSize(batchSize, (SteadyClock::now() - began) / batch.size());
  }
}

size_t ScanPass::nextBatchSize(size_t batchSize, std::chrono::nanoseconds timePerPair) const {
  // Batches double while a batch twice as large still ends within
  // kBatchTime, so that a thread checks whether its slice is over at least
  // that often (pairs of drawn pictures take tens of milliseconds each, and
  // gain nothing from sharing a batch).
  size_t grown = std::min(2 * batchSize, scoring_.largestBatch);
  while (grown > 1 && timePerPair * grown > kBatchTime) grown /= 2;
  return grown;
}

size_t ScanPass::collectInWindow(size_t outer, size_t from, size_t count, std::vector<size_t>& batch) const {
  size_t inner = from;
  for (; inner < entries_.size() && batch.size() < count; ++inner) {
    if (const std::optional<int64_t> days = dayDifference(entries_[outer], entries_[inner]);
        days && (*days < -kDayWindow || *days > kDayWindow)) {
      if (dateOrder_ == DateOrder::NewestFirst && *days < -kDayWindow) {
        inner = firstUndefinedAfter(outer, inner) - 1;  // the loop steps onto it
      }
      continue;
    }
    batch.push_back(inner);
  }
  return inner;
}

std::vector<NSNumber> ScanPass::scoreBatch(size_t outer, const std::vector<size_t>& batch) const {
  if (workingSet_) {
    // A thread that waits for a decode may decode one photo ahead for every
    // thread of the pass (a lone thread never waits).
    workingSet_->need(outer, threads_);
    for (size_t inner : batch) workingSet_->need(inner, threads_);
  }
  const UIImagePtr& first = entries_[outer].image;
  std::vector<UIImagePtr> seconds;
  for (size_t inner : batch) seconds.push_back(entries_[inner].image);
  try {
    std::vector<NSNumber> scores = scoring_.batch(first, seconds);
    if (scores.size() == seconds.size()) return scores;
  } catch (const std::exception&) {
    if (seconds.size() == 1) return {CVWrapper::missingImageScore()};
  }
  // One pair at a time, so that only the pairs that fail are missing.
  std::vector<NSNumber> scores;
  for (const UIImagePtr& second : seconds) {
    try {
      std::vector<NSNumber> one = scoring_.batch(first, std::span(&second, 1));
      scores.push_back(one.size() == 1 ? one.front() : CVWrapper::missingImageScore());
    } catch (const std::exception&) {
      scores.push_back(CVWrapper::missingImageScore());
    }
  }
  return scores;
}

std::optional<int64_t> ScanPass::dayDifference(const LoadedImageEntry& outer, const LoadedImageEntry& inner) const {
  if (!outer.creationDate || !inner.creationDate || !calendar_) return std::nullopt;
  const int64_t days = calendar_->components(NSCalendarUnitDay, *outer.creationDate, *inner.creationDate, 0).day;
  if (days == NSDateComponentUndefined) return std::nullopt;
  return days;
}

size_t ScanPass::firstUndefinedAfter(size_t outer, size_t olderInner) const {
  // Along a list newest first, the differences from `outer` are defined up
  // to some index and undefined from there on: undated photos stand last,
  // and a date is unplaceable, or too far from the outer photo's for a day
  // count, only past every date that is not.
  // Mostly every photo is dated and placeable: one look at the last settles it.
  const size_t last = entries_.size() - 1;
  if (olderInner == last || dayDifference(entries_[outer], entries_[last])) return entries_.size();
  size_t low = olderInner + 1;  // the answer lies in [low, high]
  size_t high = last;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (dayDifference(entries_[outer], entries_[middle])) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

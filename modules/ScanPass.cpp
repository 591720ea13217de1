#include "modules/ScanPass.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/CVWrapper.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

std::atomic<ScanPass::Parallelism> gDefaultParallelism{ScanPass::Parallelism::SharedQueue};

bool sliceIsOver(const NSDate& sliceStart) {
  return NSDate::date().timeIntervalSinceDate(sliceStart) > ScanPass::kScanTimeSlice;
}

// How many outer photos the queue's helpers may work on ahead of the one
// being committed: one per thread of the shared queue keeps every core busy
// while bounding the work thrown away when a slice ends.
size_t helperCount() {
  if (auto* pool = dynamic_cast<ConcurrentDispatchQueue*>(&dispatch_get_global_queue())) {
    return pool->threadCount();
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// The outer photos of one run, shared by the committing thread and the
// helper tasks. Outer photos are claimed lowest first; a finished one waits
// in its slot until it is committed.
struct OuterPhotoPipeline {
  OuterPhotoPipeline(const ScanPass& pass, size_t start, size_t end)
      : pass(pass), start(start), nextUnclaimed(start), finished(end - start) {}

  const ScanPass& pass;
  const size_t start;
  std::atomic<bool> cancelled{false};

  std::mutex mutex;
  std::condition_variable changed;
  size_t nextUnclaimed;                                        // guarded by mutex
  std::vector<std::optional<std::vector<PairRecord>>> finished;  // by outer - start; guarded
  std::exception_ptr failure;                                  // guarded by mutex
  size_t tasksOutstanding = 0;                                 // guarded by mutex

  size_t end() const { return start + finished.size(); }

  // Claims the lowest unclaimed outer photo and compares it; the records go
  // to its slot unless the run was cancelled meanwhile. Returns false when
  // there was nothing left to claim.
  bool compareNext() {
    size_t outer;
    {
      std::lock_guard lock(mutex);
      if (cancelled || nextUnclaimed >= end()) return false;
      outer = nextUnclaimed++;
    }
    std::vector<PairRecord> records;
    std::exception_ptr error;
    try {
      records = pass.compareOuterPhoto(outer, cancelled);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex);
    if (error && !failure) failure = error;
    finished[outer - start] = std::move(records);
    changed.notify_all();
    return true;
  }

  void handOutTask(const std::shared_ptr<OuterPhotoPipeline>& self) {
    {
      std::lock_guard lock(mutex);
      if (cancelled || nextUnclaimed >= end()) return;
      ++tasksOutstanding;
    }
    dispatch_get_global_queue().async([self] {
      self->compareNext();
      std::lock_guard lock(self->mutex);
      --self->tasksOutstanding;
      self->changed.notify_all();
    });
  }

  // Waits until outer photo `outer` is finished, comparing it here when no
  // helper has claimed it yet, and takes its records.
  std::vector<PairRecord> take(size_t outer) {
    std::unique_lock lock(mutex);
    while (!finished[outer - start]) {
      if (nextUnclaimed == outer) {
        lock.unlock();
        compareNext();
        lock.lock();
      } else {
        changed.wait(lock);
      }
    }
    if (failure) std::rethrow_exception(failure);
    std::vector<PairRecord> records = std::move(*finished[outer - start]);
    finished[outer - start].reset();
    return records;
  }

  void cancelAndWait() {
    std::unique_lock lock(mutex);
    cancelled = true;
    changed.wait(lock, [&] { return tasksOutstanding == 0; });
  }
};

}  // namespace

void ScanPass::setDefaultParallelism(Parallelism parallelism) { gDefaultParallelism = parallelism; }

ScanPass::Parallelism ScanPass::defaultParallelism() { return gDefaultParallelism; }

ScanPass::ScanPass(const std::vector<LoadedImageEntry>& entries, NSCalendarPtr calendar,
                   Parallelism parallelism, Scorer scorer)
    : entries_(entries),
      calendar_(std::move(calendar)),
      parallelism_(parallelism),
      scorer_(scorer ? std::move(scorer) : Scorer(&CVWrapper::calculateSimilarity)) {}

ScanPass::Outcome ScanPass::run(size_t start, NSDate sliceStart, std::vector<PairRecord>& records) const {
  const size_t n = entries_.size();
  if (start >= n) return {};

  auto pipeline = std::make_shared<OuterPhotoPipeline>(*this, start, n);
  const size_t helpers = parallelism_ == Parallelism::SharedQueue ? helperCount() : 0;
  for (size_t k = 0; k < helpers; ++k) pipeline->handOutTask(pipeline);

  // Whatever happens below, no task may outlive this call: they read the
  // entries and the calendar that the caller owns.
  struct WaitForTasks {
    OuterPhotoPipeline& pipeline;
    ~WaitForTasks() { pipeline.cancelAndWait(); }
  } waitForTasks{*pipeline};

  for (size_t outer = start; outer < n; ++outer) {
    std::vector<PairRecord> found = pipeline->take(outer);
    records.insert(records.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    if (helpers > 0) pipeline->handOutTask(pipeline);  // keep the helpers one photo ahead each
    if (sliceIsOver(sliceStart)) return {outer};
  }
  return {};
}

std::vector<PairRecord> ScanPass::compareOuterPhoto(size_t outer, const std::atomic<bool>& cancelled) const {
  std::vector<PairRecord> records;
  const LoadedImageEntry& first = entries_[outer];
  for (size_t inner = outer + 1; inner < entries_.size(); ++inner) {
    if (cancelled) return {};
    const LoadedImageEntry& second = entries_[inner];
    if (!withinDayWindow(first, second)) continue;
    records.push_back(PairRecord::classify(first.path, second.path, score(first.image, second.image)));
    if (records.back().isNeither()) break;
  }
  return records;
}

bool ScanPass::withinDayWindow(const LoadedImageEntry& outer, const LoadedImageEntry& inner) const {
  if (!outer.creationDate || !inner.creationDate || !calendar_) return true;
  const int64_t days =
      calendar_->components(NSCalendarUnitDay, *outer.creationDate, *inner.creationDate, 0).day;
  // A date the calendar cannot place tells no distance either.
  if (days == NSDateComponentUndefined) return true;
  return days >= -kDayWindow && days <= kDayWindow;
}

NSNumber ScanPass::score(const UIImagePtr& image1, const UIImagePtr& image2) const {
  try {
    return scorer_(image1, image2);
  } catch (const std::exception&) {
    return CVWrapper::missingImageScore();
  }
}

// ScanWorkingSet: the decoded pictures of a scan's loaded photos, each
// decoded once and held for as long as the scan still needs it.
//
// The scan compares each outer photo with later photos of its day window,
// outer photos in list order. Once every outer photo up to index i has been
// compared, no comparison of the scan needs photos 0..i again, while a photo
// further on may be compared with every photo of its window before its own
// turn comes (a burst whose shots are all alike). So a photo's bitmap is held
// from its first use until the scan has passed it (releaseThrough), however
// many other pictures are drawn meanwhile, and then let go at once: its
// memory returns to the bitmap pool for the decodes ahead instead of the scan
// touching fresh memory. The holds last across the slices of one scan.
//
// Holds are bounded by a byte budget: a photo decoded when holding it would
// exceed the budget is not held (drawing it again later decodes it again), so
// a window larger than memory costs decodes, not memory.
//
// Decoding: need(i) returns once photo i's decode has settled, its bitmap
// held or known not to be had. A caller that finds the decode not started
// runs it itself, on its own thread. One that finds it running elsewhere
// decodes photos further on in list order meanwhile (up to `decodeAhead`
// photos past the furthest photo any caller has needed, while the budget has
// room), so that every thread keeps decoding while the photos it waits for
// are decoded by others; it waits only for a decode that is running, never
// for queued work, so callers on a fixed pool of threads cannot deadlock.
//
// Ownership: shares the loaded photos' images; the bitmaps it holds are
// shared with the images (UIImage keeps a decoded bitmap while anyone holds
// it). Thread-safe: need may be called from many threads at once, release
// from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "modules/ScanRecords.h"
#include "platform/graphics/CGImage.h"

class ScanWorkingSet {
 public:
  ScanWorkingSet(const std::vector<LoadedImageEntry>& entries, size_t heldByteBudget);

  // A pass of the scan starts at outer photo `start`: the photos before it
  // count as passed (a resumed scan may also start lower than it left off).
  void resumeAt(size_t start);
  // Returns once photo `index`'s decode has settled (see the header).
  void need(size_t index, size_t decodeAhead);
  // The scan has passed photos up to `index`: lets their bitmaps go.
  void releaseThrough(size_t index);
  void releaseAll();

  size_t heldBytes() const;
  // Whether photo `index`'s bitmap is held now.
  bool holds(size_t index) const;

 private:
  enum class Decode { NotStarted, Running, Settled };
  struct Photo {
    Decode decode = Decode::NotStarted;
    CGImageRef held;
  };

  // Decodes photo `index`, whose decode the caller has just marked Running;
  // `lock` is released meanwhile and held again on return.
  void decodeLocked(size_t index, std::unique_lock<std::mutex>& lock);
  // The next photo worth decoding ahead, marked Running, if any.
  std::optional<size_t> claimAheadLocked(size_t decodeAhead);
  // Lets go of the holds of photos [passedBelow_, end) and moves the mark.
  void releaseBelowLocked(size_t end, std::vector<CGImageRef>& released);

  const std::vector<UIImagePtr> images_;
  const size_t heldByteBudget_;

  mutable std::mutex mutex_;
  std::condition_variable settled_;
  std::vector<Photo> photos_;    // by index; guarded by mutex_
  size_t heldBytes_ = 0;         // guarded by mutex_
  size_t furthestNeeded_ = 0;    // guarded by mutex_
  size_t aheadCursor_ = 0;       // photos below it are not decoded ahead; guarded by mutex_
  size_t passedBelow_ = 0;       // photos below it are passed, never held; guarded by mutex_
};

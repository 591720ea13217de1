// RCTOpenCvModule: the script module "OpenCvModule" (photo and video
// listings, the newest photos, the similarity of two photos, and the
// resumable duplicate and similar scan).
//
// Registered with the host before main; the host makes the one instance on
// the first call and runs every exported method's body on this module's own
// serial queue (see platform/host/RCTBridgeModule.h for how methods are
// exported: one record and one body each, in this class's source files).
//
// State: the scan's two lists, which only the scan makes and replaces, and
// which hold no list in a new instance, with the decoded photos the scan
// still needs; and how the scan compares, chosen when the instance is made
// (the platform's shared queue, unless a benchmark asks for one thread).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modules/ScanPass.h"
#include "modules/ScanRecords.h"
#include "modules/ScanWorkingSet.h"
#include "platform/foundation/NSURLComponents.h"
#include "platform/host/RCTBridgeModule.h"

class RCTOpenCvModule final : public RCTBridgeModule,
                              public std::enable_shared_from_this<RCTOpenCvModule> {
 public:
  // The elements of the scan's lists (modules/ScanRecords.h).
  using LoadedImageEntry = ::LoadedImageEntry;
  using PairRecord = ::PairRecord;

  explicit RCTOpenCvModule(ScanPass::Parallelism scanParallelism = ScanPass::Parallelism::SharedQueue)
      : scanParallelism_(scanParallelism) {}

  static std::string moduleName();  // empty: the script name is "OpenCvModule"
  static void load();

  // The exported methods and their helpers, one section per source file.

  // --- Listings (RCTOpenCvModuleListings.cpp) ---

  // Each resolves once, before returning, with the pretty-printed JSON text
  // of one entry per asset of the library (the empty text when that cannot
  // be written); none rejects. Each C++ member bears its script name; the
  // records keep the declaration texts, whose first keywords differ.

  // Every photo with "path" and "date".
  void fetchAllImages(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  // Every photo with "path", "date" and "fileSize".
  void fetchAllImagesWithSize(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  // Every video with "path" and "date".
  void fetchAllVideos(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  // Every video with "path", "date" and "fileSize".
  void fetchAllVideosWithSize(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  // The `count` newest photos (0: all), newest first, with "path" alone.
  void fetchLatestImagesByCount(NSUInteger count, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);

  // --- Two-photo comparison (RCTOpenCvModuleComparison.cpp) ---

  // Logs two info lines through the host's log (the paths, "(null)" for a
  // missing one, and the image library's version); answers nothing.
  void compareImages(const std::optional<std::string>& imagePath1, const std::optional<std::string>& imagePath2);
  // Resolves the score of two photos, named by their localIdentifiers,
  // exactly once and never rejects. A missing identifier resolves
  // missingImageScore at once. Otherwise both photos' data are
  // requested and the body returns; the photo service's result handlers
  // score the pair and resolve on their own thread. A photo that cannot be
  // had or decoded (no such asset, no data) scores missingImageScore.
  void calculateSimilarity2(const std::optional<std::string>& imagePath1,
                            const std::optional<std::string>& imagePath2, RCTPromiseResolveBlock resolve,
                            RCTPromiseRejectBlock reject);
  // The identifier that the fetch uses for a script's photo path: the same.
  std::optional<std::string> getAssetId(const std::optional<std::string>& path) const;

  // --- Query items (modules/QueryItemLookup.h; no script method uses it) ---

  // The value of the first item named exactly `key`; absent when there is
  // none, no list, or that first item has no value.
  std::optional<std::string> valueForKey(const std::string& key,
                                         const std::optional<std::vector<NSURLQueryItem>>& queryItems) const;

  // --- Duplicate and similar scan (RCTOpenCvModuleScan.cpp) ---

  // Loads the newest `count` photos (0: all) when `nextIndex` is 0, in fetch
  // order (newest first) whatever order their data arrive in, then compares
  // them from outer index `nextIndex` on, for about two seconds at a time.
  // Answers exactly once, through `resultCallback`, with a one-element list
  // holding the progress dictionary ("response", "nextIndex",
  // "progressRate"); never reports an error. Blocks the calling queue until
  // it has answered, including the wait for the photo service's results.
  // The photo service's result handlers keep this instance alive (when a
  // shared handle owns it) until they have run.
  void calculateSimilarity3(NSUInteger count, NSUInteger nextIndex,
                            RCTResponseSenderBlock resultCallback);

  // The scan's two lists, for tests: null while the field holds no list.
  // Read them only while no call of this instance is running.
  //
  // Photos loaded by the latest fresh start of the scan, in fetch order.
  const std::vector<LoadedImageEntry>* uiImageArray() const { return uiImageArray_.get(); }
  // Pair records accumulated since that start.
  const std::vector<PairRecord>* respArray() const { return respArray_.get(); }

 private:
  void loadNewestPhotos(NSUInteger count);
  Value scanProgress(int64_t nextIndex, double progressRate) const;

  const ScanPass::Parallelism scanParallelism_;

  // Both lists are touched only by calculateSimilarity3, on the module queue
  // (the load phase's handlers fill a list of their own, handed over whole).
  std::shared_ptr<std::vector<LoadedImageEntry>> uiImageArray_;
  std::shared_ptr<std::vector<PairRecord>> respArray_;
  // The decoded photos of uiImageArray_ that the scan still needs, held
  // from one slice to the next; made with the list, let go when the scan
  // is complete.
  std::unique_ptr<ScanWorkingSet> scanWorkingSet_;
};

// The duplicate and similar scan: a load phase that keeps the newest photos
// with their dates and images, in fetch order, then time-sliced comparisons
// over them (ScanPass), which decode each photo once and hold it while the
// scan needs it (ScanWorkingSet), resumable from the index each slice hands
// back.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "modules/RCTOpenCvModule.h"
#include "modules/ScanPass.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/photos/NSSortDescriptor.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/uikit/DecodedBitmapCache.h"
#include "platform/uikit/UIImage.h"

namespace {

// Made on a photo worker, so the header reads run there, in parallel; the
// pixels are decoded when the comparisons first draw them. A failure (memory
// exhausted, say) leaves the entry without an image: every result must still
// become an entry, or the waiting call would never end.
LoadedImageEntry makeLoadedImageEntry(const PHAsset& asset, const NSDataPtr& data) {
  LoadedImageEntry entry;
  entry.path = asset.localIdentifier();
  entry.creationDate = asset.creationDate();
  try {
    entry.image = UIImage::imageWithData(data);
  } catch (const std::exception&) {
    entry.image = nullptr;
  }
  return entry;
}

// The entries of one load phase, one slot per fetched asset, filled by the
// result handlers in whatever order the results arrive. Each load phase has
// its own, held by its handlers, so a handler that runs late (after its
// phase gave up, say) can only fill a slot that nobody reads any more.
class LoadPhase {
 public:
  explicit LoadPhase(size_t assetCount) : entries_(assetCount) {}

  // Thread-safe. Called once per slot, as the photo service calls each
  // result handler exactly once.
  void fill(size_t fetchIndex, LoadedImageEntry entry) {
    std::lock_guard lock(mutex_);
    entries_[fetchIndex] = std::move(entry);
    if (++filledCount_ == entries_.size()) allFilled_.notify_all();
  }

  // Blocks until every slot is filled, then hands the entries over in fetch
  // order. Call once.
  std::vector<LoadedImageEntry> waitForAll() {
    std::unique_lock lock(mutex_);
    allFilled_.wait(lock, [&] { return filledCount_ == entries_.size(); });
    return std::move(entries_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable allFilled_;
  std::vector<LoadedImageEntry> entries_;  // by fetch index; guarded by mutex_
  size_t filledCount_ = 0;                 // guarded by mutex_
};

}  // namespace

RCT_EXPORT_METHOD(RCTOpenCvModule, calculateSimilarity3, "",
                  "calculateSimilarity3:(NSUInteger)count nextIndex:(NSUInteger)nextIndex "
                  "resultCallback:(RCTResponseSenderBlock)resultCallback")
void RCTOpenCvModule::calculateSimilarity3(NSUInteger count, NSUInteger nextIndex,
                                           RCTResponseSenderBlock resultCallback) {
  int64_t resumeIndex = 0;
  double progressRate = 1.0;
  try {
    if (nextIndex == 0) loadNewestPhotos(count);

    const NSDate sliceStart = NSDate::date();
    const size_t n = uiImageArray_ ? uiImageArray_->size() : 0;
    const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    if (n > nextIndex) {
      const ScanPass pass(*uiImageArray_, calendar, scanParallelism_, {}, scanWorkingSet_.get());
      if (auto lastOuter = pass.run(nextIndex, sliceStart, *respArray_).sliceEndedAfter) {
        resumeIndex = static_cast<int64_t>(*lastOuter + 1);
        progressRate = static_cast<double>(*lastOuter) / static_cast<double>(n);
      }
    }
  } catch (const std::exception& error) {
    // Only memory exhaustion gets here; the pairs recorded so far stand, and
    // the scan ends rather than leave the script without an answer.
    NSLog(std::string("calculateSimilarity3 failed: ") + error.what());
    resumeIndex = 0;
    progressRate = 1.0;
  }
  // A complete scan needs no photo any more; a scan started again from an
  // earlier index decodes what it needs anew.
  if (resumeIndex == 0 && scanWorkingSet_) scanWorkingSet_->releaseAll();
  resultCallback(Value::array({scanProgress(resumeIndex, progressRate)}));
}

void RCTOpenCvModule::loadNewestPhotos(NSUInteger count) {
  auto options = std::make_shared<PHFetchOptions>();
  options->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("creationDate", false)});
  options->setFetchLimit(count);
  const PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage, options);

  // Both lists start empty, so a load phase that fails part way leaves no
  // earlier scan's photos or pairs behind.
  uiImageArray_ = std::make_shared<std::vector<LoadedImageEntry>>();
  scanWorkingSet_.reset();
  PHImageManager& manager = PHImageManager::defaultManager();
  respArray_ = std::make_shared<std::vector<PairRecord>>();

  // The handlers hold this instance strongly while they are outstanding, as
  // a handler of the photo service holds what it was made for.
  const std::shared_ptr<RCTOpenCvModule> self = weak_from_this().lock();
  auto phase = std::make_shared<LoadPhase>(assets.count());
  for (size_t fetchIndex = 0; fetchIndex < assets.count(); ++fetchIndex) {
    const PHAssetPtr& asset = assets.objectAtIndex(fetchIndex);
    manager.requestImageDataForAsset(
        asset, nullptr, [self, phase, fetchIndex, asset](NSDataPtr data, std::string, int, Value) {
          LoadedImageEntry entry;
          try {
            entry = makeLoadedImageEntry(*asset, data);
          } catch (const std::exception&) {
            // Out of memory even for the identifier: the result still counts.
          }
          phase->fill(fetchIndex, std::move(entry));
        });
  }
  *uiImageArray_ = phase->waitForAll();
  scanWorkingSet_ =
      std::make_unique<ScanWorkingSet>(*uiImageArray_, DecodedBitmapCache::shared().byteBudget());
}

Value RCTOpenCvModule::scanProgress(int64_t nextIndex, double progressRate) const {
  Value progress = Value::object();
  if (respArray_) {
    Value response = Value::array();
    for (const PairRecord& record : *respArray_) response.push_back(record.toValue());
    progress["response"] = std::move(response);
  }
  progress["nextIndex"] = nextIndex;
  progress["progressRate"] = progressRate;
  return progress;
}

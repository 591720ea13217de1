// The duplicate and similar scan: a load phase that keeps the newest photos
// with their dates and decoded images, then time-sliced comparisons over
// them (ScanPass), resumable from the index each slice hands back.
#include <exception>
#include <string>
#include <utility>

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
#include "platform/uikit/UIImage.h"

namespace {

// Made on a photo worker, so the decoding runs there, in parallel. A failure
// to decode (memory exhausted, say) leaves the entry without an image: every
// result must still become an entry, or the waiting call would never end.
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
    const size_t n = uiImageArray ? uiImageArray->size() : 0;
    const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    if (n > nextIndex) {
      const ScanPass pass(*uiImageArray, calendar);
      if (auto lastOuter = pass.run(nextIndex, sliceStart, *respArray).sliceEndedAfter) {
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
  resultCallback(Value::array({scanProgress(resumeIndex, progressRate)}));
}

void RCTOpenCvModule::loadNewestPhotos(NSUInteger count) {
  auto options = std::make_shared<PHFetchOptions>();
  options->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("creationDate", false)});
  options->setFetchLimit(count);
  const PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage, options);

  auto loaded = std::make_shared<std::vector<LoadedImageEntry>>();
  // Room for every result up front, so that an append never allocates.
  loaded->reserve(assets.count());
  {
    std::lock_guard lock(loadMutex_);
    uiImageArray = loaded;
  }
  PHImageManager& manager = PHImageManager::defaultManager();
  respArray = std::make_shared<std::vector<PairRecord>>();

  // The handlers hold this instance strongly while they are outstanding;
  // without an owning handle (a module made on the stack) the wait below
  // still keeps it alive until the last of them has run.
  const std::shared_ptr<RCTOpenCvModule> self = weak_from_this().lock();
  for (const PHAssetPtr& asset : assets) {
    manager.requestImageDataForAsset(
        asset, nullptr,
        [self, module = this, asset](NSDataPtr data, std::string, int, Value) {
          LoadedImageEntry entry;
          try {
            entry = makeLoadedImageEntry(*asset, data);
          } catch (const std::exception&) {
            // Out of memory even for the identifier: the result still counts.
          }
          module->appendLoadedImage(std::move(entry));
        });
  }

  std::unique_lock lock(loadMutex_);
  loadSignal_.wait(lock, [&] { return loaded->size() == assets.count(); });
}

void RCTOpenCvModule::appendLoadedImage(LoadedImageEntry entry) {
  std::lock_guard lock(loadMutex_);
  uiImageArray->push_back(std::move(entry));
  loadSignal_.notify_all();
}

Value RCTOpenCvModule::scanProgress(int64_t nextIndex, double progressRate) const {
  Value progress = Value::object();
  if (respArray) {
    Value response = Value::array();
    for (const PairRecord& record : *respArray) response.push_back(record.toValue());
    progress["response"] = std::move(response);
  }
  progress["nextIndex"] = nextIndex;
  progress["progressRate"] = progressRate;
  return progress;
}

/*
 * Serves image-data requests by scheduling one task per request. The task reads the photo's file
 * and calls the handler with the bytes, their type identifier, the orientation and an info
 * dictionary. The queue is chosen per request from the platform settings, so changing them affects
 * only later requests.
 */
#include "platform/photos/PHImageManager.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/media/ExifOrientation.h"
#include "platform/photos/ConfinedFile.h"

namespace {

// Deliveries decode photos in their handlers, so the workers match the cores.
const size_t kWorkerThreads = std::max(4u, std::thread::hardware_concurrency());

struct DataResult {
  NSDataPtr data;
  std::string error;
};

// Each failure yields null data with a text, which serve puts under "PHImageErrorKey". The file is
// opened through openFileBelow against the library folder recorded in the asset.
DataResult readPhotoData(const PHAssetPtr& asset) {
  if (!asset) return {nullptr, "no asset"};
  if (asset->mediaType() != PHAssetMediaTypeImage) return {nullptr, "the asset is no photo"};
  const PHAsset::FileRecord& file = asset->file();
  const UniqueFd fd = openFileBelow(file.libraryFolder, file.relativePath);
  if (!fd.valid()) return {nullptr, "the photo's file cannot be opened"};
  NSDataPtr bytes = readFromFd(fd.get());
  if (!bytes) return {nullptr, "the photo's file cannot be read"};
  return {std::move(bytes), {}};
}

}  // namespace

PHImageManager::PHImageManager() : workers_(kWorkerThreads), orderedWorker_("photos.delivery") {}

PHImageManager& PHImageManager::defaultManager() {
  static PHImageManager manager;
  return manager;
}

PHImageRequestID PHImageManager::requestImageDataForAsset(PHAssetPtr asset,
                                                          PHImageRequestOptionsPtr /*options*/,
                                                          ResultHandler resultHandler) {
  // Pre-incrementing the atomic gives every request a distinct identifier, starting at 1. This
  // holds even for a request without a handler, which schedules nothing.
  const PHImageRequestID requestID = ++lastRequestID_;
  if (!resultHandler) return requestID;
  const std::shared_ptr<DispatchQueue> routed = PlatformSettings::photoDeliveryQueue();
  DispatchQueue& queue = routed ? *routed
                         : PlatformSettings::photoDelivery() == PhotoDelivery::InRequestOrder
                             ? static_cast<DispatchQueue&>(orderedWorker_)
                             : static_cast<DispatchQueue&>(workers_);
  // serve is static, and the asset and handler are moved into the task, so the task holds
  // everything it needs and keeps the asset alive until it is served.
  queue.async([asset = std::move(asset), requestID, handler = std::move(resultHandler)] {
    serve(asset, requestID, handler);
  });
  return requestID;
}

void PHImageManager::serve(const PHAssetPtr& asset, PHImageRequestID requestID,
                           const ResultHandler& handler) {
  DataResult result = readPhotoData(asset);
  Value info = Value::object();
  info["PHImageResultRequestIDKey"] = requestID;
  if (!result.error.empty()) info["PHImageErrorKey"] = result.error;
  // Without data, the type stays empty and the orientation 0.
  std::string dataUTI =
      result.data ? std::string(uniformTypeIdentifier(asset->file().format)) : std::string();
  const int orientation =
      result.data ? static_cast<int>(imageOrientationForExif(asset->file().exifOrientation)) : 0;
  try {
    handler(std::move(result.data), std::move(dataUTI), orientation, std::move(info));
  } catch (const std::exception& error) {
    NSLog(std::string("PHImageManager: a result handler threw: ") + error.what());
  } catch (...) {
    NSLog("PHImageManager: a result handler threw");
  }
}

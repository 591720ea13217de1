// PHImageManager: hands out the stored bytes of photos, asynchronously.
//
// requestImageDataForAsset returns a request identifier at once and calls the
// result handler exactly once, later, never from within the call: by default
// on one of the photo service's own worker threads (a concurrent queue of a
// few threads), so results of several requests may arrive in any order and at
// the same time. The handler gets:
//   - data: the file's bytes as they are at delivery time, or null for a null
//     asset, a video, or a file that has vanished or cannot be read;
//   - dataUTI: the photo's uniform type identifier ("public.jpeg", ...), empty
//     without data;
//   - orientation: the UIImageOrientation value of the photo's EXIF
//     orientation (0 = up);
//   - info: a dictionary; "PHImageResultRequestIDKey" holds the request
//     identifier, and "PHImageErrorKey" a text when no data could be had.
// Handlers should not throw; one that does is caught and logged, and the
// worker goes on.
//
// Delivery controls, platform settings for tests and benchmarks, read at each
// request (see PlatformSettings):
//   - photoDeliveryQueue: requests made while it is set are served (file read
//     and handler called) by tasks on it, e.g. a ManualDispatchQueue that a
//     test drains in the order it wants; none leaves them to the workers.
//   - photoDelivery InRequestOrder: requests are served one at a time, in the
//     order they were made, on a serial worker.
//
// Thread-safe: requests may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/Value.h"
#include "platform/photos/PHAsset.h"

using PHImageRequestID = int32_t;

// Options of an image request; the default request is the only kind served.
class PHImageRequestOptions {};
using PHImageRequestOptionsPtr = std::shared_ptr<const PHImageRequestOptions>;

class PHImageManager {
 public:
  using ResultHandler =
      std::function<void(NSDataPtr data, std::string dataUTI, int orientation, Value info)>;

  // The process-wide manager.
  static PHImageManager& defaultManager();

  PHImageRequestID requestImageDataForAsset(PHAssetPtr asset, PHImageRequestOptionsPtr options,
                                            ResultHandler resultHandler);

  PHImageManager();
  PHImageManager(const PHImageManager&) = delete;
  PHImageManager& operator=(const PHImageManager&) = delete;

 private:
  static void serve(const PHAssetPtr& asset, PHImageRequestID requestID,
                    const ResultHandler& handler);

  std::atomic<PHImageRequestID> lastRequestID_{0};
  // Declared last so they are drained and joined before the rest goes.
  ConcurrentDispatchQueue workers_;
  SerialDispatchQueue orderedWorker_;
};

// The two-photo comparison (calculateSimilarity2), the comparison stub that
// only logs (compareImages), and the plain helpers getAssetId and
// valueForKey.
//
// A comparison asks the photo service for both photos' data and returns; the
// two result handlers share one request, and whichever handler finds both
// results there scores the pair and resolves, on its own thread.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "imaging/CVWrapper.h"
#include "modules/QueryItemLookup.h"
#include "modules/RCTOpenCvModule.h"
#include "platform/foundation/NSLog.h"
#include "platform/host/RCTLog.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/uikit/UIImage.h"

namespace {

// The state that one comparison's two result handlers share.
struct ComparisonRequest {
  explicit ComparisonRequest(RCTPromiseResolveBlock resolve) : resolve(std::move(resolve)) {}

  std::mutex lock;
  // Each slot: nullopt while its result has not arrived; then the delivered
  // data, a null handle when the result came without data (no asset, a
  // video, an unreadable file). Such a result still completes the pair, so
  // every comparison ends, with missingImageScore, instead of waiting forever.
  std::optional<NSDataPtr> firstImageData;   // guarded by lock
  std::optional<NSDataPtr> secondImageData;  // guarded by lock
  bool settled = false;                      // guarded by lock
  const RCTPromiseResolveBlock resolve;
};

using ComparisonSlot = std::optional<NSDataPtr> ComparisonRequest::*;

void scoreAndResolve(ComparisonRequest& request, const NSDataPtr& firstData, const NSDataPtr& secondData) {
  UIImagePtr first = UIImage::imageWithData(firstData);
  UIImagePtr second = UIImage::imageWithData(secondData);
  NSLog("calculateSimilarity starting..");
  NSNumber score = CVWrapper::calculateSimilarity(first, second);
  NSLog("calculateSimilarity ended!");
  request.resolve(score.toValue());
}

// Stores one result; the handler that completes the pair claims it, once.
void imageDataArrived(ComparisonRequest& request, ComparisonSlot slot, NSDataPtr data) {
  NSDataPtr firstData;
  NSDataPtr secondData;
  {
    std::lock_guard guard(request.lock);
    request.*slot = std::move(data);
    if (request.settled || !request.firstImageData || !request.secondImageData) return;
    request.settled = true;
    firstData = *request.firstImageData;
    secondData = *request.secondImageData;
  }
  // Nothing may escape a result handler, and the promise must still settle:
  // a failure (e.g. an allocation that the image library refuses) answers
  // like a missing image.
  try {
    scoreAndResolve(request, firstData, secondData);
  } catch (const std::exception& error) {
    NSLog(std::string("An error happened = ") + error.what());
    request.resolve(CVWrapper::missingImageScore().toValue());
  } catch (...) {
    NSLog("An error happened = unknown exception");
    request.resolve(CVWrapper::missingImageScore().toValue());
  }
}

PHImageManager::ResultHandler firstImageDataHandler(std::shared_ptr<ComparisonRequest> request) {
  return [request](NSDataPtr imageData, std::string, int, Value) {
    imageDataArrived(*request, &ComparisonRequest::firstImageData, std::move(imageData));
  };
}

PHImageManager::ResultHandler secondImageDataHandler(std::shared_ptr<ComparisonRequest> request) {
  return [request](NSDataPtr imageData, std::string, int, Value) {
    imageDataArrived(*request, &ComparisonRequest::secondImageData, std::move(imageData));
  };
}

}  // namespace

RCT_EXPORT_METHOD(RCTOpenCvModule, compareImages, "",
                  "compareImages:(NSString *)imagePath1 imagePath2:(NSString *)imagePath2")
void RCTOpenCvModule::compareImages(const std::optional<std::string>& imagePath1,
                                    const std::optional<std::string>& imagePath2) {
  RCTLogInfo("Pretending to compare images " + imagePath1.value_or("(null)") + " at " +
             imagePath2.value_or("(null)"));
  RCTLogInfo(CVWrapper::openCVVersionString());
}

RCT_EXPORT_METHOD(RCTOpenCvModule, calculateSimilarity2, "calculateSimilarity2",
                  "imagePath1:(NSString *)imagePath1 imagePath2:(NSString *)imagePath2 "
                  "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::calculateSimilarity2(const std::optional<std::string>& imagePath1,
                                           const std::optional<std::string>& imagePath2,
                                           RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  if (!imagePath1 || !imagePath2) {
    resolve(CVWrapper::missingImageScore().toValue());
    return;
  }
  PHImageManager& manager = PHImageManager::defaultManager();
  PHAssetPtr firstAsset = PHAsset::fetchAssetsWithLocalIdentifiers({*getAssetId(imagePath1)}).firstObject();
  PHAssetPtr secondAsset = PHAsset::fetchAssetsWithLocalIdentifiers({*getAssetId(imagePath2)}).firstObject();

  // Made before either request: a handler may run before the second request
  // is even issued. A missing asset is requested all the same; the photo
  // service answers it without data, which ends the comparison.
  auto request = std::make_shared<ComparisonRequest>(std::move(resolve));
  manager.requestImageDataForAsset(firstAsset, nullptr, firstImageDataHandler(request));
  manager.requestImageDataForAsset(secondAsset, nullptr, secondImageDataHandler(request));
}

std::optional<std::string> RCTOpenCvModule::getAssetId(const std::optional<std::string>& path) const {
  return path;
}

std::optional<std::string> RCTOpenCvModule::valueForKey(
    const std::string& key, const std::optional<std::vector<NSURLQueryItem>>& queryItems) const {
  return queryItemValue(key, queryItems);
}

// The listings: every photo or video with its date (and size), and the newest
// photos. Each runs whole on the module queue and resolves before returning.
#include <memory>

#include "modules/MediaListing.h"
#include "modules/RCTOpenCvModule.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHFetchResult.h"

namespace {

void resolveListing(PHAssetMediaType mediaType, ListingSizes sizes, const RCTPromiseResolveBlock& resolve) {
  auto options = std::make_shared<PHFetchOptions>();
  PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(mediaType, options);
  resolve(serializeMediaListing(mediaListingEntries(assets, ListingDates::Include, sizes)));
}

}  // namespace

RCT_EXPORT_METHOD(RCTOpenCvModule, resolver, "fetchAllImages",
                  "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::resolver(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  resolveListing(PHAssetMediaTypeImage, ListingSizes::Omit, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, resolverfetchAllImagesWithSize, "fetchAllImagesWithSize",
                  "resolverfetchAllImagesWithSize:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::resolverfetchAllImagesWithSize(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  resolveListing(PHAssetMediaTypeImage, ListingSizes::Include, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, resolverfetchAllVideos, "fetchAllVideos",
                  "resolverfetchAllVideos:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::resolverfetchAllVideos(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  resolveListing(PHAssetMediaTypeVideo, ListingSizes::Omit, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, resolverfetchAllVideosWithSize, "fetchAllVideosWithSize",
                  "resolverfetchAllVideosWithSize:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::resolverfetchAllVideosWithSize(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  resolveListing(PHAssetMediaTypeVideo, ListingSizes::Include, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, count, "fetchLatestImagesByCount",
                  "count:(NSUInteger)count resolverfetchLatestImagesByCount:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::count(NSUInteger count, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  auto options = std::make_shared<PHFetchOptions>();
  options->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("creationDate", false)});
  options->setFetchLimit(count);  // 0 is no limit
  PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage, options);
  resolve(serializeMediaListing(mediaListingEntries(assets, ListingDates::Omit, ListingSizes::Omit)));
}

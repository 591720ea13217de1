// The listings: every photo or video with its date (and size), and the newest
// photos. Each runs whole on the module queue and resolves before returning.
#include <memory>

#include "modules/MediaListing.h"
#include "modules/RCTOpenCvModule.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHFetchResult.h"

namespace {

// Fetches every asset of one media type in the fetch result's default order, since no sort or
// limit is set. It always includes dates and resolves once, before returning.
void resolveListing(PHAssetMediaType mediaType, ListingSizes sizes, const RCTPromiseResolveBlock& resolve) {
  // Fresh options on each call, so no setting carries over from one listing to the next.
  auto options = std::make_shared<PHFetchOptions>();
  PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(mediaType, options);
  // A serialisation failure resolves the empty text rather than rejecting.
  resolve(serializeMediaListing(mediaListingEntries(assets, ListingDates::Include, sizes)));
}

}  // namespace

RCT_EXPORT_METHOD(RCTOpenCvModule, fetchAllImages, "fetchAllImages",
                  "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::fetchAllImages(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  // Photos with path and date only.
  resolveListing(PHAssetMediaTypeImage, ListingSizes::Omit, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, fetchAllImagesWithSize, "fetchAllImagesWithSize",
                  "resolverfetchAllImagesWithSize:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::fetchAllImagesWithSize(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  // Photos with path, date and the first resource's size.
  resolveListing(PHAssetMediaTypeImage, ListingSizes::Include, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, fetchAllVideos, "fetchAllVideos",
                  "resolverfetchAllVideos:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::fetchAllVideos(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  // Videos with path and date only.
  resolveListing(PHAssetMediaTypeVideo, ListingSizes::Omit, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, fetchAllVideosWithSize, "fetchAllVideosWithSize",
                  "resolverfetchAllVideosWithSize:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::fetchAllVideosWithSize(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  // Videos with path, date and the first resource's size.
  resolveListing(PHAssetMediaTypeVideo, ListingSizes::Include, resolve);
}

RCT_EXPORT_METHOD(RCTOpenCvModule, fetchLatestImagesByCount, "fetchLatestImagesByCount",
                  "count:(NSUInteger)count resolverfetchLatestImagesByCount:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTOpenCvModule::fetchLatestImagesByCount(NSUInteger count, RCTPromiseResolveBlock resolve,
                                               RCTPromiseRejectBlock) {
  auto options = std::make_shared<PHFetchOptions>();
  // Sorting by creationDate with ascending set to false puts the newest photo first.
  options->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("creationDate", false)});
  // For example, a count of 3 returns the three newest photos.
  options->setFetchLimit(count);  // 0 is no limit
  PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage, options);
  // Dates and sizes are both left out, so each entry holds "path" alone.
  resolve(serializeMediaListing(mediaListingEntries(assets, ListingDates::Omit, ListingSizes::Omit)));
}

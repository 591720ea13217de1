/*
 * Answers asset fetches from the shared library's listing. A fetch by media type filters
 * allAssets, and a fetch by identifiers looks up each distinct identifier on its own. Both then go
 * through finish, which applies the options' sort and limit. Both inputs arrive ordered by
 * localIdentifier, so the stable sort leaves ties, and any unsorted fetch, in that order.
 */
#include "platform/photos/PHAsset.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHPhotoLibrary.h"

namespace {

std::vector<PHAssetPtr> assetsOfSharedLibrary() {
  const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::sharedPhotoLibrary();
  // With no library set, this returns an empty list rather than failing, so the fetches need no
  // check of their own.
  return library ? library->allAssets() : std::vector<PHAssetPtr>{};
}

// Orders by the descriptors on "creationDate"; undated assets go last; ties
// keep the identifier order the assets come in (stable sort).
void sortAssets(std::vector<PHAssetPtr>& assets, const std::vector<NSSortDescriptor>& descriptors) {
  std::vector<bool> ascending;
  for (const NSSortDescriptor& descriptor : descriptors) {
    if (descriptor.key() == "creationDate") ascending.push_back(descriptor.ascending());
  }
  if (ascending.empty()) return;
  std::ranges::stable_sort(assets, [&](const PHAssetPtr& a, const PHAssetPtr& b) {
    const std::optional<NSDate>& dateA = a->creationDate();
    const std::optional<NSDate>& dateB = b->creationDate();
    // Only a dated a before an undated b counts as less. Two undated assets compare equal, so the
    // stable sort keeps them in identifier order after every dated one, whichever the direction.
    if (!dateA || !dateB) return dateA.has_value() && !dateB.has_value();
    // Every descriptor names the same key, so the first one decides.
    return ascending.front() ? *dateA < *dateB : *dateB < *dateA;
  });
}

PHFetchResult finish(std::vector<PHAssetPtr> assets, const PHFetchOptionsPtr& options) {
  if (options) {
    sortAssets(assets, options->sortDescriptors);
    // The limit applies after the sort, so a limit of 1 with a descending sort keeps the newest
    // asset, and 0 keeps all. Null options give identifier order with no limit.
    if (options->fetchLimit > 0 && assets.size() > options->fetchLimit) {
      assets.resize(options->fetchLimit);
    }
  }
  return PHFetchResult(std::move(assets));
}

}  // namespace

PHAsset::PHAsset(std::string localIdentifier, std::optional<NSDate> creationDate, FileRecord file)
    : localIdentifier_(std::move(localIdentifier)),
      creationDate_(creationDate),
      file_(std::move(file)) {}

PHAssetMediaType PHAsset::mediaType() const {
  // Every format that is not video counts as a photo, so Unknown and Audio are never produced and
  // a fetch for them finds nothing.
  return isVideoFormat(file_.format) ? PHAssetMediaTypeVideo : PHAssetMediaTypeImage;
}

PHFetchResult PHAsset::fetchAssetsWithMediaType(PHAssetMediaType mediaType,
                                                PHFetchOptionsPtr options) {
  std::vector<PHAssetPtr> assets = assetsOfSharedLibrary();
  std::erase_if(assets, [&](const PHAssetPtr& asset) { return asset->mediaType() != mediaType; });
  return finish(std::move(assets), options);
}

PHFetchResult PHAsset::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers,
                                                       PHFetchOptionsPtr options) {
  const std::shared_ptr<PHPhotoLibrary> library = PHPhotoLibrary::sharedPhotoLibrary();
  if (!library || identifiers.empty()) return PHFetchResult();
  // Distinct identifiers name distinct files, so this also keeps each asset once.
  const std::set<std::string_view> distinct(identifiers.begin(), identifiers.end());
  std::vector<PHAssetPtr> assets;
  for (const std::string_view identifier : distinct) {  // in identifier order, as a listing
    if (PHAssetPtr asset = library->assetWithLocalIdentifier(identifier)) {
      assets.push_back(std::move(asset));
    }
  }
  return finish(std::move(assets), options);
}

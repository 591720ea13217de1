/*
 * Builds the one resource of an asset from what the asset already holds, without touching the
 * file, and exposes its fields by key name.
 */
#include "platform/photos/PHAssetResource.h"

PHAssetResource::PHAssetResource(PHAssetResourceType type, std::string assetLocalIdentifier,
                                 std::string originalFilename, int64_t fileSize)
    : type_(type),
      assetLocalIdentifier_(std::move(assetLocalIdentifier)),
      originalFilename_(std::move(originalFilename)),
      fileSize_(fileSize) {}

std::vector<PHAssetResourcePtr> PHAssetResource::assetResourcesForAsset(const PHAssetPtr& asset) {
  if (!asset) return {};
  const std::string& identifier = asset->localIdentifier();
  const size_t slash = identifier.rfind('/');
  // The name is cut from the identifier after its last slash, so "2024/IMG_0001.JPG" gives
  // "IMG_0001.JPG". It carries the identifier's spelling, not the raw bytes of
  // file().relativePath.
  std::string filename = slash == std::string::npos ? identifier : identifier.substr(slash + 1);
  const PHAssetResourceType type = asset->mediaType() == PHAssetMediaTypeVideo
                                       ? PHAssetResourceTypeVideo
                                       : PHAssetResourceTypePhoto;
  return {std::make_shared<const PHAssetResource>(type, identifier, std::move(filename),
                                                  asset->file().fileSize)};
}

std::optional<Value> PHAssetResource::valueForKey(std::string_view key) const {
  if (key == "fileSize") return Value(fileSize_);
  if (key == "originalFilename") return Value(originalFilename_);
  if (key == "assetLocalIdentifier") return Value(assetLocalIdentifier_);
  // The type goes out as a 64-bit integer: 1 for a photo, 2 for a video.
  if (key == "type") return Value(static_cast<int64_t>(type_));
  return std::nullopt;
}

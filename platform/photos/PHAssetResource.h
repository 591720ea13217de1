// PHAssetResource: the data behind an asset. Each asset of this library has
// exactly one resource: its file.
//
// Ownership: handled through PHAssetResourcePtr (a shared handle); immutable
// and safe to read from any thread. fileSize is the file's size in bytes when
// the asset was fetched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/photos/PHAsset.h"

enum PHAssetResourceType : int {
  PHAssetResourceTypePhoto = 1,
  PHAssetResourceTypeVideo = 2,
};

class PHAssetResource;
using PHAssetResourcePtr = std::shared_ptr<const PHAssetResource>;

class PHAssetResource {
 public:
  // The asset's resources; empty for a null asset.
  static std::vector<PHAssetResourcePtr> assetResourcesForAsset(const PHAssetPtr& asset);

  PHAssetResourceType type() const { return type_; }
  const std::string& assetLocalIdentifier() const { return assetLocalIdentifier_; }
  // The file's name, without its folders.
  const std::string& originalFilename() const { return originalFilename_; }
  int64_t fileSize() const { return fileSize_; }

  // Key-value access: "fileSize" (64-bit integer), "originalFilename",
  // "assetLocalIdentifier" and "type"; none for any other key.
  std::optional<Value> valueForKey(std::string_view key) const;

  PHAssetResource(PHAssetResourceType type, std::string assetLocalIdentifier,
                  std::string originalFilename, int64_t fileSize);

 private:
  PHAssetResourceType type_;
  std::string assetLocalIdentifier_;
  std::string originalFilename_;
  int64_t fileSize_;
};

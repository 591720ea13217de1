// PHAsset: one photo or video of the photo library, i.e. one media file of
// the library's folder (see PHPhotoLibrary).
//
// Ownership: handled through PHAssetPtr (a shared handle); an asset is a
// snapshot of its file at the time of the fetch and never changes, so it may
// be read from any thread. A null PHAssetPtr stands for "no asset".
//
// - localIdentifier: the file's path relative to the library folder, folders
//   joined by "/" ("2024/IMG_0001.JPG"). Names that are not valid UTF-8 are
//   escaped (invalid bytes and "%" become "%XX"), so identifiers are always
//   valid text and still name exactly one file.
// - creationDate: the photo's EXIF DateTimeOriginal (with OffsetTimeOriginal
//   when present; without it, read in the time zone in force when the library
//   was opened), else a video's movie-header creation time, else the file's
//   modification time.
//
// Fetches read the library folder as it is at the time of the call. A fetch
// by identifier finds exactly the assets that a fetch of the whole library
// would list under those identifiers, with the same metadata, at a cost that
// depends on the identifiers and not on the size of the library: it follows
// the identifier's path from the library folder and refuses "..", ".", empty
// components, symbolic links and any spelling a listing would not give, so
// "../x.jpg", "/etc/passwd", "a%2Fb.jpg" or a name reached through a symbolic
// link find nothing. Fetches never throw; without a library folder they give
// an empty result.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/media/MediaFormat.h"
#include "platform/photos/PHFetchOptions.h"

enum PHAssetMediaType : int {
  PHAssetMediaTypeUnknown = 0,
  PHAssetMediaTypeImage = 1,
  PHAssetMediaTypeVideo = 2,
  PHAssetMediaTypeAudio = 3,
};

class PHAsset;
class PHFetchResult;
using PHAssetPtr = std::shared_ptr<const PHAsset>;

class PHAsset {
 public:
  // What the library knows of the asset's file (made by the library only).
  struct FileRecord {
    std::string libraryFolder;
    std::string relativePath;  // raw name bytes, "/" between folders
    MediaFormat format = MediaFormat::Jpeg;
    int64_t fileSize = 0;
    int exifOrientation = 1;
  };

  PHAsset(std::string localIdentifier, std::optional<NSDate> creationDate, FileRecord file);

  // All assets of this media type.
  static PHFetchResult fetchAssetsWithMediaType(PHAssetMediaType mediaType,
                                                PHFetchOptionsPtr options = nullptr);
  // The assets whose identifiers are listed; identifiers that name no asset
  // are skipped, and each asset comes once however often it is named.
  static PHFetchResult fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers,
                                                       PHFetchOptionsPtr options = nullptr);

  const std::string& localIdentifier() const { return localIdentifier_; }
  const std::optional<NSDate>& creationDate() const { return creationDate_; }
  PHAssetMediaType mediaType() const;
  const FileRecord& file() const { return file_; }

 private:
  std::string localIdentifier_;
  std::optional<NSDate> creationDate_;
  FileRecord file_;
};

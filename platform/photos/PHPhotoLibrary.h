// PHPhotoLibrary: the photo library, a folder of photo and video files.
//
// The folder is a platform setting (PlatformSettings::photoLibrary); the app's
// fetches go to the shared library over it. Opening a library (setting the
// folder) fixes the time zone in which EXIF capture times without an offset
// are read, as a phone does when it imports a photo; a library opened later,
// under another zone, reads them in that zone.
//
// Which files are assets: photos (JPEG, HEIF/HEIC, AVIF, PNG, WebP, TIFF, GIF,
// BMP) and videos (MOV, MP4, M4V, 3GP), told by their content or, when the
// content says nothing, by their extension. Subfolders are walked; symbolic
// links are never followed (not even those pointing inside the folder), and
// only regular files count.
//
// Every listing and lookup reads the folder as it is at the time of the call.
// What was read from inside a file is kept while the file is unchanged (same
// size, modification time in nanoseconds and inode), so a repeated listing
// only lists the folder and stats its files, and a lookup by identifier only
// stats the components of one path.
//
// Thread-safe: listings and lookups may be called from any thread. Never
// throws; a folder that cannot be read lists no assets.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/NSTimeZone.h"
#include "platform/photos/ConfinedFile.h"
#include "platform/photos/PHAsset.h"

class PHPhotoLibrary {
 public:
  // The library over the folder of the setting, or null when none is set.
  // The same library while the setting stays; opened anew (reading its files
  // afresh) after each write. Logs a line when it opens a folder that is not
  // a readable folder.
  static std::shared_ptr<PHPhotoLibrary> sharedPhotoLibrary();

  const std::string& folder() const { return folder_; }
  // Every asset of the folder as it is now, ordered by localIdentifier.
  std::vector<PHAssetPtr> allAssets();
  // The asset that allAssets would give with this identifier, or null; its
  // cost depends on the identifier, not on the size of the folder.
  PHAssetPtr assetWithLocalIdentifier(std::string_view identifier);

  PHPhotoLibrary(std::string folder, NSTimeZone localZone);
  PHPhotoLibrary(const PHPhotoLibrary&) = delete;
  PHPhotoLibrary& operator=(const PHPhotoLibrary&) = delete;

 private:
  struct CachedFile {
    FileStamp stamp;
    PHAssetPtr asset;  // null: the file is not media
  };
  std::optional<CachedFile> examine(const std::string& relativePath) const;

  const std::string folder_;
  const NSTimeZone localZone_;  // the host's zone when the library was opened
  std::mutex cacheMutex_;
  std::unordered_map<std::string, CachedFile> cache_;  // by relative path; guarded by cacheMutex_
};

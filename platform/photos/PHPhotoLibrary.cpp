/*
 * Maps a folder of media files to assets. sharedPhotoLibrary keeps one library per write of the
 * setting. Each library caches, by relative path, the asset that examine built from a file,
 * together with the file's stamp. allAssets reuses entries whose stamp still matches, examines the
 * rest in parallel and rebuilds the cache when the folder changed. assetWithLocalIdentifier
 * resolves one path and shares the same cache.
 */
#include "platform/photos/PHPhotoLibrary.h"

#include <algorithm>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/media/MediaMetadata.h"
#include "platform/photos/LibraryFolderWalk.h"
#include "platform/photos/LibraryIdentifier.h"
#include "platform/photos/LocalIdentifierResolution.h"

namespace {

// The shared library and the write of the setting it was opened for.
struct SharedLibrary {
  std::mutex mutex;
  // A setting whose opening differs from this makes the next call build a fresh library with an
  // empty cache.
  uint64_t opening = 0;                     // guarded by mutex
  std::shared_ptr<PHPhotoLibrary> library;  // guarded by mutex
};

SharedLibrary& shared() {
  static SharedLibrary* const instance = new SharedLibrary;  // never destroyed: used until exit
  return *instance;
}

void logUnlessFolder(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    NSLog("PHPhotoLibrary: the library folder \"" + folder + "\" is not a readable folder");
  }
}

std::string_view fileNameOf(std::string_view relativePath) {
  const size_t slash = relativePath.rfind('/');
  return slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
}

}  // namespace

PHPhotoLibrary::PHPhotoLibrary(std::string folder, NSTimeZone localZone)
    : folder_(std::move(folder)), localZone_(std::move(localZone)) {}

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::sharedPhotoLibrary() {
  const std::optional<PhotoLibrarySetting> setting = PlatformSettings::photoLibrary();
  SharedLibrary& current = shared();
  // Declared before the lock, so a replaced library is destroyed only after the mutex is released.
  std::shared_ptr<PHPhotoLibrary> replaced;  // let go outside the lock
  std::lock_guard lock(current.mutex);
  if (!setting) {
    replaced = std::move(current.library);
    current.opening = 0;
    return nullptr;
  }
  if (!current.library || current.opening != setting->opening) {
    const std::string folder = setting->folder.string();
    logUnlessFolder(folder);
    replaced = std::exchange(current.library,
                             std::make_shared<PHPhotoLibrary>(folder, setting->zoneWhenOpened));
    current.opening = setting->opening;
  }
  return current.library;
}

std::optional<PHPhotoLibrary::CachedFile> PHPhotoLibrary::examine(
    const std::string& relativePath) const {
  const UniqueFd fd = openFileBelow(folder_, relativePath);
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) return std::nullopt;  // gone meanwhile
  CachedFile result{FileStamp::of(info), nullptr};

  uint8_t leading[kMediaSniffLength];
  // A failed read returns a negative count, which is passed on as an empty span of leading bytes.
  const ssize_t got = ::pread(fd.get(), leading, sizeof leading, 0);
  const std::optional<MediaFormat> format = detectMediaFormat(
      std::span<const uint8_t>(leading, got > 0 ? static_cast<size_t>(got) : 0),
      fileNameOf(relativePath));
  // A file that is not media still yields an entry with a null asset, so it is cached and not read
  // again while unchanged.
  if (!format) return result;

  const MediaMetadata metadata = readMediaMetadata(fd.get(), *format);
  std::optional<NSDate> creationDate;
  // The date comes from the capture time read in the library's zone, else the container's creation
  // date, else the modification time with its nanoseconds.
  if (metadata.captureTime) {
    creationDate = metadata.captureTime->toDate(localZone_);
  } else if (metadata.containerCreationDate) {
    creationDate = metadata.containerCreationDate;
  } else {
    creationDate = NSDate::dateWithTimeIntervalSince1970(
        static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9);
  }
  PHAsset::FileRecord file{folder_, relativePath, *format, result.stamp.size,
                           metadata.exifOrientation};
  result.asset = std::make_shared<const PHAsset>(identifierForRelativePath(relativePath),
                                                 creationDate, std::move(file));
  return result;
}

std::vector<PHAssetPtr> PHPhotoLibrary::allAssets() {
  const std::vector<FoundFile> files = listFilesBelow(folder_);

  std::vector<std::optional<CachedFile>> entries(files.size());
  std::vector<size_t> unknown;  // indexes of files not read yet, or changed
  {
    std::lock_guard lock(cacheMutex_);
    for (size_t i = 0; i < files.size(); ++i) {
      const auto cached = cache_.find(files[i].relativePath);
      if (cached != cache_.end() && cached->second.stamp == files[i].stamp) {
        entries[i] = cached->second;
      } else {
        unknown.push_back(i);
      }
    }
  }

  // Reading metadata is the slow part of a first listing; spread it out.
  dispatch_apply(unknown.size(), dispatch_get_global_queue(), [&](size_t k) {
    // Each k writes a different element of entries, and examine does not touch the cache, so these
    // parallel calls need no lock.
    entries[unknown[k]] = examine(files[unknown[k]].relativePath);
  });

  std::vector<PHAssetPtr> assets;
  assets.reserve(files.size());
  for (const std::optional<CachedFile>& entry : entries) {
    if (entry && entry->asset) assets.push_back(entry->asset);
  }
  // Rebuild the cache only when the folder changed: every file found in it,
  // and as many files as it holds, means it is still exact.
  bool unchanged;
  {
    std::lock_guard lock(cacheMutex_);
    // For example, if one file was deleted, every remaining file hits the cache, but the cache
    // holds one entry more than files. The cache is then rebuilt without that entry.
    unchanged = unknown.empty() && cache_.size() == files.size();
  }
  if (!unchanged) {
    std::unordered_map<std::string, CachedFile> refreshed;
    refreshed.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      // Files that vanished before examine ran give nullopt and are neither listed nor cached.
      if (entries[i]) refreshed.emplace(files[i].relativePath, std::move(*entries[i]));
    }
    std::lock_guard lock(cacheMutex_);
    cache_ = std::move(refreshed);  // files no longer there drop out
  }
  // The folder walk's order is not relied on. Sorting by identifier makes the result, and the tie
  // order of later fetch sorts, the same on every call.
  std::ranges::sort(assets, [](const PHAssetPtr& a, const PHAssetPtr& b) {
    return a->localIdentifier() < b->localIdentifier();
  });
  return assets;
}

PHAssetPtr PHPhotoLibrary::assetWithLocalIdentifier(std::string_view identifier) {
  // The same file, stamp and examination as a listing uses, so the lookup
  // gives the very asset a fetch would list.
  const std::optional<FoundFile> file = resolveLocalIdentifier(folder_, identifier);
  if (!file) return nullptr;
  {
    std::lock_guard lock(cacheMutex_);
    const auto cached = cache_.find(file->relativePath);
    // A matching stamp returns the cached asset itself, the same pointer a listing returns for
    // that file.
    if (cached != cache_.end() && cached->second.stamp == file->stamp) return cached->second.asset;
  }
  std::optional<CachedFile> entry = examine(file->relativePath);
  if (!entry) return nullptr;  // gone meanwhile
  PHAssetPtr asset = entry->asset;
  std::lock_guard lock(cacheMutex_);
  // Adds or replaces only this path's entry and leaves the rest of the cache as it was.
  cache_.insert_or_assign(file->relativePath, std::move(*entry));
  return asset;
}

/*
 * Holds the process-wide platform settings in one Settings object that is never freed and is
 * guarded by a single mutex. Every getter copies its field under the lock through read. Every
 * setter swaps in the new value through exchange and returns the old one, so a caller can restore
 * it afterwards. Defaults are computed when settings() is first called. setPhotoLibraryFolder also
 * stamps each library it opens with a new opening number.
 */
#include "platform/foundation/PlatformSettings.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

std::filesystem::path defaultResourcePath() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // When /proc/self/exe cannot be read, the folder is "resources" relative to the current
  // directory.
  return error ? std::filesystem::path("resources") : executable.parent_path() / "resources";
}

struct Settings {
  std::mutex mutex;
  std::optional<PhotoLibrarySetting> photoLibrary;  // guarded by mutex
  // Counts the libraries opened through setPhotoLibraryFolder; the first one gets 1.
  uint64_t openings = 0;                            // guarded by mutex
  std::filesystem::path mainBundleResourcePath = defaultResourcePath();            // guarded by mutex
  OperatingSystemVersion systemVersion = kDefaultSystemVersion;                    // guarded by mutex
  size_t bitmapCacheByteBudget = PlatformSettings::defaultBitmapCacheByteBudget();  // guarded by mutex
  std::shared_ptr<DispatchQueue> photoDeliveryQueue;                               // guarded by mutex
  PhotoDelivery photoDelivery = PhotoDelivery::Concurrent;                         // guarded by mutex
  // Empty unless setClock has given one.
  std::function<NSDate()> clock;                                                   // guarded by mutex
};

Settings& settings() {
  // Never destroyed: services on other threads (and other statics' destructors)
  // may still read a setting while the process ends.
  static Settings* const instance = new Settings;
  return *instance;
}

template <typename Value>
Value read(Value Settings::*member) {
  Settings& all = settings();
  std::lock_guard lock(all.mutex);
  return all.*member;
}

template <typename Value>
Value exchange(Value Settings::*member, Value value) {
  Settings& all = settings();
  // Default-constructed first, so every setting type needs a default constructor.
  Value previous;
  {
    std::lock_guard lock(all.mutex);
    previous = std::exchange(all.*member, std::move(value));
  }
  return previous;  // let go (e.g. a queue's last reference) outside the lock
}

}  // namespace

std::optional<PhotoLibrarySetting> PlatformSettings::photoLibrary() {
  return read(&Settings::photoLibrary);
}

std::optional<PhotoLibrarySetting> PlatformSettings::setPhotoLibraryFolder(
    const std::optional<std::filesystem::path>& folder) {
  std::optional<PhotoLibrarySetting> library;
  if (folder) {
    // The host's zone is captured now, outside the settings lock, so a later change of TZ does not
    // move it for this library.
    library.emplace(PhotoLibrarySetting{*folder, NSTimeZone::systemTimeZone(), 0});
    Settings& all = settings();
    std::lock_guard lock(all.mutex);
    // Numbered under the lock so that concurrent callers never share a number; clearing the
    // library (no folder) uses none.
    library->opening = ++all.openings;
  }
  return setPhotoLibrary(std::move(library));
}

std::optional<PhotoLibrarySetting> PlatformSettings::setPhotoLibrary(
    std::optional<PhotoLibrarySetting> library) {
  return exchange(&Settings::photoLibrary, std::move(library));
}

std::filesystem::path PlatformSettings::mainBundleResourcePath() {
  return read(&Settings::mainBundleResourcePath);
}

std::filesystem::path PlatformSettings::setMainBundleResourcePath(std::filesystem::path folder) {
  return exchange(&Settings::mainBundleResourcePath, std::move(folder));
}

OperatingSystemVersion PlatformSettings::systemVersion() { return read(&Settings::systemVersion); }

OperatingSystemVersion PlatformSettings::setSystemVersion(OperatingSystemVersion version) {
  return exchange(&Settings::systemVersion, version);
}

size_t PlatformSettings::bitmapCacheByteBudget() { return read(&Settings::bitmapCacheByteBudget); }

size_t PlatformSettings::setBitmapCacheByteBudget(size_t bytes) {
  return exchange(&Settings::bitmapCacheByteBudget, bytes);
}

size_t PlatformSettings::defaultBitmapCacheByteBudget() {
  // A device's image cache grows with the memory it has.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGE_SIZE);
  const size_t memory =
      pages > 0 && pageBytes > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageBytes) : 0;
  // A quarter of physical memory, and at least 1 GiB. 16 GiB gives 4 GiB, 2 GiB gives 1 GiB, and a
  // failed sysconf gives 1 GiB.
  return std::max(memory / 4, size_t{1} << 30);
}

std::shared_ptr<DispatchQueue> PlatformSettings::photoDeliveryQueue() {
  return read(&Settings::photoDeliveryQueue);
}

std::shared_ptr<DispatchQueue> PlatformSettings::setPhotoDeliveryQueue(std::shared_ptr<DispatchQueue> queue) {
  return exchange(&Settings::photoDeliveryQueue, std::move(queue));
}

PhotoDelivery PlatformSettings::photoDelivery() { return read(&Settings::photoDelivery); }

PhotoDelivery PlatformSettings::setPhotoDelivery(PhotoDelivery delivery) {
  return exchange(&Settings::photoDelivery, delivery);
}

std::function<NSDate()> PlatformSettings::clock() { return read(&Settings::clock); }

std::function<NSDate()> PlatformSettings::setClock(std::function<NSDate()> clock) {
  // Returns the previous clock, which is empty if none was set.
  return exchange(&Settings::clock, std::move(clock));
}

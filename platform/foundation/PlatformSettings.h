// PlatformSettings: the platform's process-wide settings, all in one place.
//
// The settings:
//   - photoLibrary: the photo library's folder (none: no library, fetches are
//     empty), with the host's time zone when the folder was set. Setting the
//     folder opens the library, as at an app launch: capture times without an
//     offset are read in that zone, and every write, even of the same folder,
//     gives a library that reads its files afresh.
//   - mainBundleResourcePath: the folder of the app's resources, which holds
//     main.jsbundle (default: "resources" beside the executable).
//   - systemVersion: the version of the system the app runs as
//     (default kDefaultSystemVersion).
//   - bitmapCacheByteBudget: how many bytes of decoded bitmaps the
//     decoded-bitmap cache keeps (default: a quarter of the machine's memory,
//     at least 1 GiB; 0 keeps none).
//   - photoDeliveryQueue and photoDelivery: where the photo service serves
//     image data requests. A queue (e.g. a test's ManualDispatchQueue) takes
//     every request made while it is set; none (the default) leaves them to
//     the service's workers, concurrently or, with InRequestOrder, one at a
//     time in request order.
//   - clock: the clock behind NSDate::date() (none: the system clock).
//
// Who writes: UIApplicationMain, once at start-up, from the platform's options
// (library, resources, system version). Tests, benchmarks and tools write
// through the scoped guards at the end of this header, which put the previous
// value back when they go; nest them like scopes.
// Who reads: the platform's services only (PHPhotoLibrary, NSBundle, UIDevice,
// DecodedBitmapCache, PHImageManager, NSDate). The system's own code (app/,
// modules/, imaging/) reads no setting: it asks the services.
//
// Thread-safe: one mutex guards every setting; values are copied out, and a
// write is seen by the reads that follow it. A service reads a setting when it
// needs it, so a change applies from its next request on. Guards are meant for
// one thread at a time (the test's); the clock function is called on whichever
// thread asks for the date, so it must be thread-safe itself. Nothing throws
// but allocation failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/OperatingSystemVersion.h"

// The photo library as set: its folder, the zone in force when it was set,
// and which write this was (a new number for every write).
struct PhotoLibrarySetting {
  std::filesystem::path folder;
  NSTimeZone zoneWhenOpened;
  uint64_t opening = 0;
};

enum class PhotoDelivery { Concurrent, InRequestOrder };

class PlatformSettings {
 public:
  // Every setter returns the value it replaced.
  static std::optional<PhotoLibrarySetting> photoLibrary();
  static std::optional<PhotoLibrarySetting> setPhotoLibraryFolder(
      const std::optional<std::filesystem::path>& folder);
  // Puts back a value that a setter returned, zone and opening included.
  static std::optional<PhotoLibrarySetting> setPhotoLibrary(std::optional<PhotoLibrarySetting> library);

  static std::filesystem::path mainBundleResourcePath();
  static std::filesystem::path setMainBundleResourcePath(std::filesystem::path folder);

  static OperatingSystemVersion systemVersion();
  static OperatingSystemVersion setSystemVersion(OperatingSystemVersion version);

  static size_t bitmapCacheByteBudget();
  static size_t setBitmapCacheByteBudget(size_t bytes);
  static size_t defaultBitmapCacheByteBudget();

  static std::shared_ptr<DispatchQueue> photoDeliveryQueue();
  static std::shared_ptr<DispatchQueue> setPhotoDeliveryQueue(std::shared_ptr<DispatchQueue> queue);
  static PhotoDelivery photoDelivery();
  static PhotoDelivery setPhotoDelivery(PhotoDelivery delivery);

  static std::function<NSDate()> clock();
  static std::function<NSDate()> setClock(std::function<NSDate()> clock);
};

// Sets a setting for the guard's lifetime, then puts back what was there.
template <typename Value, Value (*Set)(Value)>
class ScopedPlatformSetting {
 public:
  explicit ScopedPlatformSetting(Value value) : previous_(Set(std::move(value))) {}
  ~ScopedPlatformSetting() { Set(std::move(previous_)); }
  ScopedPlatformSetting(const ScopedPlatformSetting&) = delete;
  ScopedPlatformSetting& operator=(const ScopedPlatformSetting&) = delete;

 private:
  Value previous_;
};

using ScopedMainBundleResourcePath =
    ScopedPlatformSetting<std::filesystem::path, &PlatformSettings::setMainBundleResourcePath>;
using ScopedSystemVersion =
    ScopedPlatformSetting<OperatingSystemVersion, &PlatformSettings::setSystemVersion>;
using ScopedBitmapCacheBudget = ScopedPlatformSetting<size_t, &PlatformSettings::setBitmapCacheByteBudget>;
using ScopedPhotoDeliveryQueue =
    ScopedPlatformSetting<std::shared_ptr<DispatchQueue>, &PlatformSettings::setPhotoDeliveryQueue>;
using ScopedPhotoDelivery = ScopedPlatformSetting<PhotoDelivery, &PlatformSettings::setPhotoDelivery>;
using ScopedClockOverride = ScopedPlatformSetting<std::function<NSDate()>, &PlatformSettings::setClock>;

// Opens a library over `folder` (none: no library) for the guard's lifetime,
// then puts back the library that was set before.
class ScopedPhotoLibraryFolder {
 public:
  explicit ScopedPhotoLibraryFolder(const std::optional<std::filesystem::path>& folder)
      : previous_(PlatformSettings::setPhotoLibraryFolder(folder)) {}
  ~ScopedPhotoLibraryFolder() { PlatformSettings::setPhotoLibrary(std::move(previous_)); }
  ScopedPhotoLibraryFolder(const ScopedPhotoLibraryFolder&) = delete;
  ScopedPhotoLibraryFolder& operator=(const ScopedPhotoLibraryFolder&) = delete;

 private:
  std::optional<PhotoLibrarySetting> previous_;
};

// Shared fixture of the script-level module tests.
//
// Each test gets a scratch photo library folder, opened as the shared photo
// library for the test's lifetime, writers for the files a test needs there
// (photos with chosen pixels and EXIF capture dates, videos, files that are
// no media), and a way to run JavaScript through a real RCTBridge with every
// module of qv_modules until the script is idle. What the run left behind is
// read back as console lines, captured log lines and the first script error.
//
// Photo delivery: holdPhotoDelivery() routes every image data request made
// afterwards to a ManualDispatchQueue, whose tasks (each reads the file and
// calls the result handler) the test waits for, then takes and runs when and
// where it wants. The fixture returns delivery to the photo service's own
// workers at the end.
//
// Teardown order: the bridge goes first (its module queues finish what is
// queued), then the delivery setting, then the library setting and folder.
//
// Link qv_modules beside this library: the modules register themselves from
// static initialisers, so their objects must reach the test executable whole.
//
// Not thread-safe itself: use it from the test's thread. Writers throw
// std::runtime_error when a file cannot be written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/host/RCTBridge.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/ScratchFolder.h"
#include "tools/samplelib/SampleMedia.h"

// What one script run left behind.
struct ScriptRun {
  std::vector<std::string> console;  // this run's console.log lines, without "[script log] "
  std::optional<std::string> error;  // the first uncaught script error
};

class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest();
  ~ModuleTest() override;

  // --- The photo library ---
  const std::filesystem::path& libraryFolder() const { return folder_; }
  std::filesystem::path libraryPath(const std::string& relative) const { return folder_ / relative; }
  // Opens the folder anew as the shared library, as at a new launch (EXIF
  // times without an offset are then read in the zone in force now).
  void reopenLibrary();

  // Pictures to write: drawn content that differs clearly by seed, or one
  // colour all over.
  static SamplePicture picture(uint64_t seed, int width = 32, int height = 24);
  static SamplePicture solidPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

  // Each writer makes the file (and its folders) under the library folder and
  // returns its localIdentifier, the path relative to the folder. `mtime`
  // sets the modification time (seconds since 1970), which is the creation
  // date of a file without a better one.
  std::string writeJpeg(const std::string& relative, const SamplePicture& picture, const ExifStamp& stamp = {},
                        int quality = 95, std::optional<int64_t> mtime = std::nullopt);
  // A JPEG whose EXIF DateTimeOriginal is `dateTime` ("2024:05:01 10:00:00").
  std::string writeJpegTakenAt(const std::string& relative, const std::string& dateTime, uint64_t seed = 1);
  std::string writePng(const std::string& relative, const SamplePicture& picture,
                       std::optional<int64_t> mtime = std::nullopt);
  // A movie whose header holds `creationTime1970` (none: unset).
  std::string writeVideo(const std::string& relative, std::optional<int64_t> creationTime1970,
                         MovieKind kind = MovieKind::Mpeg4, std::optional<int64_t> mtime = std::nullopt);
  std::string writeFile(const std::string& relative, const std::string& bytes,
                        std::optional<int64_t> mtime = std::nullopt);

  // --- Scripts ---
  // Runs `source` as the bundle of a new bridge until the script is idle.
  ScriptRun runScript(const std::string& source);
  // Starts a bridge over `source` without waiting; finish() waits for it.
  // For tests that must act (e.g. release held photo results) meanwhile.
  void startScript(const std::string& source);
  ScriptRun finish();

  // --- Logs (everything written since the test began) ---
  std::vector<std::string> logLines() const { return log_.lines(); }
  // The lines that are not the script's console output: the system's own
  // lines, the host's lines and the host log's info lines.
  std::vector<std::string> nativeLogLines() const;
  size_t logCount(const std::string& line) const { return log_.count(line); }

  // --- Photo delivery ---
  // Holds every image data request made from now on, until the test runs it.
  ManualDispatchQueue& holdPhotoDelivery();

 private:
  LogCapture log_;
  ScratchFolder root_{"qv-modules"};
  std::filesystem::path folder_;
  std::optional<ScopedPhotoLibraryFolder> library_;
  std::shared_ptr<ManualDispatchQueue> heldDelivery_;
  std::optional<ScopedPhotoDeliveryQueue> delivery_;
  std::unique_ptr<RCTBridgeDelegate> delegate_;
  std::shared_ptr<RCTBridge> bridge_;
  int bundleCount_ = 0;
  size_t firstLineOfRun_ = 0;  // where the current run's log lines begin
};

// Standard base64 with "=" padding; line breaks are skipped, any other
// character fails the test.
std::vector<uint8_t> decodeBase64(const std::string& text);

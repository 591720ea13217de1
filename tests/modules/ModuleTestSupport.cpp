/*
 * Provides the scratch photo library, the script runner and the held photo delivery that the
 * module tests use. Each ModuleTest makes a temporary folder with a library subfolder, writes
 * sample photos, videos and plain files into it, and runs each script through a fresh bridge.
 * Script console lines are picked out of the shared log by their prefix, and native lines are the
 * rest. HeldDelivery can replace the photo manager's delivery queue, so photo requests pile up
 * until a test releases them. The destructor stops the bridge first, then removes that queue, then
 * closes the library and deletes the folder.
 */
#include "tests/modules/ModuleTestSupport.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/photos/PHImageManager.h"
#include "tests/platform/host/FileBundleDelegate.h"

namespace {

// finish strips this prefix, and nativeLogLines drops every line starting with "[script ".
const std::string kConsolePrefix = "[script log] ";

}  // namespace

// --- HeldDelivery ---

void HeldDelivery::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // received_ counts every arrival and is never lowered, so waiting still counts requests that
    // have already been taken.
    ++received_;
  }
  // Notifies after the lock is released, so woken waiters can take the mutex at once.
  arrived_.notify_all();
}

void HeldDelivery::waitForRequests(size_t count) {
  std::unique_lock lock(mutex_);
  // Blocks until at least count requests have arrived in total, including any already run.
  arrived_.wait(lock, [&] { return received_ >= count; });
}

size_t HeldDelivery::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

// Later tasks shift down by one, and an index past the end throws. The task runs only after take
// returns and has dropped the lock, so it may post new requests without deadlocking.
DispatchQueue::Task HeldDelivery::take(size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= tasks_.size()) throw std::out_of_range("no held photo request at that index");
  Task task = std::move(tasks_[index]);
  tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(index));
  return task;
}

// The count is checked again on each turn, so requests posted by a running task are also run, in
// arrival order.
void HeldDelivery::runAll() {
  while (pendingCount() > 0) take(0)();
}

// --- ModuleTest ---

ModuleTest::ModuleTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-modules-XXXXXX").string();
  // mkdtemp replaces the X's in place and creates the folder, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  root_ = pattern;
  folder_ = root_ / "library";
  std::filesystem::create_directory(folder_);
  reopenLibrary();
}

ModuleTest::~ModuleTest() {
  // The bridge goes first so that no module body is still using the delivery queue or the library.
  bridge_.reset();
  if (heldDelivery_) PHImageManager::defaultManager().setDeliveryQueue(nullptr);
  library_.reset();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

void ModuleTest::reopenLibrary() {
  library_.reset();
  library_.emplace(folder_.string());
}

SamplePicture ModuleTest::picture(uint64_t seed, int width, int height) {
  return drawSamplePicture(seed, width, height);
}

SamplePicture ModuleTest::solidPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  SamplePicture solid{width, height, {}};
  // The size is multiplied in size_t so the reserve cannot overflow int; a 4 by 2 picture reserves
  // 24 bytes.
  solid.rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int i = 0; i < width * height; ++i) solid.rgb.insert(solid.rgb.end(), {red, green, blue});
  return solid;
}

std::string ModuleTest::writeJpeg(const std::string& relative, const SamplePicture& picture,
                                  const ExifStamp& stamp, int quality, std::optional<int64_t> mtime) {
  writeSampleFile(libraryPath(relative), withExif(encodeJpeg(picture, quality), stamp), mtime);
  return relative;
}

std::string ModuleTest::writeJpegTakenAt(const std::string& relative, const std::string& dateTime,
                                         uint64_t seed) {
  ExifStamp stamp;
  stamp.dateTimeOriginal = dateTime;
  return writeJpeg(relative, picture(seed), stamp);
}

std::string ModuleTest::writePng(const std::string& relative, const SamplePicture& picture,
                                 std::optional<int64_t> mtime) {
  writeSampleFile(libraryPath(relative), encodePng(picture), mtime);
  return relative;
}

std::string ModuleTest::writeVideo(const std::string& relative, std::optional<int64_t> creationTime1970,
                                   MovieKind kind, std::optional<int64_t> mtime) {
  // MP4 creation times count seconds from 1904, and an absent time is written as zero.
  uint64_t creation = creationTime1970 ? secondsSince1904(*creationTime1970) : 0;
  writeSampleFile(libraryPath(relative), makeMovie(kind, creation), mtime);
  return relative;
}

std::string ModuleTest::writeFile(const std::string& relative, const std::string& bytes,
                                  std::optional<int64_t> mtime) {
  writeSampleFile(libraryPath(relative), bytes, mtime);
  return relative;
}

ScriptRun ModuleTest::runScript(const std::string& source) {
  startScript(source);
  return finish();
}

void ModuleTest::startScript(const std::string& source) {
  // The old bridge is stopped before the log position is taken, so the previous run's late lines
  // stay out of this run.
  bridge_.reset();
  firstLineOfRun_ = log_.lines().size();
  auto bundle = root_ / ("bundle-" + std::to_string(++bundleCount_) + ".js");
  std::ofstream(bundle, std::ios::binary) << source;
  delegate_ = std::make_unique<FileBundleDelegate>(bundle);
  bridge_ = RCTBridge::initWithDelegate(delegate_.get(), std::nullopt);
}

ScriptRun ModuleTest::finish() {
  ScriptRun run;
  // finish without a started script answers no error and no console lines.
  if (!bridge_) return run;
  run.error = bridge_->waitUntilIdle();
  auto lines = log_.lines();
  for (size_t i = firstLineOfRun_; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with(kConsolePrefix)) run.console.push_back(line.substr(kConsolePrefix.size()));
  }
  return run;
}

// Unlike finish, this covers the test's whole log across all runs.
std::vector<std::string> ModuleTest::nativeLogLines() const {
  std::vector<std::string> lines;
  for (const auto& line : log_.lines()) {
    if (!line.starts_with("[script ")) lines.push_back(line);
  }
  return lines;
}

HeldDelivery& ModuleTest::holdPhotoDelivery() {
  if (!heldDelivery_) {
    // Installed once per test and removed again by the destructor.
    heldDelivery_ = std::make_shared<HeldDelivery>();
    PHImageManager::defaultManager().setDeliveryQueue(heldDelivery_);
  }
  return *heldDelivery_;
}

std::vector<uint8_t> decodeBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    // Line breaks are skipped and '=' ends the input; any other character outside the alphabet
    // fails and returns no bytes. Each character adds 6 bits, and a byte comes out whenever 8 are
    // held. For example, four characters give 24 bits, which is three bytes, while two characters
    // before padding give 12 bits, which is one byte with 4 bits dropped.
    if (c == '\r' || c == '\n') continue;
    if (c == '=') break;
    size_t digit = kAlphabet.find(c);
    if (digit == std::string::npos) {
      ADD_FAILURE() << "not a base64 character: " << static_cast<int>(c);
      return {};
    }
    buffer = (buffer << 6) | static_cast<uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(buffer >> bits));
    }
  }
  return bytes;
}

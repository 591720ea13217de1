/*
 * Implements the ModuleTest fixture and a base64 decoder. The constructor makes the library folder
 * inside the scratch root and opens it, and the writers put encoded sample media under it.
 * startScript and finish run a bundle through a fresh RCTBridge and read that run's console lines
 * back from the captured log. holdPhotoDelivery swaps photo delivery to a manual queue.
 */
#include "tests/support/ModuleTestSupport.h"

#include <fstream>
#include <utility>

#include "tests/platform/host/FileBundleDelegate.h"

namespace {

const std::string kConsolePrefix = "[script log] ";

}  // namespace

// --- ModuleTest ---

ModuleTest::ModuleTest() : folder_(root_.path() / "library") {
  // folder_ can be built from root_ because root_ is declared before it and so is constructed
  // first.
  std::filesystem::create_directory(folder_);
  reopenLibrary();
}

ModuleTest::~ModuleTest() {
  // The explicit resets fix this order whatever the member order is; delegate_ is destroyed only
  // afterwards, so the bridge never outlives the delegate it was given.
  bridge_.reset();
  delivery_.reset();
  library_.reset();
}

void ModuleTest::reopenLibrary() {
  // Resetting first ends the old library setting before the new one begins, so two are never alive
  // at once.
  library_.reset();
  library_.emplace(folder_);
}

SamplePicture ModuleTest::picture(uint64_t seed, int width, int height) {
  return drawSamplePicture(seed, width, height);
}

SamplePicture ModuleTest::solidPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  SamplePicture solid{width, height, {}};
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
  // The old bridge goes before the run's first log line is noted, so its last lines count for the
  // previous run; its delegate is replaced only after it is gone.
  bridge_.reset();
  firstLineOfRun_ = log_.lines().size();
  // Each run writes a new numbered bundle: bundle-1.js, bundle-2.js and so on.
  auto bundle = root_.path() / ("bundle-" + std::to_string(++bundleCount_) + ".js");
  std::ofstream(bundle, std::ios::binary) << source;
  delegate_ = std::make_unique<FileBundleDelegate>(bundle);
  bridge_ = RCTBridge::initWithDelegate(delegate_.get(), std::nullopt);
}

ScriptRun ModuleTest::finish() {
  ScriptRun run;
  // Without a started script, the run is empty.
  if (!bridge_) return run;
  run.error = bridge_->waitUntilIdle();
  auto lines = log_.lines();
  for (size_t i = firstLineOfRun_; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Only this run's lines with the console prefix count, stripped of it: "[script log] hi"
    // becomes "hi".
    if (line.starts_with(kConsolePrefix)) run.console.push_back(line.substr(kConsolePrefix.size()));
  }
  return run;
}

std::vector<std::string> ModuleTest::nativeLogLines() const {
  std::vector<std::string> lines;
  for (const auto& line : log_.lines()) {
    // Any line with a "[script " prefix is dropped, across the whole log rather than one run.
    if (!line.starts_with("[script ")) lines.push_back(line);
  }
  return lines;
}

ManualDispatchQueue& ModuleTest::holdPhotoDelivery() {
  // Only the first call makes and installs the queue; later calls return the same one.
  if (!heldDelivery_) {
    heldDelivery_ = std::make_shared<ManualDispatchQueue>();
    delivery_.emplace(heldDelivery_);
  }
  return *heldDelivery_;
}

std::vector<uint8_t> decodeBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') break;
    size_t digit = kAlphabet.find(c);
    if (digit == std::string::npos) {
      ADD_FAILURE() << "not a base64 character: " << static_cast<int>(c);
      return {};
    }
    // Each character adds 6 bits, and a byte is taken once 8 are held; bits shifted out of the top
    // wrap away harmlessly. "TWE=" gives 19, then 1238 with 12 bits, emitting 1238 >> 4 = 77
    // ("M"), then 79236 with 10 bits, emitting 19809 mod 256 = 97 ("a"); "=" then ends the input
    // and drops the leftover bits.
    buffer = (buffer << 6) | static_cast<uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(buffer >> bits));
    }
  }
  return bytes;
}

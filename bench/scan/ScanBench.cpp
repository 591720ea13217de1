// The duplicate and similar scan over a library of real photographs (set up
// by make-library.sh), in one run:
//  1. the whole scan through the real module and bridge: a script calls
//     calculateSimilarity3 slice after slice until "nextIndex" comes back 0;
//     its wall time, the decodes it caused (UIImage::decodeCount), the
//     process's peak memory (VmHWM) after it, and its final response (the
//     records of every compared pair);
//  2. the limit: the work the scan cannot avoid, measured in the same run,
//     so that the app's time is judged against what this machine does now:
//     - the decode bound: every photo made by UIImage::imageWithData and its
//       bitmap had (CGImage) on all cores; the bitmap is asked for because
//       an image may leave its decoding until first use;
//     - the read floor per pair: two decoded bitmaps of the library's photo
//       size read once, with every core streaming pairs of its own at the
//       same time, from buffers far larger than the caches and touched
//       beforehand (a score reads at least that much);
//     - the stretch per pair, for photos tagged with a non-upright EXIF
//       orientation that turns them a quarter: the score cannot read those
//       straight from their bitmaps and draws them at full size, stretched
//       to the exchanged size, so a pair of them costs two drawings
//       (drawCVMat of one such photo into a reused matrix, all cores at once);
//     limit = decode bound + compared pairs x read floor per pair + the
//     stretched photos of the compared pairs x half the stretch per pair;
//  3. with the photo service delivering in request order (so both scans load
//     the same list), the scan through the module as the app runs it, then
//     with the decoded-bitmap cache off and one thread (each drawing decodes
//     anew, as a cost model with nothing reused), and a check that both give
//     the same records. On large libraries the one-thread scan takes hours:
//     --whole-scan-only leaves step 3 out.
// Goals, judged on the first whole scan: the whole scan within 1.5 x the
// limit (2 x for a library of small photos); at most one decode per photo;
// peak memory within the library's encoded size + 2 GiB for large photos,
// + 1 GiB for small ones, and + the bitmap cache budget + 512 MiB for bursts
// (where every photo is compared with every other, so the cache fills up);
// step 3's cache-off one-thread scan at least 10 x slower than the whole
// scan. --library-kind chooses the goals.
//
// --response-json FILE writes the first whole scan's response as JSON, one
// record a line, so that the records of two builds compare byte for byte
// (cmp). The script hands the response over as text once the scan is done,
// so the whole scan's time includes that step with or without the option.
//
// While the whole scan runs, a line on stderr every 30 s gives the resident
// and peak memory and the cache's use, so that a run stopped early still
// tells how memory grew.
//
// --runs N repeats the whole scan N times in the process, each from an empty
// cache. On a virtual machine the first touch of memory the host has not yet
// backed (or has taken back) costs far more than on hardware, and the first
// run pays it for the whole cache while the decode bound, which reuses a few
// buffers, hardly does; a later run shows the scan's own cost beside it.
//
// Usage: qv_scan_bench [--whole-scan-only] [--runs N] [--library-kind KIND]
//                      [--response-json FILE] LIBRARY_FOLDER
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "imaging/UIImageOpenCV.h"
#include "modules/RCTOpenCvModule.h"
#include "modules/ScanPass.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/host/RCTBridge.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/uikit/DecodedBitmapCache.h"
#include "platform/uikit/UIImage.h"
#include "tests/platform/host/FileBundleDelegate.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr size_t kGiB = size_t{1} << 30;

// Each core's own bitmaps for the read floor: far beyond any cache, so every
// read comes from memory as a scan's reads of a large library do.
constexpr size_t kHeldBytesPerCore = size_t{256} << 20;
// Enough reading (and drawing) per core to time it to a few per cent.
constexpr size_t kReadBytesPerCore = 2 * kGiB;
constexpr double kDrawnPixelsPerCore = 100e6;

const char* kResponseMarker = "scan response: ";

const char* kBundle = R"JS(
let slices = 0;
const step = (nextIndex) => NativeModules.OpenCvModule.calculateSimilarity3(0, nextIndex, (progress) => {
  slices++;
  console.log('slice ' + slices + ': nextIndex ' + progress.nextIndex + ', ' + progress.response.length + ' pairs');
  if (progress.nextIndex !== 0) { step(progress.nextIndex); return; }
  const pairs = progress.response;
  console.log('scan done: ' + slices + ' slices, ' + pairs.length + ' pairs, ' +
              pairs.filter((p) => p.isduplicate).length + ' duplicate, ' +
              pairs.filter((p) => p.issimilar).length + ' similar');
  console.log('scan response: ' + JSON.stringify(pairs));
});
step(0);
)JS";

enum class LibraryKind { Large, Small, Bursts };

struct Options {
  std::filesystem::path folder;
  bool wholeScanOnly = false;
  int runs = 1;
  LibraryKind kind = LibraryKind::Large;
  std::optional<std::filesystem::path> responseJson;
};

const char* kUsage =
    "usage: qv_scan_bench [OPTIONS] LIBRARY_FOLDER\n"
    "  --whole-scan-only     only the whole scan and its limit, without the\n"
    "                        request-order scans and their check of the records\n"
    "                        (the one-thread one takes hours on a large library)\n"
    "  --runs N              the whole scan N times (default 1), each from an\n"
    "                        empty cache; the goals are judged on the first\n"
    "  --library-kind KIND   the goals to judge by: large (photos of several\n"
    "                        megapixels; the default), small (thousands of small\n"
    "                        photos) or bursts (every pair similar)\n"
    "  --response-json FILE  write the first whole scan's response (its pair\n"
    "                        records) to FILE as JSON, the same bytes for the\n"
    "                        same records\n"
    "  --help                this text\n";

int refuseUsage(const std::string& why) {
  std::fprintf(stderr, "%s\n%s", why.c_str(), kUsage);
  return 2;
}

std::optional<LibraryKind> libraryKindNamed(const std::string& name) {
  if (name == "large") return LibraryKind::Large;
  if (name == "small") return LibraryKind::Small;
  if (name == "bursts") return LibraryKind::Bursts;
  return std::nullopt;
}

// The options, or the status to exit with at once (0 after --help; 2 after
// saying what is wrong), decided before anything is written.
std::variant<Options, int> parseOptions(int argc, char** argv) {
  Options options;
  bool haveFolder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool takesValue = arg == "--runs" || arg == "--library-kind" || arg == "--response-json";
    if (takesValue && i + 1 >= argc) return refuseUsage(arg + " needs a value");
    const std::string value = takesValue ? argv[++i] : "";
    if (arg == "--whole-scan-only") {
      options.wholeScanOnly = true;
    } else if (arg == "--runs") {
      if ((options.runs = std::atoi(value.c_str())) < 1) return refuseUsage("--runs needs a count of at least 1");
    } else if (arg == "--library-kind") {
      const std::optional<LibraryKind> kind = libraryKindNamed(value);
      if (!kind) return refuseUsage("--library-kind is large, small or bursts, not " + value);
      options.kind = *kind;
    } else if (arg == "--response-json") {
      if (value.empty()) return refuseUsage("--response-json needs a file name");
      options.responseJson = value;
    } else if (arg.rfind("--", 0) == 0 || haveFolder) {
      return refuseUsage("unexpected argument " + arg);
    } else {
      options.folder = arg;
      haveFolder = true;
    }
  }
  if (!haveFolder) return refuseUsage("no library folder");
  if (!std::filesystem::is_directory(options.folder)) {
    return refuseUsage("no library folder at " + options.folder.string());
  }
  if (options.responseJson) {
    const std::filesystem::path parent = options.responseJson->parent_path();
    if (!std::filesystem::is_directory(parent.empty() ? "." : parent)) {
      return refuseUsage("no folder for --response-json at " + parent.string());
    }
  }
  return options;
}

// Keeps the payloads a result callback is called with.
class Recorder final : public RCTCompletionSink {
 public:
  void deliver(Outcome, Value payload) override {
    std::lock_guard lock(mutex_);
    payloads_.push_back(std::move(payload));
  }
  void abandon() override {}
  Value last() {
    std::lock_guard lock(mutex_);
    return payloads_.back();
  }

 private:
  std::mutex mutex_;
  std::vector<Value> payloads_;
};

double secondsSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A "Vm...:" figure of /proc/self/status ("VmHWM", the peak resident size,
// or "VmRSS"), in MiB; 0 where it cannot be read.
double procStatusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

// Prints the process's memory and the cache's use on stderr every 30 s, from
// construction to destruction.
class MemorySampler {
 public:
  MemorySampler() : begin_(std::chrono::steady_clock::now()), thread_([this] { run(); }) {}
  ~MemorySampler() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; })) {
      std::fprintf(stderr, "  %4.0f s: resident %.0f MiB, peak %.0f MiB, bitmap cache %.0f MiB\n",
                   secondsSince(begin_), procStatusMiB("VmRSS"), procStatusMiB("VmHWM"),
                   DecodedBitmapCache::shared().usedBytes() / kMiB);
    }
  }

  const std::chrono::steady_clock::time_point begin_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

struct ModuleScan {
  Value response;
  int slices = 0;
  double seconds = 0;
};

// The scan as the script drives it, called on the module directly.
ModuleScan scanThroughModule(ScanPass::Parallelism parallelism = ScanPass::Parallelism::SharedQueue) {
  auto module = std::make_shared<RCTOpenCvModule>(parallelism);
  ModuleScan scan;
  const auto begin = std::chrono::steady_clock::now();
  int64_t next = 0;
  do {
    auto recorder = new Recorder;
    auto state = std::make_shared<RCTCompletionState>(std::unique_ptr<RCTCompletionSink>(recorder));
    module->calculateSimilarity3(0, static_cast<NSUInteger>(next), RCTResponseSenderBlock(state));
    const Value progress = recorder->last()[0];
    next = progress["nextIndex"].get<int64_t>();
    scan.response = progress["response"];
    ++scan.slices;
  } while (next != 0);
  scan.seconds = secondsSince(begin);
  return scan;
}

// The bundle's script as a file for the bridge, removed again when done.
class TemporaryBundle {
 public:
  TemporaryBundle()
      : path_(std::filesystem::temp_directory_path() / ("qv-scan-bench-" + std::to_string(getpid()) + ".js")) {
    std::ofstream(path_) << kBundle;
  }
  ~TemporaryBundle() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs the script's whole scan through a fresh bridge; the wall seconds, or
// nullopt after printing the script's error.
std::optional<double> runWholeScan(const TemporaryBundle& bundle) {
  MemorySampler sampler;
  FileBundleDelegate delegate(bundle.path());
  const auto begin = std::chrono::steady_clock::now();
  auto bridge = RCTBridge::initWithDelegate(&delegate, std::nullopt);
  const auto error = bridge->waitUntilIdle();
  const double seconds = secondsSince(begin);
  if (error) {
    std::fprintf(stderr, "script error: %s\n", error->c_str());
    return std::nullopt;
  }
  return seconds;
}

// The script's summary line and its response (the last ones logged).
struct ScanOutcome {
  std::string summary;
  Value response;
};

ScanOutcome scanOutcomeFromLog(const LogCapture& log) {
  ScanOutcome outcome;
  bool responded = false;
  for (const auto& line : log.lines()) {
    if (line.find("scan done: ") != std::string::npos) outcome.summary = line;
    const size_t marker = line.find(kResponseMarker);
    if (marker == std::string::npos) continue;
    outcome.response = Value::parse(line.substr(marker + std::strlen(kResponseMarker)));
    responded = true;
  }
  if (!responded) throw std::runtime_error("the script logged no response");
  return outcome;
}

// One record a line, so that two files also differ line by line (diff)
// where they differ at all. False when the file cannot be written.
bool writeResponseJson(const std::filesystem::path& path, const Value& response) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << '[';
  for (size_t i = 0; i < response.size(); ++i) out << (i == 0 ? "\n  " : ",\n  ") << response[i].dump();
  out << (response.empty() ? "]\n" : "\n]\n");
  out.close();
  return !out.fail();
}

NSDataPtr readPhoto(const std::filesystem::path& folder, const PHAsset& asset) {
  std::ifstream in(folder / asset.localIdentifier(), std::ios::binary);
  return NSData::dataWithVector({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

unsigned coreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

size_t divideRoundingUp(size_t numerator, size_t denominator) { return (numerator + denominator - 1) / denominator; }

// Runs `work` on `threads` threads at once and returns the wall time from
// the moment all of them are ready until the last one ends. `work` gets a
// function to call once its untimed set-up is done, which returns when
// every thread has called it. The first exception thrown is rethrown here.
template <typename Work>
double timeOnThreadsAtOnce(unsigned threads, const Work& work) {
  std::latch ready(threads);
  std::latch go(1);
  std::mutex failureMutex;
  std::exception_ptr failure;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      bool arrived = false;
      const auto startTogether = [&] {
        arrived = true;
        ready.count_down();
        go.wait();
      };
      try {
        work(startTogether);
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      if (!arrived) ready.count_down();  // so that the timing can still begin and end
    });
  }
  ready.wait();
  const auto begin = std::chrono::steady_clock::now();
  go.count_down();
  for (auto& worker : workers) worker.join();
  const double seconds = secondsSince(begin);
  if (failure) std::rethrow_exception(failure);
  return seconds;
}

// What the decode bound learned about each photo, in fetch order.
struct PhotoFacts {
  bool decoded = false;
  size_t width = 0;
  size_t height = 0;
  // Its tag turns it a quarter and it is not square, so the score draws it
  // stretched rather than reading its bitmap (see imaging/StraightCopy.h).
  bool stretched = false;
};

struct DecodeBound {
  double seconds = 0;
  std::vector<PhotoFacts> photos;
};

// Every photo made from its bytes and its bitmap had, on all cores of the
// shared queue. The files are read beforehand, outside the timing.
DecodeBound measureDecodeBound(const std::filesystem::path& folder, const PHFetchResult& assets) {
  std::vector<NSDataPtr> files;
  for (const auto& asset : assets) files.push_back(readPhoto(folder, *asset));
  DecodeBound bound;
  bound.photos.resize(files.size());
  DecodedBitmapCache::shared().removeAll();
  const auto begin = std::chrono::steady_clock::now();
  dispatch_apply(files.size(), dispatch_get_global_queue(), [&](size_t i) {
    const UIImagePtr image = UIImage::imageWithData(files[i]);
    const CGImageRef bitmap = image ? image->CGImage() : nullptr;
    if (bitmap) {
      const size_t width = CGImageGetWidth(bitmap);
      const size_t height = CGImageGetHeight(bitmap);
      const cv::Size drawn = CVMatSize(*image);
      bound.photos[i] = {true, width, height, size_t(drawn.width) != width || size_t(drawn.height) != height};
    }
  });
  bound.seconds = secondsSince(begin);
  DecodedBitmapCache::shared().removeAll();
  return bound;
}

// Reads every byte of two equally long buffers once; the sum keeps the
// compiler from leaving the reads out.
uint64_t readBoth(const uint8_t* first, const uint8_t* second, size_t bytes) {
  uint64_t sum = 0;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, first + i, 8);
    std::memcpy(&b, second + i, 8);
    sum += a ^ b;
  }
  for (; i < bytes; ++i) sum += first[i] ^ second[i];
  return sum;
}

// Seconds to read a pair of bitmaps of `bitmapBytes` each, with every core
// streaming pairs of its own at the same time: wall time over pairs read.
double readFloorPerPair(size_t bitmapBytes, unsigned cores) {
  const size_t pairBytes = 2 * bitmapBytes;
  const size_t pairsHeld = std::max<size_t>(1, divideRoundingUp(kHeldBytesPerCore, pairBytes));
  const size_t pairsRead = std::max(pairsHeld, divideRoundingUp(kReadBytesPerCore, pairBytes));
  std::atomic<uint64_t> sink{0};
  const double seconds = timeOnThreadsAtOnce(cores, [&](const auto& startTogether) {
    // One bitmap a row; OpenCV's allocator backs it with huge pages, as the
    // platform backs decoded bitmaps.
    cv::Mat held(static_cast<int>(2 * pairsHeld), static_cast<int>(bitmapBytes), CV_8UC1);
    held.setTo(cv::Scalar::all(1));  // resident before the timing starts
    startTogether();
    uint64_t sum = 0;
    for (size_t p = 0; p < pairsRead; ++p) {
      const int row = static_cast<int>(2 * (p % pairsHeld));
      sum += readBoth(held.ptr(row), held.ptr(row + 1), bitmapBytes);
    }
    sink += sum;
  });
  return seconds / static_cast<double>(cores * pairsRead);
}

// Seconds one full-size drawing of `image` takes (drawCVMat, as the score
// draws a stretched photo) with every core drawing at the same time, each into
// a matrix of its own that it reuses. The caller holds the image's bitmap,
// so no drawing decodes.
double drawingSeconds(const UIImage& image, unsigned cores) {
  const double pixels = std::max(1.0, static_cast<double>(CVMatSize(image).area()));
  const size_t draws = std::max<size_t>(2, static_cast<size_t>(kDrawnPixelsPerCore / pixels));
  const double seconds = timeOnThreadsAtOnce(cores, [&](const auto& startTogether) {
    cv::Mat matrix;
    drawCVMat(image, matrix);  // allocates and touches the matrix
    startTogether();
    for (size_t d = 0; d < draws; ++d) drawCVMat(image, matrix);
  });
  return seconds / static_cast<double>(cores * draws);
}

// The stretched photos among the records' pairs, counted once for each pair
// they are in: each is drawn at full size when its pair is scored.
size_t stretchedPhotosInPairs(const Value& response, const PHFetchResult& assets, const DecodeBound& bound) {
  std::unordered_map<std::string, bool> stretched;
  for (size_t i = 0; i < assets.count(); ++i) {
    stretched[assets.objectAtIndex(i)->localIdentifier()] = bound.photos[i].stretched;
  }
  size_t count = 0;
  for (const auto& record : response) {
    count += stretched[record["imagepath1"].get<std::string>()] + stretched[record["imagepath2"].get<std::string>()];
  }
  return count;
}

struct Goals {
  double timeFactor;         // the whole scan against the limit
  double memoryHeadroomMiB;  // above the library's encoded size
  std::string headroomText;
};

Goals goalsFor(LibraryKind kind, double cacheBudgetMiB) {
  switch (kind) {
    case LibraryKind::Small:
      return {2.0, 1024, "1 GiB"};
    case LibraryKind::Bursts:
      return {1.5, cacheBudgetMiB + 512, "cache budget " + std::to_string(std::lround(cacheBudgetMiB)) + " + 512"};
    case LibraryKind::Large:
      break;
  }
  return {1.5, 2048, "2 GiB"};
}

const char* verdict(bool met) { return met ? "met" : "missed"; }

// One full-size drawing of the library's first stretched photo; 0 when no
// photo is stretched.
double stretchedDrawingSeconds(const std::filesystem::path& folder, const PHFetchResult& assets,
                            const DecodeBound& bound, unsigned cores) {
  const auto stretched =
      std::find_if(bound.photos.begin(), bound.photos.end(), [](const auto& p) { return p.stretched; });
  if (stretched == bound.photos.end()) return 0;
  const PHAsset& asset = *assets.objectAtIndex(static_cast<size_t>(stretched - bound.photos.begin()));
  const UIImagePtr image = UIImage::imageWithData(readPhoto(folder, asset));
  const CGImageRef bitmap = image ? image->CGImage() : nullptr;  // held, so that no drawing decodes
  if (!bitmap) throw std::runtime_error("cannot decode " + asset.localIdentifier() + " again");
  const double seconds = drawingSeconds(*image, cores);
  DecodedBitmapCache::shared().removeAll();
  return seconds;
}

// The work a scan that gave `response` cannot avoid, in parts.
struct Limit {
  unsigned cores = 0;
  double decodeBound = 0;
  size_t width = 0;  // the library's photo size (its first photo's)
  size_t height = 0;
  double readFloorPerPair = 0;
  double drawing = 0;  // one full-size drawing of a stretched photo
  size_t pairs = 0;
  size_t stretchedPhotosDrawn = 0;

  double seconds() const { return decodeBound + pairs * readFloorPerPair + stretchedPhotosDrawn * drawing; }
};

Limit measureLimit(const std::filesystem::path& folder, const PHFetchResult& assets, const Value& response) {
  Limit limit;
  limit.cores = coreCount();
  const DecodeBound bound = measureDecodeBound(folder, assets);
  limit.decodeBound = bound.seconds;
  const auto sized = std::find_if(bound.photos.begin(), bound.photos.end(), [](const auto& p) { return p.decoded; });
  if (sized == bound.photos.end()) throw std::runtime_error("no photo of the library decodes");
  limit.width = sized->width;
  limit.height = sized->height;
  limit.readFloorPerPair = readFloorPerPair(limit.width * limit.height * 4, limit.cores);
  limit.drawing = stretchedDrawingSeconds(folder, assets, bound, limit.cores);
  limit.pairs = response.size();
  limit.stretchedPhotosDrawn = stretchedPhotosInPairs(response, assets, bound);
  return limit;
}

void printLimit(const Limit& limit) {
  std::printf("decode bound (every photo made and its bitmap had, all cores): %.2f s\n", limit.decodeBound);
  std::printf("read floor per pair (two %zu x %zu bitmaps, %u cores at once): %.3f ms\n", limit.width, limit.height,
              limit.cores, limit.readFloorPerPair * 1e3);
  if (limit.drawing > 0) {
    std::printf("stretch per pair (two full-size drawings of a tagged photo, %u cores at once): %.3f ms\n",
                limit.cores, 2 * limit.drawing * 1e3);
  }
  std::printf("limit: %.2f s = decode bound %.2f s + %zu pairs x read floor (%.2f s)", limit.seconds(),
              limit.decodeBound, limit.pairs, limit.pairs * limit.readFloorPerPair);
  if (limit.drawing > 0) {
    std::printf(" + %zu stretched photos drawn (%.2f s)", limit.stretchedPhotosDrawn,
                limit.stretchedPhotosDrawn * limit.drawing);
  }
  std::printf("\n");
}

// The first whole scan's figures, beside what the later runs keep.
struct FirstScan {
  double peakMiB = 0;
  uint64_t decodes = 0;
  ScanOutcome outcome;
};

void printGoals(LibraryKind kind, const Limit& limit, const std::vector<double>& wholeSeconds,
                const FirstScan& first, size_t photoCount, double encodedMiB) {
  const double app = wholeSeconds.front();
  const Goals goals = goalsFor(kind, DecodedBitmapCache::shared().byteBudget() / kMiB);
  std::printf("app / limit: %.2f (goal <= %.1f: %s)\n", app / limit.seconds(), goals.timeFactor,
              verdict(app <= goals.timeFactor * limit.seconds()));
  std::printf("app / decode bound: %.2f\n", app / limit.decodeBound);
  for (size_t run = 1; run < wholeSeconds.size(); ++run) {
    std::printf("  run %zu: %.2f s, / limit %.2f, / decode bound %.2f\n", run + 1, wholeSeconds[run],
                wholeSeconds[run] / limit.seconds(), wholeSeconds[run] / limit.decodeBound);
  }
  const double decodesPerPhoto = static_cast<double>(first.decodes) / static_cast<double>(photoCount);
  std::printf("decodes per photo: %.2f (%llu for %zu photos; goal <= 1: %s)\n", decodesPerPhoto,
              static_cast<unsigned long long>(first.decodes), photoCount, verdict(decodesPerPhoto <= 1));
  const double memoryLimitMiB = encodedMiB + goals.memoryHeadroomMiB;
  std::printf("peak memory: %.0f MiB against %.0f MiB (encoded %.0f + %s): %.2f of it, %s\n", first.peakMiB,
              memoryLimitMiB, encodedMiB, goals.headroomText.c_str(), first.peakMiB / memoryLimitMiB,
              verdict(first.peakMiB <= memoryLimitMiB));
}

// Step 3: the same records with nothing reused and one thread. The exit
// status: 0 when both scans give the same records.
int compareWithPlainScan(double wholeSeconds) {
  ScopedPhotoDelivery inRequestOrder(PhotoDelivery::InRequestOrder);
  const ModuleScan app = scanThroughModule();
  std::printf("scan in request order, shared queue, cache on: %.2f s, %d slices, %zu pairs\n", app.seconds,
              app.slices, app.response.size());
  DecodedBitmapCache::shared().removeAll();
  ScopedBitmapCacheBudget cacheOff(0);
  const ModuleScan plain = scanThroughModule(ScanPass::Parallelism::OneAtATime);
  std::printf("scan in request order, one thread, cache off: %.2f s, %d slices, %zu pairs\n", plain.seconds,
              plain.slices, plain.response.size());
  const bool same = app.response == plain.response;
  std::printf("same records: %s\n", same ? "yes" : "NO");
  std::printf("cache-off one-thread / whole: %.1f (goal >= 10: %s)\n", plain.seconds / wholeSeconds,
              verdict(plain.seconds >= 10 * wholeSeconds));
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<Options, int> parsed = parseOptions(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  ScopedPhotoLibraryFolder library(options.folder);
  const PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  if (assets.count() == 0) return refuseUsage("no photos in " + options.folder.string());
  double encodedBytes = 0;
  for (const auto& asset : assets) encodedBytes += static_cast<double>(asset->file().fileSize);
  std::printf("library: %zu photos, %.1f MiB encoded; bitmap cache budget %.0f MiB; shared queue of %zu threads\n",
              assets.count(), encodedBytes / kMiB, DecodedBitmapCache::shared().byteBudget() / kMiB,
              static_cast<ConcurrentDispatchQueue&>(dispatch_get_global_queue()).threadCount());

  try {
    // 1. The whole scan through the bridge.
    LogCapture log;  // keeps the script's lines off the terminal; the summary is echoed below
    const TemporaryBundle bundle;
    std::vector<double> wholeSeconds;
    FirstScan first;
    for (int run = 0; run < options.runs; ++run) {
      DecodedBitmapCache::shared().removeAll();
      const uint64_t decodesBefore = UIImage::decodeCount();
      const std::optional<double> seconds = runWholeScan(bundle);
      if (!seconds) return 1;
      wholeSeconds.push_back(*seconds);
      if (run == 0) {
        first.peakMiB = procStatusMiB("VmHWM");
        first.decodes = UIImage::decodeCount() - decodesBefore;
        first.outcome = scanOutcomeFromLog(log);
        std::printf("%s\n", first.outcome.summary.c_str());
        if (options.responseJson && !writeResponseJson(*options.responseJson, first.outcome.response)) {
          std::fprintf(stderr, "cannot write %s\n", options.responseJson->c_str());
          return 1;
        }
      }
      std::printf("whole scan through the bridge, run %d: %.2f s\n", run + 1, *seconds);
    }

    // 2. The limit, and the first scan against it.
    const Limit limit = measureLimit(options.folder, assets, first.outcome.response);
    std::printf("whole scan: %.2f s\n", wholeSeconds.front());
    printLimit(limit);
    printGoals(options.kind, limit, wholeSeconds, first, assets.count(), encodedBytes / kMiB);
    if (options.wholeScanOnly) return 0;
    return compareWithPlainScan(wholeSeconds.front());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "scan benchmark failed: %s\n", error.what());
    return 1;
  }
}

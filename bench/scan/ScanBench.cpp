// The duplicate and similar scan over a library of real photographs (set up
// by make-library.sh), in one run:
//  1. the whole scan through the real module and bridge: a script calls
//     calculateSimilarity3 slice after slice until "nextIndex" comes back 0;
//     wall time and the process's peak memory (VmHWM) after it;
//  2. the decode bound: every photo decoded once by UIImage::imageWithData
//     on all cores;
//  3. with the photo service delivering in request order (so both scans load
//     the same list), the scan through the module as the app runs it, then
//     with the decoded-bitmap cache off and one thread (each drawing decodes
//     anew, as a cost model with nothing reused), and a check that both give
//     the same records. On large libraries the one-thread scan takes hours:
//     --whole-scan-only leaves step 3 out.
// Goals: (1) within 2.5 x (2), and beyond that 1.5 x; (1) at least 10 x
// faster than the cache-off one-thread scan; peak memory below the library's
// encoded size + the cache budget + 512 MiB.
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
// Usage: qv_scan_bench [--whole-scan-only] [--runs N] LIBRARY_FOLDER
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
});
step(0);
)JS";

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

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: qv_scan_bench [--whole-scan-only] [--runs N] LIBRARY_FOLDER\n"
      "  --whole-scan-only  only the whole scan and the decode bound, without the\n"
      "                     request-order scans and their check of the records\n"
      "                     (the one-thread one takes hours on a large library)\n"
      "  --runs N           the whole scan N times (default 1), each from an\n"
      "                     empty cache; the goals are judged on the first\n"
      "  --help             this text\n";
  std::string folder;
  bool wholeScanOnly = false;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (arg == "--whole-scan-only") {
      wholeScanOnly = true;
    } else if (arg == "--runs") {
      if (i + 1 >= argc || (runs = std::atoi(argv[i + 1])) < 1) {
        std::fprintf(stderr, "--runs needs a count of at least 1\n%s", usage);
        return 2;
      }
      ++i;
    } else if (arg.rfind("--", 0) == 0 || !folder.empty()) {
      std::fprintf(stderr, "unexpected argument %s\n%s", arg.c_str(), usage);
      return 2;
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ScopedPhotoLibraryFolder library(folder);
  const PHFetchResult assets = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  double encodedBytes = 0;
  for (const auto& asset : assets) encodedBytes += static_cast<double>(asset->file().fileSize);
  const double budgetMiB = DecodedBitmapCache::shared().byteBudget() / kMiB;
  std::printf("library: %zu photos, %.1f MiB encoded; bitmap cache budget %.0f MiB; shared queue of %zu threads\n",
              assets.count(), encodedBytes / kMiB, budgetMiB,
              static_cast<ConcurrentDispatchQueue&>(dispatch_get_global_queue()).threadCount());

  // 1. The whole scan through the bridge.
  LogCapture log;  // keeps the script's lines off the terminal; the slices are echoed below
  const auto bundle = std::filesystem::temp_directory_path() / ("qv-scan-bench-" + std::to_string(getpid()) + ".js");
  std::ofstream(bundle) << kBundle;
  std::vector<double> wholeSeconds;
  double peak = 0;
  for (int run = 0; run < runs; ++run) {
    DecodedBitmapCache::shared().removeAll();
    {
      MemorySampler sampler;
      FileBundleDelegate delegate(bundle);
      const auto begin = std::chrono::steady_clock::now();
      auto bridge = RCTBridge::initWithDelegate(&delegate, std::nullopt);
      const auto error = bridge->waitUntilIdle();
      wholeSeconds.push_back(secondsSince(begin));
      if (error) {
        std::fprintf(stderr, "script error: %s\n", error->c_str());
        return 1;
      }
    }
    if (run == 0) {
      peak = procStatusMiB("VmHWM");
      for (const auto& line : log.lines()) {
        if (line.find("scan done") != std::string::npos) std::printf("%s\n", line.c_str());
      }
    }
    std::printf("whole scan through the bridge, run %d: %.2f s\n", run + 1, wholeSeconds.back());
  }
  std::filesystem::remove(bundle);
  std::printf("whole scan through the bridge: %.2f s, peak memory %.0f MiB\n", wholeSeconds.front(), peak);

  // 2. The decode bound.
  std::vector<NSDataPtr> files;
  for (const auto& asset : assets) {
    std::ifstream in(std::filesystem::path(folder) / asset->localIdentifier(), std::ios::binary);
    files.push_back(NSData::dataWithVector({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}));
  }
  DecodedBitmapCache::shared().removeAll();
  const auto decodeBegin = std::chrono::steady_clock::now();
  dispatch_apply(files.size(), dispatch_get_global_queue(),
                 [&](size_t i) { (void)UIImage::imageWithData(files[i]); });
  const double decodeSeconds = secondsSince(decodeBegin);
  files.clear();
  DecodedBitmapCache::shared().removeAll();
  std::printf("decode bound (every photo once, all cores): %.2f s\n", decodeSeconds);

  const double limitMiB = encodedBytes / kMiB + budgetMiB + 512;
  const double ratio = wholeSeconds.front() / decodeSeconds;
  std::printf("whole / decode bound: %.2f (goal <= 2.5: %s; <= 1.5: %s)\n", ratio, ratio <= 2.5 ? "met" : "missed",
              ratio <= 1.5 ? "met" : "missed");
  for (size_t run = 1; run < wholeSeconds.size(); ++run) {
    std::printf("  run %zu / decode bound: %.2f\n", run + 1, wholeSeconds[run] / decodeSeconds);
  }
  std::printf("peak memory: %.0f MiB against %.0f MiB (encoded %.0f + cache %.0f + 512): %.2f of it, %s\n", peak,
              limitMiB, encodedBytes / kMiB, budgetMiB, peak / limitMiB, peak < limitMiB ? "met" : "missed");
  if (wholeScanOnly) return 0;

  // 3. Same records with nothing reused and one thread.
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
  std::printf("cache-off one-thread / whole: %.1f (goal >= 10: %s)\n", plain.seconds / wholeSeconds.front(),
              plain.seconds >= 10 * wholeSeconds.front() ? "met" : "missed");
  return same ? 0 : 1;
}

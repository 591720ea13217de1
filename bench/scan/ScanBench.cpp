// The duplicate and similar scan over a library of real photographs (set up
// by make-library.sh), in one run:
//  1. the whole scan through the real module and bridge: a script calls
//     calculateSimilarity3 slice after slice until "nextIndex" comes back 0;
//     wall time and the process's peak memory (ru_maxrss) after it;
//  2. the decode bound: every photo decoded once by UIImage::imageWithData
//     on all cores;
//  3. with the photo service delivering in request order (so both scans load
//     the same list), the scan through the module as the app runs it, then
//     with the decoded-bitmap cache off and one thread (each drawing decodes
//     anew, as a cost model with nothing reused), and a check that both give
//     the same records.
// Goals: (1) within 1.5 x (2); (1) at least 10 x faster than the cache-off
// one-thread scan; peak memory below the library's encoded size + the cache
// budget + 512 MiB.
//
// Usage: qv_scan_bench LIBRARY_FOLDER
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/RCTOpenCvModule.h"
#include "modules/ScanPass.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/host/RCTBridge.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHImageManager.h"
#include "platform/photos/PHPhotoLibrary.h"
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

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0 / kMiB;
}

struct ModuleScan {
  Value response;
  int slices = 0;
  double seconds = 0;
};

// The scan as the script drives it, called on the module directly.
ModuleScan scanThroughModule() {
  auto module = std::make_shared<RCTOpenCvModule>();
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY_FOLDER\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string folder = argv[1];
  PHPhotoLibrary::setLibraryFolder(folder);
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
  double wholeSeconds = 0;
  {
    FileBundleDelegate delegate(bundle);
    const auto begin = std::chrono::steady_clock::now();
    auto bridge = RCTBridge::initWithDelegate(&delegate, std::nullopt);
    const auto error = bridge->waitUntilIdle();
    wholeSeconds = secondsSince(begin);
    if (error) {
      std::fprintf(stderr, "script error: %s\n", error->c_str());
      return 1;
    }
  }
  std::filesystem::remove(bundle);
  const double peak = peakMiB();
  for (const auto& line : log.lines()) {
    if (line.find("scan done") != std::string::npos) std::printf("%s\n", line.c_str());
  }
  std::printf("whole scan through the bridge: %.2f s, peak memory %.0f MiB\n", wholeSeconds, peak);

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

  // 3. Same records with nothing reused and one thread.
  PHImageManager::defaultManager().setDelivery(PHImageManager::Delivery::InRequestOrder);
  const ModuleScan app = scanThroughModule();
  std::printf("scan in request order, shared queue, cache on: %.2f s, %d slices, %zu pairs\n", app.seconds,
              app.slices, app.response.size());
  DecodedBitmapCache::shared().removeAll();
  DecodedBitmapCache::shared().setByteBudget(0);
  ScanPass::setDefaultParallelism(ScanPass::Parallelism::OneAtATime);
  const ModuleScan plain = scanThroughModule();
  std::printf("scan in request order, one thread, cache off: %.2f s, %d slices, %zu pairs\n", plain.seconds,
              plain.slices, plain.response.size());
  const bool same = app.response == plain.response;
  std::printf("same records: %s\n", same ? "yes" : "NO");

  const double limitMiB = encodedBytes / kMiB + budgetMiB + 512;
  std::printf("goals: whole / decode bound = %.2f (<= 1.5: %s); cache-off one-thread / whole = %.1f (>= 10: %s); "
              "peak %.0f MiB < %.0f MiB: %s\n",
              wholeSeconds / decodeSeconds, wholeSeconds <= 1.5 * decodeSeconds ? "met" : "missed",
              plain.seconds / wholeSeconds, plain.seconds >= 10 * wholeSeconds ? "met" : "missed", peak, limitMiB,
              peak < limitMiB ? "met" : "missed");
  return same ? 0 : 1;
}

// Promise round trips through the script host: the script keeps 1 000 calls
// of a trivial promise method in flight until 100 000 have settled, three
// times over on one bridge; each batch reports its round trips per second and
// the process's resident memory afterwards (growth from batch to batch would
// mean values kept alive). Goal: at least 20 000 round trips per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/NSLog.h"
#include "platform/host/RCTBridge.h"
#include "platform/host/RCTBridgeModule.h"
#include "tests/platform/host/FileBundleDelegate.h"

class RCTBenchEcho final : public RCTBridgeModule {
 public:
  static std::string moduleName();
  static void load();
  void echo(NSUInteger value, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
};

RCT_EXPORT_MODULE(RCTBenchEcho, "")

RCT_EXPORT_METHOD(RCTBenchEcho, echo, "",
                  "echo:(NSUInteger)value resolve:(RCTPromiseResolveBlock)resolve reject:(RCTPromiseRejectBlock)reject")
void RCTBenchEcho::echo(NSUInteger value, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  resolve(Value(value));
}

namespace {

constexpr int kCallsPerBatch = 100000;
constexpr int kInFlight = 1000;
constexpr int kBatches = 3;

const char* kBundle = R"JS(
function Batch(props) {
  let started = 0, settled = 0, sum = 0;
  function launch() {
    started++;
    NativeModules.BenchEcho.echo(started).then((value) => {
      settled++; sum += value;
      if (started < props.calls) launch();
      else if (settled === props.calls) console.log('batch done, checksum ' + sum);
    });
  }
  for (let i = 0; i < props.inFlight && started < props.calls; i++) launch();
}
AppRegistry.registerComponent('Batch', () => Batch);
)JS";

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

}  // namespace

int main() {
  auto path = std::filesystem::temp_directory_path() / ("qv-host-bench-" + std::to_string(getpid()) + ".js");
  std::ofstream(path) << kBundle;
  FileBundleDelegate delegate(path);
  LogCapture quiet;  // keeps the script's lines off the terminal

  auto bridge = RCTBridge::initWithDelegate(&delegate, std::nullopt);
  bridge->waitUntilIdle();
  std::printf("RSS after start: %ld kB\n", residentKilobytes());
  for (int batch = 1; batch <= kBatches; ++batch) {
    auto begin = std::chrono::steady_clock::now();
    bool mounted = false;
    bridge->mountComponent("Batch", Value{{"calls", kCallsPerBatch}, {"inFlight", kInFlight}},
                           [&mounted](bool ok) { mounted = ok; });
    auto error = bridge->waitUntilIdle();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (error || !mounted || quiet.count("[script log] batch done, checksum 5000050000") != static_cast<size_t>(batch)) {
      std::fprintf(stderr, "batch %d did not complete%s%s\n", batch, error ? ": " : "", error ? error->c_str() : "");
      return 1;
    }
    std::printf("batch %d: %d round trips (%d in flight) in %.3f s = %.0f per second; RSS %ld kB\n", batch,
                kCallsPerBatch, kInFlight, seconds, kCallsPerBatch / seconds, residentKilobytes());
  }
  bridge.reset();
  std::filesystem::remove(path);
  return 0;
}

// What a script may pass to a native method: every input becomes script
// values (the input parsed as JSON, the input as a text, and one of a set of
// values JSON cannot write: NaN, -0, 2^64, symbols, big integers, functions,
// cyclic objects, throwing getters...), and each is passed to a probe module
// for every declared argument kind. The host must convert the value or throw
// a TypeError at the call, and must hand converted values back intact.
//
// One bridge serves the whole run: its script asks the probe for the next
// input, makes its calls, then tells the probe it has finished, so each
// input costs a few hops between threads rather than a new script engine.
//
// Leaks are checked once, at exit, after the bridge is closed, rather than
// after each input (see LLVMFuzzerInitialize).
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/host/RCTBridge.h"
#include "platform/host/RCTBridgeDelegate.h"
#include "platform/host/RCTBridgeModule.h"
#include "tests/platform/host/FileBundleDelegate.h"

namespace {

// Hand-over between the fuzzing thread and the probe's queue.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> input;  // waiting for the script
  bool finished = false;             // the script is done with the last input
  bool closing = false;              // the process is exiting: no more input
};
Exchange& exchange() {
  static Exchange* shared = new Exchange;  // outlives every thread at exit
  return *shared;
}

const char* kBundle = R"JS(
const probe = NativeModules.FuzzProbe;
const kinds = ['takeCount', 'takeText', 'takeOptions', 'takeCallback'];

function unusual(selector) {
  const cyclic = {a: 1};
  cyclic.self = cyclic;
  const values = [
    undefined, null, NaN, Infinity, -Infinity, -0, 0, 1, -1, 0.5, 2 ** 53, 2 ** 53 + 2,
    2 ** 64, 2 ** 64 - 2048, 1e308, Number.MIN_VALUE, true, false, '', '\uD800', '\u0000',
    Symbol('s'), 10n, () => 1, [], [1, 2], {}, Object.create(null), cyclic,
    {toJSON() { throw new Error('toJSON'); }}, {toJSON() { return undefined; }},
    {big: 10n}, {get x() { throw new Error('getter'); }},
    new Proxy({}, {ownKeys() { throw new Error('proxy'); }}), new Date(NaN), /re/, new Map(),
    new Number(3), new String('s'), new Uint8Array(4), {toString() { throw new Error('toString'); }},
    {valueOf() { return 5; }}, Promise.resolve(1),
  ];
  return values[selector % values.length];
}

function candidates(text) {
  const values = [text, unusual(text.length ? text.charCodeAt(0) : 0)];
  try { values.push(JSON.parse(text)); } catch (e) {}
  return values;
}

function attempt(call) {
  try {
    const result = call();
    if (result && typeof result.then === 'function') result.then(() => {}, () => {});
  } catch (e) {
    if (!(e instanceof TypeError)) throw e;
  }
}

async function serve() {
  for (;;) {
    const text = await probe.nextInput();
    if (text === null) return;
    for (const value of candidates(text)) {
      for (const kind of kinds) attempt(() => probe[kind](value));
      attempt(() => probe.takeCountAndCallback(value, value));
      attempt(() => probe.takeCountAndCallback(value, () => {}));
    }
    await probe.finished();
  }
}
serve();
)JS";

}  // namespace

class RCTFuzzProbe final : public RCTBridgeModule {
 public:
  static std::string moduleName();
  static void load();

  void nextInput(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
    Exchange& shared = exchange();
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(lock, [&] { return shared.input.has_value() || shared.closing; });
    if (!shared.input) {
      lock.unlock();
      resolve(Value(nullptr));  // the script's loop ends
      return;
    }
    Value text(std::move(*shared.input));
    shared.input.reset();
    lock.unlock();
    resolve(std::move(text));
  }
  void takeCount(NSUInteger count, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
    resolve(Value(count));
  }
  void takeText(std::optional<std::string> text, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
    resolve(text ? Value(*text) : Value(nullptr));
  }
  void takeOptions(std::optional<Value> options, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
    if (options && !options->is_object()) __builtin_trap();  // the host promised a dictionary
    resolve(options.value_or(Value(nullptr)));
  }
  void takeCallback(RCTResponseSenderBlock callback) { callback(Value::array({1, "text"})); }
  void takeCountAndCallback(NSUInteger count, RCTResponseSenderBlock callback) {
    callback(Value::array({count}));
  }
  void finished(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
    {
      std::lock_guard lock(exchange().mutex);
      exchange().finished = true;
    }
    exchange().changed.notify_all();
    resolve(Value(nullptr));
  }
};

RCT_EXPORT_MODULE(RCTFuzzProbe, "FuzzProbe")
RCT_EXPORT_METHOD(RCTFuzzProbe, nextInput, "",
                  "nextInput:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
RCT_EXPORT_METHOD(RCTFuzzProbe, takeCount, "",
                  "takeCount:(NSUInteger)count resolver:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
RCT_EXPORT_METHOD(RCTFuzzProbe, takeText, "",
                  "takeText:(NSString *)text resolver:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
RCT_EXPORT_METHOD(RCTFuzzProbe, takeOptions, "",
                  "takeOptions:(NSDictionary *)options resolver:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
RCT_EXPORT_METHOD(RCTFuzzProbe, takeCallback, "", "takeCallback:(RCTResponseSenderBlock)callback")
RCT_EXPORT_METHOD(RCTFuzzProbe, takeCountAndCallback, "",
                  "takeCountAndCallback:(NSUInteger)count callback:(RCTResponseSenderBlock)callback")
RCT_EXPORT_METHOD(RCTFuzzProbe, finished, "",
                  "finished:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")

namespace {

std::shared_ptr<RCTBridge>* runningBridge = nullptr;

// At exit, before the module records' static storage goes: the probe stops
// waiting and the bridge finishes its queued calls and joins its queues.
void closeBridge() {
  {
    std::lock_guard lock(exchange().mutex);
    exchange().closing = true;
  }
  exchange().changed.notify_all();
  runningBridge->reset();
}

// Started on the first input; closed at exit.
RCTBridge& bridge() {
  if (runningBridge == nullptr) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qv-fuzz-arguments-" + std::to_string(::getpid()) + ".jsbundle");
    std::ofstream(path) << kBundle;
    static FileBundleDelegate delegate(path);
    runningBridge = new std::shared_ptr<RCTBridge>(RCTBridge::initWithDelegate(&delegate, std::nullopt));
    std::atexit(closeBridge);
  }
  return **runningBridge;
}

}  // namespace

// libFuzzer checks for leaks after every input that ends with more blocks
// allocated than freed, by scanning the whole heap. The engine and the
// bridge's threads free what an input made later, on their own schedule, so
// nearly every input triggered a scan, and the scans took nine tenths of the
// run (35 inputs a second instead of several hundred). The scan at exit still
// reports every leak, after closeBridge, only without naming the input. A
// -detect_leaks flag given on the command line is left as it is.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).starts_with("-detect_leaks=")) return 0;
  }
  static char leaksAtExitOnly[] = "-detect_leaks=0";
  static std::vector<char*> arguments(*argv, *argv + *argc);
  arguments.push_back(leaksAtExitOnly);
  arguments.push_back(nullptr);  // argv ends with a null pointer
  *argc = static_cast<int>(arguments.size() - 1);
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RCTBridge& host = bridge();
  Exchange& shared = exchange();
  {
    std::lock_guard lock(shared.mutex);
    shared.input.emplace(reinterpret_cast<const char*>(data), size);
    shared.finished = false;
  }
  shared.changed.notify_all();
  std::unique_lock lock(shared.mutex);
  // A script error notifies nobody, so look for one now and then.
  while (!shared.changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return shared.finished; })) {
    if (host.scriptError()) break;
  }
  if (auto error = host.scriptError()) {
    std::fprintf(stderr, "script error: %s\n", error->c_str());
    __builtin_trap();
  }
  return 0;
}

/*
 * Defines the native modules the host tests call. RCTTestEcho echoes, rejects, settles twice,
 * keeps or drops its completions, and throws. RCTTestOrdered records start and end events and can
 * wait at a gate, and TestOther's ping fulfils a waiting std::promise. Static members guarded by
 * mutexes let tests watch and steer calls made on the bridge's threads; the tests reset this state
 * before use.
 */
#include "tests/platform/host/TestModules.h"

#include <stdexcept>

// RCTTestEcho ---------------------------------------------------------------

std::atomic<int> RCTTestEcho::echoCountCalls{0};
// keptMutex guards keptResolve and keptReject, and keptChanged is signalled when keep stores them.
std::mutex RCTTestEcho::keptMutex;
std::optional<RCTPromiseResolveBlock> RCTTestEcho::keptResolve;
std::optional<RCTPromiseRejectBlock> RCTTestEcho::keptReject;
std::condition_variable RCTTestEcho::keptChanged;

// Returns with keptMutex still held, so the caller reads the completions before anything else
// changes them and decides when to release the lock.
std::unique_lock<std::mutex> RCTTestEcho::waitForKept() {
  std::unique_lock lock(keptMutex);
  keptChanged.wait(lock, [] { return keptResolve.has_value(); });
  return lock;
}

// An empty override gives the script name TestEcho, the class name without its prefix.
RCT_EXPORT_MODULE(RCTTestEcho, "")

RCT_EXPORT_METHOD(RCTTestEcho, count, "echoCount",
                  "count:(NSUInteger)count resolver:(RCTPromiseResolveBlock)resolve "
                  "rejecter:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::count(NSUInteger count, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  // The counter rises only when a call reaches the body, so a call refused at the argument check
  // adds nothing.
  ++echoCountCalls;
  resolve(Value(count));
}

// With an empty script name, the first keyword, echoText, becomes the method's name.
RCT_EXPORT_METHOD(RCTTestEcho, echoText, "",
                  "echoText:(NSString *)text resolve:(RCTPromiseResolveBlock)resolve "
                  "reject:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::echoText(std::optional<std::string> text, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  // A null or undefined text arrives as no value and is resolved as null.
  resolve(text ? Value(*text) : Value(nullptr));
}

RCT_EXPORT_METHOD(RCTTestEcho, echoOptions, "",
                  "echoOptions:(NSDictionary *)options resolve:(RCTPromiseResolveBlock)resolve "
                  "reject:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::echoOptions(const std::optional<Value>& options, RCTPromiseResolveBlock resolve,
                              RCTPromiseRejectBlock) {
  resolve(options.value_or(Value(nullptr)));
}

RCT_EXPORT_METHOD(RCTTestEcho, callBack, "",
                  "callBack:(NSUInteger)count callback:(RCTResponseSenderBlock)callback")
void RCTTestEcho::callBack(NSUInteger count, RCTResponseSenderBlock callback) {
  Value arguments = Value::array({count, "text", Value{{"nested", Value::array({1, 2})}}});
  callback(arguments);
  // The test expects the script to see "text" unchanged, so the callback must take its arguments
  // at the call.
  arguments[0] = "changed after the call";  // must not reach the script
}

RCT_EXPORT_METHOD(RCTTestEcho, failWith, "",
                  "failWith:(NSString *)message resolve:(RCTPromiseResolveBlock)resolve "
                  "reject:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::failWith(std::optional<std::string> message, RCTPromiseResolveBlock,
                           RCTPromiseRejectBlock reject) {
  reject("E_TEST", message.value_or(""));
}

RCT_EXPORT_METHOD(RCTTestEcho, settleTwice, "settleTwice",
                  "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::settleTwice(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject) {
  // The test expects only the first completion, "first", to reach the script.
  resolve(Value("first"));
  resolve(Value("second"));
  reject("E_LATE", "too late");
}

RCT_EXPORT_METHOD(RCTTestEcho, keep, "keep",
                  "resolverKeep:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::keep(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject) {
  // The completions are stored under the lock, then the notify wakes waitForKept.
  std::lock_guard lock(keptMutex);
  keptResolve = resolve;
  keptReject = reject;
  keptChanged.notify_all();
}

RCT_EXPORT_METHOD(RCTTestEcho, ignore, "ignore",
                  "resolverIgnore:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void RCTTestEcho::ignore(RCTPromiseResolveBlock, RCTPromiseRejectBlock) {}

// The exception leaves the body; the test expects the process to exit with code 70.
RCT_EXPORT_METHOD(RCTTestEcho, throwing, "", "throwing:(NSString *)message")
void RCTTestEcho::throwing(std::optional<std::string> message) { throw std::runtime_error(message.value_or("")); }

// RCTTestOrdered ------------------------------------------------------------

std::atomic<int> RCTTestOrdered::instances{0};
std::mutex RCTTestOrdered::mutex;
std::condition_variable RCTTestOrdered::changed;
std::vector<std::string> RCTTestOrdered::events;
// The gate starts open, so hold calls pass straight through unless a test closes it.
bool RCTTestOrdered::gateOpen = true;
bool RCTTestOrdered::overlapped = false;

// Clears the shared state between tests, under the same lock that hold takes.
void RCTTestOrdered::reset() {
  std::lock_guard lock(mutex);
  instances = 0;
  events.clear();
  gateOpen = true;
  overlapped = false;
}

void RCTTestOrdered::waitForEvent(const std::string& event) {
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
}

RCT_EXPORT_MODULE(RCTTestOrdered, "Ordered")

RCT_EXPORT_METHOD(RCTTestOrdered, hold, "", "hold:(NSUInteger)id")
void RCTTestOrdered::hold(NSUInteger id) {
  std::unique_lock lock(mutex);
  // running_ stays set for the whole body, so finding it already set means two calls overlapped.
  if (running_) overlapped = true;
  running_ = true;
  events.push_back("start " + std::to_string(id));
  changed.notify_all();
  // The first call waits for the test to open the gate, so that a second
  // call has every chance to overlap it if the queue let it.
  if (id == 1) changed.wait(lock, [] { return gateOpen; });
  events.push_back("end " + std::to_string(id));
  running_ = false;
  changed.notify_all();
}

// TestOther -----------------------------------------------------------------

std::mutex TestOther::mutex;
std::optional<std::promise<void>> TestOther::pinged;

RCT_EXPORT_MODULE(TestOther, "Other")

RCT_EXPORT_METHOD(TestOther, ping, "ping",
                  "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject")
void TestOther::ping(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock) {
  {
    std::lock_guard lock(mutex);
    // The slot is fulfilled once and then cleared, so a second ping finds nothing to set;
    // std::promise would throw if set twice.
    if (pinged) pinged->set_value();
    pinged.reset();
  }
  resolve(Value("pong"));
}

/*
 * Checks how script calls into native modules behave through a real bridge: argument checks by
 * declared kind, missing names, the names the script sees, callbacks, promise completions that
 * settle once, call order within one module, and the exit on an escaping exception. Most tests run
 * a bundle and compare the lines console.log wrote. Some also hold or release calls part-way
 * through the test modules' shared static state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/platform/host/HostTestSupport.h"
#include "tests/platform/host/TestModules.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using ModuleCallTest = HostTest;

// Each case is one script expression; the bundle logs "<index>: " followed by
// what the call returned, what its promise settled with, or what it threw.
struct CallCase {
  const char* call;
  const char* expected;
};

// Each case becomes one line of script wrapped in try, so a throw at the call logs the error and
// the next case still runs. A promise logs only when it settles; for example, case 0 logs "0:
// resolved 5".
std::string bundleFor(const std::vector<CallCase>& cases) {
  std::string source;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string tag = std::to_string(i) + ": ";
    source += "try { const r = " + std::string(cases[i].call) +
              "; if (r instanceof Promise) r.then(v => console.log('" + tag +
              "resolved ' + JSON.stringify(v)), e => console.log('" + tag +
              "rejected ' + e + ' code ' + e.code)); else console.log('" + tag +
              "returned ' + r); } catch (e) { console.log('" + tag + "' + e); }\n";
  }
  return source;
}

TEST_F(ModuleCallTest, ArgumentsAreConvertedByDeclaredKindOrRefusedAtTheCall) {
  // 2 ** 53 is exact in a double and is accepted. 2 ** 64 is above the range and appears in the
  // message as the script prints it, 18446744073709552000.
  const std::vector<CallCase> cases = {
      {"NativeModules.TestEcho.echoCount(5)", "resolved 5"},
      {"NativeModules.TestEcho.echoCount(0)", "resolved 0"},
      {"NativeModules.TestEcho.echoCount(2 ** 53)", "resolved 9007199254740992"},
      {"NativeModules.TestEcho.echoCount(-1)",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is the number -1"},
      {"NativeModules.TestEcho.echoCount(1.5)",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is the number 1.5"},
      {"NativeModules.TestEcho.echoCount(NaN)",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is the number NaN"},
      {"NativeModules.TestEcho.echoCount(Infinity)",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is the number Infinity"},
      {"NativeModules.TestEcho.echoCount(2 ** 64)",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is the number "
       "18446744073709552000"},
      {"NativeModules.TestEcho.echoCount('3')",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is a string"},
      {"NativeModules.TestEcho.echoCount(null)",
       "TypeError: TestEcho.echoCount: argument 1 (count) must be a whole number from 0 to 2^64-1, but is null"},
      {"NativeModules.TestEcho.echoCount()", "TypeError: TestEcho.echoCount expects 1 argument(s) (count) but got 0"},
      {"NativeModules.TestEcho.echoCount(1, 2)", "TypeError: TestEcho.echoCount expects 1 argument(s) (count) but got 2"},
      {"NativeModules.TestEcho.echoText('h\\u00e9llo')", "resolved \"h\u00e9llo\""},
      {"NativeModules.TestEcho.echoText(null)", "resolved null"},
      {"NativeModules.TestEcho.echoText(undefined)", "resolved null"},
      {"NativeModules.TestEcho.echoText(5)",
       "TypeError: TestEcho.echoText: argument 1 (text) must be a string, but is the number 5"},
      {"NativeModules.TestEcho.echoOptions({b: 1, a: [true, 'x']})", "resolved {\"b\":1,\"a\":[true,\"x\"]}"},
      {"NativeModules.TestEcho.echoOptions(null)", "resolved null"},
      {"NativeModules.TestEcho.echoOptions([1])",
       "TypeError: TestEcho.echoOptions: argument 1 (options) must be an object, but is an array"},
      {"NativeModules.TestEcho.echoOptions('x')",
       "TypeError: TestEcho.echoOptions: argument 1 (options) must be an object, but is a string"},
      {"NativeModules.TestEcho.callBack(1, 'not a function')",
       "TypeError: TestEcho.callBack: argument 2 (callback) must be a function, but is a string"},
      {"NativeModules.TestEcho.failWith('why')", "rejected Error: why code E_TEST"},
      {"NativeModules.TestEcho.settleTwice()", "resolved \"first\""},
      {"NativeModules.TestEcho.throwing === undefined", "returned false"},
  };
  // The counter is static and shared by every test in the process. Only the three accepted
  // echoCount calls, 5, 0 and 2 ** 53, should reach the body.
  RCTTestEcho::echoCountCalls = 0;
  auto bridge = run(bundleFor(cases));
  EXPECT_EQ(bridge->scriptError(), std::nullopt);
  auto lines = consoleLines();
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string expected = std::to_string(i) + ": " + cases[i].expected;
    // Each expected line is counted exactly once rather than compared in order, because promise
    // lines arrive after the lines logged synchronously.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected;
  }
  // Refused calls queue nothing.
  EXPECT_EQ(RCTTestEcho::echoCountCalls, 3);
}

TEST_F(ModuleCallTest, MissingModulesAndMethodsFailAtTheCallNamingThem) {
  // The expected texts go unused here; the test checks only that each line is a TypeError naming
  // the missing path.
  run(bundleFor({{"NativeModules.TestEcho.nope()", ""}, {"NativeModules.Missing.call()", ""}}));
  auto lines = consoleLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("TypeError"));
  EXPECT_THAT(lines[0], HasSubstr("NativeModules.TestEcho.nope"));
  EXPECT_THAT(lines[1], HasSubstr("TypeError"));
  EXPECT_THAT(lines[1], HasSubstr("NativeModules.Missing"));
}

TEST_F(ModuleCallTest, ScriptSeesModulesAndMethodsByTheirScriptNames) {
  // The application's own modules are filtered out, leaving the test modules. Methods are listed
  // in export order under their script names: echoCount for the method count, and keep rather than
  // the first keyword resolverKeep.
  run(R"(console.log(Object.keys(NativeModules).filter(n => n !== 'OpenCvModule' && n !== 'ImageToBase64'
                                                          && n !== 'ScriptTestHarness').sort().join());
         console.log(Object.keys(NativeModules.TestEcho).join());)");
  EXPECT_THAT(consoleLines(),
              ElementsAre("Ordered,Other,TestEcho",
                          "echoCount,echoText,echoOptions,callBack,failWith,settleTwice,keep,ignore,throwing"));
}

TEST_F(ModuleCallTest, ResultCallbackGetsTheArrayElementsAsItsArgumentsOnce) {
  // The native side passes one array of three values; the callback receives them spread as three
  // arguments, once, and the change made after the call does not appear.
  run(R"(NativeModules.TestEcho.callBack(7, (...args) => console.log(args.length, JSON.stringify(args)));)");
  EXPECT_THAT(consoleLines(), ElementsAre("3 [7,\"text\",{\"nested\":[1,2]}]"));
}

TEST_F(ModuleCallTest, KeptCompletionSettlesOnceFromAnotherThreadAndHoldsOffIdle) {
  // start rather than run, since waiting for idle here would block on the promise that native code
  // is holding open.
  auto bridge = start(R"(NativeModules.TestEcho.keep().then(v => console.log('kept ' + JSON.stringify(v)),
                                                             e => console.log('rejected ' + e));)");
  // The bundle's promise is outstanding until native code settles it.
  RCTTestEcho::waitForKept().unlock();
  // waitForKept returned, so keep has stored its completions; the unsettled promise keeps the
  // bridge busy.
  EXPECT_FALSE(bridge->isIdle());
  // The first resolve settles the promise, and the later reject and resolve are ignored. The value
  // is taken at the call, so the script sees n as 1.
  std::thread other([] {
    std::lock_guard guard(RCTTestEcho::keptMutex);
    Value result = {{"n", 1}};
    (*RCTTestEcho::keptResolve)(result);
    result["n"] = 2;  // taken at the call: the script sees 1
    (*RCTTestEcho::keptReject)("E_LATE", "too late");
    (*RCTTestEcho::keptResolve)(Value(3));
  });
  other.join();
  {
    std::lock_guard guard(RCTTestEcho::keptMutex);
    // Clearing the slots means a later waitForKept cannot return at once on this bridge's
    // completions.
    RCTTestEcho::keptResolve.reset();
    RCTTestEcho::keptReject.reset();
  }
  EXPECT_EQ(bridge->waitUntilIdle(), std::nullopt);
  EXPECT_THAT(consoleLines(), ElementsAre("kept {\"n\":1}"));
}

TEST_F(ModuleCallTest, DroppedCompletionLeavesThePromisePendingAndTheBridgeIdle) {
  // ignore drops both completions without calling them; the promise never settles, yet the bridge
  // reaches idle, so run returns.
  auto bridge = run("NativeModules.TestEcho.ignore().then(() => console.log('settled'));"
                    "console.log('called');");
  EXPECT_TRUE(bridge->isIdle());
  EXPECT_THAT(consoleLines(), ElementsAre("called"));
}

TEST_F(ModuleCallTest, CompletionCalledAfterItsBridgeIsGoneDoesNothing) {
  auto bridge = start("NativeModules.TestEcho.keep();");
  auto kept = RCTTestEcho::waitForKept();
  // The bridge is destroyed first, and its kept resolve is called afterwards; the test requires
  // this to do nothing. kept holds keptMutex until the end of the test.
  bridge.reset();
  (*RCTTestEcho::keptResolve)(Value(1));
  // The slots are reset while kept still holds the lock.
  RCTTestEcho::keptResolve.reset();
  RCTTestEcho::keptReject.reset();
}

TEST_F(ModuleCallTest, InstanceIsMadeOnTheFirstCallOnly) {
  RCTTestOrdered::reset();
  // The test expects reading a method's type to make no instance, and the two calls on the second
  // bridge to make exactly one.
  auto idle = run("console.log(typeof NativeModules.Ordered.hold);");
  EXPECT_EQ(RCTTestOrdered::instances, 0);
  // Neither call waits, because reset left the gate open and only id 1 ever waits at it.
  auto calling = run("NativeModules.Ordered.hold(2); NativeModules.Ordered.hold(3);");
  EXPECT_EQ(RCTTestOrdered::instances, 1);
}

TEST_F(ModuleCallTest, OneModuleRunsItsCallsInOrderWithoutHoldingBackAnother) {
  RCTTestOrdered::reset();
  {
    std::lock_guard lock(RCTTestOrdered::mutex);
    // With the gate closed, hold(1) stays inside the module until the test opens it.
    RCTTestOrdered::gateOpen = false;
  }
  std::future<void> pinged;
  {
    std::lock_guard lock(TestOther::mutex);
    // ping fulfils this promise when its body runs, making the future ready.
    TestOther::pinged.emplace();
    pinged = TestOther::pinged->get_future();
  }
  auto bridge = start("NativeModules.Ordered.hold(1); NativeModules.Ordered.hold(2);"
                      "NativeModules.Other.ping().then(v => console.log(v));");
  // The test waits until hold(1) is running, so the readiness of ping below shows Other ran while
  // Ordered was held.
  RCTTestOrdered::waitForEvent("start 1");
  // Ordered's first call is still held at its gate; Other answers regardless.
  EXPECT_EQ(pinged.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  {
    std::lock_guard lock(RCTTestOrdered::mutex);
    RCTTestOrdered::gateOpen = true;
  }
  // hold(1) re-checks gateOpen under the mutex after waking.
  RCTTestOrdered::changed.notify_all();
  EXPECT_EQ(bridge->waitUntilIdle(), std::nullopt);
  std::lock_guard lock(RCTTestOrdered::mutex);
  // Strict start and end pairs, with overlapped still false, show that hold(2) began only after
  // hold(1) ended.
  EXPECT_THAT(RCTTestOrdered::events, ElementsAre("start 1", "end 1", "start 2", "end 2"));
  EXPECT_FALSE(RCTTestOrdered::overlapped);
  EXPECT_THAT(consoleLines(), ElementsAre("pong"));
}

TEST_F(ModuleCallTest, ExceptionEscapingABodyEndsTheProcess) {
  // The threadsafe style runs the death test in a freshly started copy of the test binary, which
  // suits a process that has bridge threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must exit with code 70 and write the fatal line to stderr; setenv runs inside the
  // child only.
  EXPECT_EXIT(
      {
        setenv("QV_LOG_ECHO", "1", 1);  // the fixture's capture would keep the line from stderr
        auto bridge = start("NativeModules.TestEcho.throwing('boom');");
        bridge->waitUntilIdle();
      },
      ::testing::ExitedWithCode(70), "\\[host\\] Fatal: exception in TestEcho.throwing: boom");
}

}  // namespace

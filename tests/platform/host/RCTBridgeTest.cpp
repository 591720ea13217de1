/*
 * Tests the bridge and the root view end to end through the host fixture. The tests cover the
 * questions put to the delegate, console output per level, how script errors and unloadable
 * bundles are reported and remembered, timer order, component mounting, the globals a script sees,
 * and destroying a busy bridge. Each test starts or runs a bundle and checks the returned error,
 * the accessors or the captured log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/host/RCTRootView.h"
#include "tests/platform/host/HostTestSupport.h"

namespace {

using ::testing::ElementsAre;

using BridgeTest = HostTest;

TEST_F(BridgeTest, AsksTheDelegateWhileBeingMadeAndKeepsLaunchOptionsUnchanged) {
  // The options are compared whole after the run, so the bridge must hand back an equal value.
  Value options = {{"url", "quorvane://x"}, {"count", 3}, {"nested", {{"flag", true}}}};
  auto bridge = start("console.log('ran')", options);
  // Both questions have been asked exactly once by the time start returns, before any wait.
  EXPECT_EQ(delegate_.sourceQuestions, 1);
  EXPECT_EQ(delegate_.factoryQuestions, 1);
  EXPECT_EQ(bridge->delegate(), &delegate_);
  EXPECT_EQ(bridge->executorFactory(), delegate_.factory);
  ASSERT_TRUE(bridge->launchOptions());
  EXPECT_EQ(*bridge->launchOptions(), options);
  EXPECT_EQ(bridge->bundleURL(), delegate_.bundleURL);
  EXPECT_EQ(bridge->waitUntilIdle(), std::nullopt);
  EXPECT_THAT(consoleLines(), ElementsAre("ran"));

  // A second bridge made without options reports none.
  auto withoutOptions = start("");
  EXPECT_FALSE(withoutOptions->launchOptions());
}

TEST_F(BridgeTest, ConsoleWritesOneLinePerCallAtEachLevel) {
  run(R"(console.log('a', 1, {k: [true, null]}, undefined);
         console.info('i'); console.warn('w'); console.error(new TypeError('e'));)");
  // Arguments are joined by spaces, with objects written as JSON and undefined as its word.
  EXPECT_TRUE(logged("[script log] a 1 {\"k\":[true,null]} undefined"));
  EXPECT_TRUE(logged("[script info] i"));
  EXPECT_TRUE(logged("[script warn] w"));
  EXPECT_TRUE(logged("[script error] TypeError: e"));
}

TEST_F(BridgeTest, ScriptErrorIsLoggedWithItsStackAndRemembered) {
  auto bridge = run("function explode() { throw new Error('bad thing'); }\nexplode();\n");
  EXPECT_EQ(bridge->scriptError(), "Error: bad thing");
  EXPECT_TRUE(logged("[host] Script error: Error: bad thing"));
  EXPECT_TRUE(loggedContaining("[host] Script stack: explode@"));
  EXPECT_TRUE(loggedContaining("main.jsbundle:1"));
}

TEST_F(BridgeTest, FirstScriptErrorIsKeptAndErrorsInTimersCount) {
  // Only the first error is kept and returned, but the error from the later timer is still logged.
  auto bridge = run("setTimeout(() => { throw new RangeError('later'); }, 0);\n"
                    "setTimeout(() => { throw new Error('even later'); }, 1);\n");
  EXPECT_EQ(bridge->scriptError(), "RangeError: later");
  EXPECT_TRUE(logged("[host] Script error: Error: even later"));
}

TEST_F(BridgeTest, BundleThatCannotBeLoadedIsReported) {
  struct Case {
    std::optional<NSURL> url;
    std::string expected;
  };
  // A bundle can fail to load in three ways: no URL, a missing file, or a non-file URL. Each
  // failure is returned by waitUntilIdle and also logged as a script error.
  const Case cases[] = {
      {std::nullopt, "No script bundle: the bridge's delegate gave no bundle URL"},
      {NSURL::fileURLWithPath((folder_ / "missing.jsbundle").string()),
       "Could not read the script bundle " + (folder_ / "missing.jsbundle").string() +
           ": No such file or directory"},
      {NSURL::URLWithString("http://localhost:8081/index.bundle"),
       "The script bundle URL is not a file URL: http://localhost:8081/index.bundle"},
  };
  for (const Case& c : cases) {
    delegate_.bundleURL = c.url;
    auto bridge = RCTBridge::initWithDelegate(&delegate_, std::nullopt);
    EXPECT_EQ(bridge->waitUntilIdle(), c.expected);
    EXPECT_TRUE(logged("[host] Script error: " + c.expected));
  }
  // A bridge with no delegate reports the same error as a delegate that gave no URL.
  auto withoutDelegate = RCTBridge::initWithDelegate(nullptr, std::nullopt);
  EXPECT_EQ(withoutDelegate->waitUntilIdle(), cases[0].expected);
}

TEST_F(BridgeTest, TimersRunInDueOrderAndCanBeCleared) {
  // Every due time is fixed when its timer is set, so the order below holds
  // however late a loaded machine runs the loop.
  run(R"(
    setTimeout(() => console.log('late'), 30);
    setTimeout(() => console.log('middle'), 15);
    setTimeout((a, b) => console.log('args', a, b), 0, 'x', 2);
    const cleared = setTimeout(() => console.log('never'), 0);
    clearTimeout(cleared);
    Promise.resolve().then(() => console.log('microtask'));
    console.log('sync');
  )");
  // Synchronous code runs first, then the microtask, then timers by due time: 0 ms with its extra
  // arguments, then 15, then 30. The cleared timer never runs.
  EXPECT_THAT(consoleLines(), ElementsAre("sync", "microtask", "args x 2", "middle", "late"));
}

TEST_F(BridgeTest, IntervalRepeatsUntilCleared) {
  run(R"(
    let ticks = 0;
    const interval = setInterval(() => { ticks++; console.log('tick ' + ticks);
                                         if (ticks === 3) clearInterval(interval); }, 1);
  )");
  // The interval stops at three ticks because it clears itself inside the third one.
  EXPECT_THAT(consoleLines(), ElementsAre("tick 1", "tick 2", "tick 3"));
}

TEST_F(BridgeTest, RootViewMountsTheRegisteredComponentWithItsProperties) {
  auto bridge = start(R"(
    function App(props) { console.log('mounted ' + JSON.stringify(props)); return 'view'; }
    AppRegistry.registerComponent('Quorvane', () => App);
  )");
  // Two views mount over one bridge; the one made without properties gets an empty object.
  auto view = RCTRootView::initWithBridge(bridge, "Quorvane", Value{{"initial", 1}});
  auto bare = RCTRootView::initWithBridge(bridge, "Quorvane", std::nullopt);
  EXPECT_EQ(bridge->waitUntilIdle(), std::nullopt);
  EXPECT_THAT(consoleLines(), ElementsAre("mounted {\"initial\":1}", "mounted {}"));
  EXPECT_EQ(view->contentState(), RCTRootView::ContentState::Mounted);
  EXPECT_EQ(view->bridge(), bridge);
  EXPECT_EQ(view->moduleName(), "Quorvane");
  EXPECT_FALSE(bare->appProperties());

  // The view has no background colour until one is set.
  EXPECT_FALSE(view->backgroundColor());
  view->setBackgroundColor(RCTColor{1, 1, 1, 1});
  EXPECT_EQ(view->backgroundColor(), (RCTColor{1, 1, 1, 1}));
}

TEST_F(BridgeTest, RootViewReportsAComponentThatIsNotRegistered) {
  auto bridge = start("AppRegistry.registerComponent('Other', () => () => null);");
  // A component registered under another name does not satisfy Quorvane, so the failure comes back
  // from waitUntilIdle and the view is marked Failed.
  auto view = RCTRootView::initWithBridge(bridge, "Quorvane", std::nullopt);
  auto error = bridge->waitUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("Root component \"Quorvane\" has not been registered"), std::string::npos) << *error;
  EXPECT_EQ(view->contentState(), RCTRootView::ContentState::Failed);
}

TEST_F(BridgeTest, RootViewOverABundleThatFailedDoesNotMount) {
  auto bridge = start("throw new Error('broken bundle');");
  // The bundle threw before mounting; its error is what waitUntilIdle returns, and the view fails.
  auto view = RCTRootView::initWithBridge(bridge, "Quorvane", std::nullopt);
  EXPECT_EQ(bridge->waitUntilIdle(), "Error: broken bundle");
  EXPECT_EQ(view->contentState(), RCTRootView::ContentState::Failed);
}

TEST_F(BridgeTest, ScriptSeesOnlyTheHostsGlobals) {
  // natives and require must be undefined in the script.
  run(R"(console.log(typeof NativeModules, typeof AppRegistry.registerComponent, typeof setTimeout,
                     typeof clearInterval, typeof Promise, typeof natives, typeof require);)");
  EXPECT_THAT(consoleLines(), ElementsAre("object function function function function undefined undefined"));
}

TEST_F(BridgeTest, DestroyingABusyBridgeStopsItsTimers) {
  auto bridge = start("setInterval(() => {}, 1); setTimeout(() => console.log('never'), 100000);");
  // A live interval keeps the bridge from being idle.
  EXPECT_FALSE(bridge->isIdle());
  bridge.reset();  // must return: the script thread stops and drops its timers
  // Neither timer got to log anything before the bridge was dropped.
  EXPECT_TRUE(consoleLines().empty());
}

}  // namespace

// AppDelegate in-process: what launch builds, what the bridge receives, and
// which colour the root view gets on which system.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/host/RCTBridge.h"
#include "platform/host/RCTRootView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegateRegistry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The bundle only registers the component "Quorvane" with an empty function, so a launch that runs
// it mounts the root view without logging or failing; each test that needs a script writes it as
// main.jsbundle before launching.
constexpr const char* kQuietBundle =
    "AppRegistry.registerComponent('Quorvane', () => function Quorvane() {});\n";

// Each test gets a fresh scratch folder as the main bundle; bundleSetting_ is declared after
// mainBundle_, so it is built after the folder exists and undone before the folder is removed.
class AppDelegateTest : public testing::Test {
 protected:
  // Launches a new delegate; the delegate keeps the window and the script side.
  std::shared_ptr<AppDelegate> launch(const std::optional<Value>& launchOptions = std::nullopt) {
    auto delegate = std::make_shared<AppDelegate>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void; a failed launch is still reported and the delegate is still returned.
    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(UIApplication::sharedApplication(), launchOptions));
    return delegate;
  }

  static std::shared_ptr<RCTRootView> rootViewOf(const AppDelegate& delegate) {
    // Walks window, root view controller, its view, then the root view, dereferencing each step
    // unchecked, so it needs a launch that built the whole chain.
    return delegate.window()->rootViewController()->view()->rootView();
  }

  ScratchFolder mainBundle_{"qv-app-test"};
  ScopedMainBundleResourcePath bundleSetting_{mainBundle_.path()};
};

TEST_F(AppDelegateTest, LaunchShowsTheRootComponentInTheKeyWindow) {
  mainBundle_.write("main.jsbundle", kQuietBundle);
  auto delegate = launch();

  const std::shared_ptr<UIWindow> window = delegate->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->isHidden());
  // The window must cover exactly the main screen's bounds.
  EXPECT_EQ(window->frame(), UIScreen::mainScreen().bounds());
  EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), window);

  const std::shared_ptr<RCTRootView> rootView = rootViewOf(*delegate);
  ASSERT_NE(rootView, nullptr);
  EXPECT_EQ(rootView->moduleName(), "Quorvane");
  EXPECT_FALSE(rootView->appProperties().has_value());

  const std::shared_ptr<RCTBridge>& bridge = rootView->bridge();
  // The bridge's delegate must be this app delegate, compared through the RCTBridgeDelegate base
  // pointer the bridge stores.
  EXPECT_EQ(bridge->delegate(), static_cast<RCTBridgeDelegate*>(delegate.get()));
  // The bundle URL must resolve to main.jsbundle inside the folder that bundleSetting_ made the
  // main bundle.
  EXPECT_EQ(bridge->bundleURL(), NSBundle::mainBundle().URLForResource("main", "jsbundle"));
  ASSERT_NE(bridge->executorFactory(), nullptr);
  EXPECT_EQ(bridge->executorFactory()->name(), kUIResponderExecutorFactoryName);

  // waitUntilIdle answers nullopt when the script ran without error; the no-bundle test shows it
  // returning the message instead.
  EXPECT_EQ(bridge->waitUntilIdle(), std::nullopt);
  EXPECT_EQ(rootView->contentState(), RCTRootView::ContentState::Mounted);
}

TEST_F(AppDelegateTest, LaunchOptionsReachTheBridgeUnchanged) {
  mainBundle_.write("main.jsbundle", kQuietBundle);
  // Three cases: no options, an object with a string, a number and an array holding true and null,
  // and an empty object; equality for each means nullopt is not turned into an empty object nor
  // the reverse.
  const std::optional<Value> cases[] = {
      std::nullopt,
      Value{{"url", "quorvane://open?id=1"}, {"count", 3}, {"flags", Value::array({true, nullptr})}},
      Value::object(),
  };
  for (const std::optional<Value>& launchOptions : cases) {
    auto delegate = launch(launchOptions);
    EXPECT_EQ(rootViewOf(*delegate)->bridge()->launchOptions(), launchOptions);
  }
}

TEST_F(AppDelegateTest, BackgroundColourFollowsTheSystemVersion) {
  mainBundle_.write("main.jsbundle", kQuietBundle);
  struct Case {
    OperatingSystemVersion system;
    UIColor expected;
  };
  // The boundary lies at major version 13: 12.9.9 still gets white, 13.0.0 already gets the system
  // background colour.
  const Case cases[] = {
      {{11, 0, 0}, UIColor::whiteColor()},
      {{12, 9, 9}, UIColor::whiteColor()},
      {{13, 0, 0}, UIColor::systemBackgroundColor()},
      {{17, 0, 0}, UIColor::systemBackgroundColor()},
  };
  for (const Case& c : cases) {
    // Set before launch so the delegate reads this version; the scope ends with the iteration,
    // before the next case.
    ScopedSystemVersion system(c.system);
    auto delegate = launch();

    SCOPED_TRACE(c.system.text());
    EXPECT_EQ(delegate->window()->rootViewController()->view()->backgroundColor(), c.expected);
    // The root view gets the same colour as the controller's view, as RCTColor components wrapped
    // in an optional.
    EXPECT_EQ(rootViewOf(*delegate)->backgroundColor(), std::optional<RCTColor>(c.expected.components()));
  }
}

TEST_F(AppDelegateTest, WithoutABundleLaunchStillSucceedsAndTheHostReportsIt) {
  // No main.jsbundle is written, so the main bundle folder is empty; launch() still expects
  // success.
  auto delegate = launch();

  const std::shared_ptr<RCTBridge>& bridge = rootViewOf(*delegate)->bridge();
  EXPECT_FALSE(bridge->bundleURL().has_value());
  EXPECT_TRUE(delegate->window()->isKeyWindow());
  // The missing bundle surfaces only once the bridge goes idle, as an error message naming it.
  const std::optional<std::string> error = bridge->waitUntilIdle();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("No script bundle"), std::string::npos) << *error;
}

TEST_F(AppDelegateTest, TheWindowKeepsTheScriptSideAlive) {
  mainBundle_.write("main.jsbundle", kQuietBundle);
  auto delegate = launch();
  std::weak_ptr<RCTBridge> bridge = rootViewOf(*delegate)->bridge();
  // Waits for the script to finish first, so the expiry below is not racing a running script.
  bridge.lock()->waitUntilIdle();

  EXPECT_FALSE(bridge.expired());
  // Dropping the test's only delegate reference must expire the bridge, so nothing but the
  // delegate's window keeps it alive, and the application must be left with no key window.
  delegate.reset();
  EXPECT_TRUE(bridge.expired());
  EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), nullptr);
}

TEST_F(AppDelegateTest, IsRegisteredUnderItsClassName) {
  EXPECT_EQ(NSStringFromClass<AppDelegate>(), "AppDelegate");
  // The registry creates a delegate from the class-name string alone; the cast checks it made an
  // AppDelegate.
  auto made = UIMakeApplicationDelegate("AppDelegate");
  EXPECT_NE(dynamic_cast<AppDelegate*>(made.get()), nullptr);
}

}  // namespace

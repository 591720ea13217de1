// The application classes with behaviour: windows and the key window, view
// controllers and their views, colours handed to the host's root view, the
// delegate class registry and the responder's executor factory.
#include <gtest/gtest.h>

#include "platform/host/RCTBridge.h"
#include "platform/host/RCTRootView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegateRegistry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A new window starts hidden and not key; each makeKeyAndVisible call hands key status to its
// window, while a window that loses it stays shown.
TEST(UIWindowTest, MakeKeyAndVisibleMovesTheKeyToTheLatestWindow) {
  auto first = UIWindow::initWithFrame(UIScreen::mainScreen().bounds());
  auto second = UIWindow::initWithFrame(CGRectMake(0, 0, 10, 10));
  EXPECT_TRUE(first->isHidden());
  EXPECT_FALSE(first->isKeyWindow());

  first->makeKeyAndVisible();
  EXPECT_TRUE(first->isKeyWindow());
  EXPECT_FALSE(first->isHidden());

  second->makeKeyAndVisible();
  EXPECT_TRUE(second->isKeyWindow());
  EXPECT_FALSE(first->isKeyWindow());
  EXPECT_FALSE(first->isHidden());
  // The shared application's keyWindow follows the last window made key, here second.
  EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), second);
}

// The application holds the key window only weakly: once the test drops the last shared pointer,
// the window is destroyed and keyWindow turns null.
TEST(UIWindowTest, TheApplicationDoesNotOwnTheKeyWindow) {
  auto window = UIWindow::initWithFrame(UIScreen::mainScreen().bounds());
  window->makeKeyAndVisible();
  std::weak_ptr<UIWindow> watched = window;
  window.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), nullptr);
}

TEST(UIViewControllerTest, APlainControllerLoadsAViewOverTheScreenWhenAsked) {
  auto controller = UIViewController::create();
  // The controller makes its view lazily, on the first view() call.
  EXPECT_FALSE(controller->isViewLoaded());
  auto view = controller->view();
  ASSERT_NE(view, nullptr);
  // The view it makes covers the main screen's bounds and has no host root view.
  EXPECT_EQ(view->frame(), UIScreen::mainScreen().bounds());
  EXPECT_EQ(view->rootView(), nullptr);
  // Later calls return the same view rather than making another one.
  EXPECT_EQ(controller->view(), view);

  auto other = UIView::initWithFrame(CGRectMake(1, 2, 3, 4));
  // setView replaces the loaded view, here with one of a different frame.
  controller->setView(other);
  EXPECT_EQ(controller->view(), other);
}

// Setting a view's background colour forwards it to the RCTRootView it wraps as RGBA components;
// clearing it with nullopt clears the root view's colour too.
TEST(UIViewTest, AViewHandsItsBackgroundColourToTheHostRootView) {
  auto bridge = RCTBridge::initWithDelegate(nullptr, std::nullopt);
  auto rootView = RCTRootView::initWithBridge(bridge, "Quorvane", std::nullopt);
  auto view = UIView::viewWithRootView(rootView);
  EXPECT_FALSE(rootView->backgroundColor().has_value());

  view->setBackgroundColor(UIColor::whiteColor());
  EXPECT_EQ(view->backgroundColor(), UIColor::whiteColor());
  // White arrives as the components {1, 1, 1, 1}.
  EXPECT_EQ(rootView->backgroundColor(), (RCTColor{1, 1, 1, 1}));

  view->setBackgroundColor(std::nullopt);
  EXPECT_FALSE(rootView->backgroundColor().has_value());
  // Waits for the bridge to go idle before the bridge and the views are destroyed.
  bridge->waitUntilIdle();
}

TEST(UIColorTest, TheSystemBackgroundIsNotTheSameColourAsWhite) {
  // Same components in the light appearance, but distinct colours.
  EXPECT_EQ(UIColor::systemBackgroundColor().components(), UIColor::whiteColor().components());
  EXPECT_NE(UIColor::systemBackgroundColor(), UIColor::whiteColor());
  // Equality holds for the same named colour asked for twice.
  EXPECT_EQ(UIColor::systemBackgroundColor(), UIColor::systemBackgroundColor());
}

// kClassName is the name UIApplicationDelegateRegistration registers this class under; the test
// below looks it up by the same string.
struct CountingDelegate : UIApplicationDelegate {
  static constexpr std::string_view kClassName = "UIWindowTestCountingDelegate";
  bool applicationDidFinishLaunchingWithOptions(UIApplication&, const std::optional<Value>&) override { return true; }
};

struct OtherDelegate : CountingDelegate {};

TEST(UIApplicationDelegateRegistryTest, MakesANewDelegateOfTheClassRegisteredFirstUnderAName) {
  UIApplicationDelegateRegistration<CountingDelegate> registration;
  // A second registration under the same name, made after the first, which must not replace it.
  UIRegisterApplicationDelegateClass("UIWindowTestCountingDelegate", [] { return std::make_shared<OtherDelegate>(); });

  auto first = UIMakeApplicationDelegate("UIWindowTestCountingDelegate");
  auto second = UIMakeApplicationDelegate("UIWindowTestCountingDelegate");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // The delegate made is the CountingDelegate of the first registration, not an OtherDelegate, and
  // each call makes a fresh object.
  EXPECT_EQ(dynamic_cast<OtherDelegate*>(first.get()), nullptr);
  // Unknown and empty names give null rather than a delegate.
  EXPECT_EQ(UIMakeApplicationDelegate("NoSuchDelegate"), nullptr);
  EXPECT_EQ(UIMakeApplicationDelegate(""), nullptr);
}

// Overrides only sourceURLForBridge, so jsExecutorFactoryForBridge is UIResponder's own.
struct BundleAnsweringResponder : UIResponder {
  std::optional<NSURL> sourceURLForBridge(RCTBridge&) override { return std::nullopt; }
};

TEST(UIResponderTest, EveryResponderGivesTheBridgeTheSameExecutorFactory) {
  BundleAnsweringResponder one;
  BundleAnsweringResponder two;
  auto bridge = RCTBridge::initWithDelegate(&one, std::nullopt);
  ASSERT_NE(bridge->executorFactory(), nullptr);
  EXPECT_EQ(bridge->executorFactory()->name(), kUIResponderExecutorFactoryName);
  // A second, unrelated responder hands out the very factory the bridge took from its delegate, so
  // the factory is shared, not made per responder.
  EXPECT_EQ(two.jsExecutorFactoryForBridge(*bridge), bridge->executorFactory());
  bridge->waitUntilIdle();
}

}  // namespace

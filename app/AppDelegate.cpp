/*
 * Builds the launch UI: creates the bridge with this delegate as its source of the bundle
 * location, wraps the host's root view, colours its background by system version, and makes it the
 * root of a new window covering the main screen.
 */
#include "app/AppDelegate.h"

#include "platform/foundation/NSBundle.h"
#include "platform/host/RCTBridge.h"
#include "platform/host/RCTRootView.h"
#include "platform/uikit/UIApplicationDelegateRegistry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace {

// A namespace-scope object of AppDelegate's registration type, constructed before main runs.
const UIApplicationDelegateRegistration<AppDelegate> registration;

}  // namespace

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication&, const std::optional<Value>& launchOptions) {
  std::shared_ptr<RCTBridge> bridge = RCTBridge::initWithDelegate(this, launchOptions);
  std::shared_ptr<UIView> rootView =
      UIView::viewWithRootView(RCTRootView::initWithBridge(bridge, "Quorvane", std::nullopt));

  // Systems from 13.0.0 get the system background colour; older ones get plain white.
  if (isSystemVersionAvailable({13, 0, 0})) {
    rootView->setBackgroundColor(UIColor::systemBackgroundColor());
  } else {
    rootView->setBackgroundColor(UIColor::whiteColor());
  }

  // Must precede the two calls below, which dereference window_.
  setWindow(UIWindow::initWithFrame(UIScreen::mainScreen().bounds()));
  std::shared_ptr<UIViewController> rootViewController = UIViewController::create();
  rootViewController->setView(rootView);
  window_->setRootViewController(rootViewController);
  window_->makeKeyAndVisible();
  return true;
}

std::optional<NSURL> AppDelegate::sourceURLForBridge(RCTBridge&) {
  return NSBundle::mainBundle().URLForResource("main", "jsbundle");
}

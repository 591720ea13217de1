// AppDelegate: the application's delegate. At launch it starts the script
// host with the app's bundle and shows the root component "Quorvane" in the
// app's only window.
//
// Ownership: the delegate owns its window; the window's root view controller
// holds the view with the host's root view, which holds the bridge; the bridge
// refers back to the delegate without owning it. So the window keeps the
// whole script side alive, and the delegate keeps nothing else.
//
// Threads: launch and the window accessors run on the main thread; the bridge
// asks for the bundle location from within its creation, on that thread.
// Launch never fails and never waits for the script.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/NSURL.h"
#include "platform/host/RCTBridgeDelegate.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIWindow.h"

class AppDelegate : public UIResponder, public UIApplicationDelegate, public virtual RCTBridgeDelegate {
 public:
  static constexpr std::string_view kClassName = "AppDelegate";

  bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                const std::optional<Value>& launchOptions) override;

  // The resource "main" of type "jsbundle" in the main bundle, or none. The
  // executor factory is the one every UIResponder gives.
  std::optional<NSURL> sourceURLForBridge(RCTBridge& bridge) override;

  std::shared_ptr<UIWindow> window() const override { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

 private:
  std::shared_ptr<UIWindow> window_;
};

// UIApplication: the running application: its delegate and its key window.
//
// One per process (sharedApplication). UIApplicationMain gives it the
// delegate, which it owns until the run ends; windows make themselves key.
// The application refers to the key window without owning it.
//
// Main thread only, like the rest of this UIKit.
#pragma once

#include <memory>

#include "platform/uikit/UIApplicationDelegate.h"

class UIWindow;

class UIApplication {
 public:
  static UIApplication& sharedApplication();

  const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  // The window that last made itself key, while someone still owns it.
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }

 private:
  friend class UIWindow;
  UIApplication() = default;
  void setKeyWindow(std::weak_ptr<UIWindow> window) { keyWindow_ = std::move(window); }

  std::shared_ptr<UIApplicationDelegate> delegate_;
  std::weak_ptr<UIWindow> keyWindow_;
};

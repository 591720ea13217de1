// UIWindow: the window that shows a root view controller's view. The screen
// is headless, so "visible" is a state, not pixels.
//
// A new window is hidden and not key. makeKeyAndVisible shows it and makes it
// the application's key window (UIApplication::keyWindow); the window that was
// key before stops being key. The application refers to its key window
// without owning it: whoever made the window (the app's delegate) owns it.
//
// Ownership: windows are shared (std::shared_ptr) and own their root view
// controller. Main thread only.
#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIViewController.h"

class UIWindow : public std::enable_shared_from_this<UIWindow> {
 public:
  static std::shared_ptr<UIWindow> initWithFrame(CGRect frame);

  CGRect frame() const { return frame_; }
  const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<UIViewController> controller) {
    rootViewController_ = std::move(controller);
  }

  void makeKeyAndVisible();
  bool isKeyWindow() const;
  bool isHidden() const { return hidden_; }

 private:
  explicit UIWindow(CGRect frame) : frame_(frame) {}

  CGRect frame_;
  std::shared_ptr<UIViewController> rootViewController_;
  bool hidden_ = true;
};

/*
 * A window registers itself weakly as the shared application's key window; isKeyWindow compares
 * that window's address with this one.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/UIApplication.h"

std::shared_ptr<UIWindow> UIWindow::initWithFrame(CGRect frame) {
  return std::shared_ptr<UIWindow>(new UIWindow(frame));
}

void UIWindow::makeKeyAndVisible() {
  hidden_ = false;
  // weak_from_this works only for a window owned by a shared_ptr, which initWithFrame ensures.
  UIApplication::sharedApplication().setKeyWindow(weak_from_this());
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication().keyWindow().get() == this; }

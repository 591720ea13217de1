/*
 * Made lazily over the main screen's bounds only when no view was set, then kept.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/uikit/UIScreen.h"

std::shared_ptr<UIViewController> UIViewController::create() {
  return std::shared_ptr<UIViewController>(new UIViewController());
}

std::shared_ptr<UIView> UIViewController::view() {
  if (!view_) view_ = UIView::initWithFrame(UIScreen::mainScreen().bounds());
  return view_;
}

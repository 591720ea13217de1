/*
 * Makes plain views or views over the host's root view. Setting a background colour stores it and
 * passes its components on to that root view, or passes none when the colour is cleared.
 */
#include "platform/uikit/UIView.h"

std::shared_ptr<UIView> UIView::initWithFrame(CGRect frame) {
  return std::shared_ptr<UIView>(new UIView(frame, nullptr));
}

std::shared_ptr<UIView> UIView::viewWithRootView(std::shared_ptr<RCTRootView> rootView) {
  return std::shared_ptr<UIView>(new UIView(CGRect{}, std::move(rootView)));
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
  backgroundColor_ = color;
  if (rootView_) {
    rootView_->setBackgroundColor(color ? std::optional<RCTColor>(*color) : std::nullopt);
  }
}

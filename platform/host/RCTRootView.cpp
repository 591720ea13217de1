/*
 * Creates a root view and at once asks its bridge to mount the named component. The mount callback
 * stores Mounted or Failed into an atomic shared with the view. The background colour is read and
 * written under the view's mutex.
 */
#include "platform/host/RCTRootView.h"

std::shared_ptr<RCTRootView> RCTRootView::initWithBridge(std::shared_ptr<RCTBridge> bridge, std::string moduleName,
                                                         std::optional<Value> initialProperties) {
  // Uses new because the constructor is private, which std::make_shared cannot reach.
  std::shared_ptr<RCTRootView> view(
      new RCTRootView(std::move(bridge), std::move(moduleName), std::move(initialProperties)));
  view->bridge_->mountComponent(view->moduleName_, view->initialProperties_.value_or(Value::object()),
                                [state = view->state_](bool mounted) {
                                  state->store(mounted ? ContentState::Mounted : ContentState::Failed);
                                });
  return view;
}

RCTRootView::RCTRootView(std::shared_ptr<RCTBridge> bridge, std::string moduleName,
                         std::optional<Value> initialProperties)
    : bridge_(std::move(bridge)),
      moduleName_(std::move(moduleName)),
      initialProperties_(std::move(initialProperties)),
      state_(std::make_shared<std::atomic<ContentState>>(ContentState::Waiting)) {}

void RCTRootView::setBackgroundColor(std::optional<RCTColor> color) {
  std::lock_guard lock(mutex_);
  backgroundColor_ = color;
}

std::optional<RCTColor> RCTRootView::backgroundColor() const {
  std::lock_guard lock(mutex_);
  return backgroundColor_;
}

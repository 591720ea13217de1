// UIViewController: manages one view, its `view`.
//
// Ownership: controllers are shared (std::shared_ptr) and own their view.
// Main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UIView.h"

class UIViewController {
 public:
  // A plain controller (the platform's `new`).
  static std::shared_ptr<UIViewController> create();

  // The controller's view; a controller given none makes a plain view over
  // the main screen the first time it is asked, as the phone loads one.
  std::shared_ptr<UIView> view();
  void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }
  bool isViewLoaded() const { return view_ != nullptr; }

 private:
  UIViewController() = default;
  std::shared_ptr<UIView> view_;
};

// UIView: a view of the window's hierarchy.
//
// The app shows exactly one kind of content, the script host's root view. On
// the phone the host's RCTRootView is itself a view; the host here knows
// nothing of this UIKit, so a UIView holds the host's root view instead and
// stands for it in the hierarchy. A plain view (initWithFrame) holds none.
//
// Ownership: views are shared (std::shared_ptr); a view owns the root view it
// holds, and so, through it, the host's bridge. Like all of this UIKit, use a
// view from the main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/CGGeometry.h"
#include "platform/host/RCTRootView.h"
#include "platform/uikit/UIColor.h"

class UIView {
 public:
  static std::shared_ptr<UIView> initWithFrame(CGRect frame);
  // The view that shows `rootView` (never null).
  static std::shared_ptr<UIView> viewWithRootView(std::shared_ptr<RCTRootView> rootView);

  CGRect frame() const { return frame_; }
  // The host's root view shown here, or null for a plain view.
  const std::shared_ptr<RCTRootView>& rootView() const { return rootView_; }

  // Also hands the colour's components to the root view shown here.
  void setBackgroundColor(std::optional<UIColor> color);
  const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }

 private:
  UIView(CGRect frame, std::shared_ptr<RCTRootView> rootView) : frame_(frame), rootView_(std::move(rootView)) {}

  CGRect frame_;
  const std::shared_ptr<RCTRootView> rootView_;
  std::optional<UIColor> backgroundColor_;
};

// RCTRootView: the native view in which the host mounts a root component.
//
// Made over a bridge for a component name and initial properties; it asks the
// bridge to mount the component, which happens on the script thread once the
// bundle has run (contentState() tells how that went). The view holds its
// bridge, so the bridge lives as long as the view.
//
// The background colour is a plain RGBA value (components 0..1) that the
// platform's colour type converts to; absent until set.
//
// Thread safety: all methods may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/host/RCTBridge.h"

struct RCTColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  friend bool operator==(const RCTColor&, const RCTColor&) = default;
};

class RCTRootView {
 public:
  enum class ContentState { Waiting, Mounted, Failed };

  // `initialProperties` absent: the component receives an empty object.
  static std::shared_ptr<RCTRootView> initWithBridge(std::shared_ptr<RCTBridge> bridge, std::string moduleName,
                                                     std::optional<Value> initialProperties);

  const std::shared_ptr<RCTBridge>& bridge() const { return bridge_; }
  const std::string& moduleName() const { return moduleName_; }
  const std::optional<Value>& appProperties() const { return initialProperties_; }
  ContentState contentState() const { return state_->load(); }

  void setBackgroundColor(std::optional<RCTColor> color);
  std::optional<RCTColor> backgroundColor() const;

 private:
  RCTRootView(std::shared_ptr<RCTBridge> bridge, std::string moduleName, std::optional<Value> initialProperties);

  const std::shared_ptr<RCTBridge> bridge_;
  const std::string moduleName_;
  const std::optional<Value> initialProperties_;
  // Shared with the mount task, which may finish after the view is gone.
  const std::shared_ptr<std::atomic<ContentState>> state_;
  mutable std::mutex mutex_;
  std::optional<RCTColor> backgroundColor_;  // guarded by mutex_
};

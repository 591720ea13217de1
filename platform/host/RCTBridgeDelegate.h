// RCTBridgeDelegate: what a bridge asks of the object that creates it.
//
// The bridge asks both questions while it is being made, on the thread that
// makes it, and never again (the host has no bundle reset). The bridge refers
// to its delegate without owning it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"

class RCTBridge;

// A script executor factory. The host runs every bundle on JavaScriptCore; a
// delegate's factory is kept on the bridge for whoever asks (executorFactory()).
class RCTJavaScriptExecutorFactory {
 public:
  virtual ~RCTJavaScriptExecutorFactory() = default;
  virtual std::string name() const = 0;
};

class RCTBridgeDelegate {
 public:
  virtual ~RCTBridgeDelegate() = default;
  // Where the script bundle is: a file URL, or none.
  virtual std::optional<NSURL> sourceURLForBridge(RCTBridge& bridge) = 0;
  // The executor factory; none (the default answer) means the host's own.
  virtual std::shared_ptr<RCTJavaScriptExecutorFactory> jsExecutorFactoryForBridge(RCTBridge& bridge);
};

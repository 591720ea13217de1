// UIResponder: the base of the objects that take part in the app's event
// handling; here, of the application delegate.
//
// On the phone, the host's animation package answers the bridge's question
// for a script executor factory on behalf of every responder. A C++ class
// cannot gain that answer afterwards, so UIResponder gives it itself: it is a
// (virtual) bridge delegate that answers jsExecutorFactoryForBridge, and a
// responder that also adopts RCTBridgeDelegate (virtually) only needs to
// answer where the bundle is. The answer is a shared factory for the host's
// JavaScriptCore executor, named kUIResponderExecutorFactoryName.
//
// Thread safety: the answer may be asked from any thread.
#pragma once

#include <memory>
#include <string_view>

#include "platform/host/RCTBridgeDelegate.h"

inline constexpr std::string_view kUIResponderExecutorFactoryName = "JavaScriptCore";

class UIResponder : public virtual RCTBridgeDelegate {
 public:
  std::shared_ptr<RCTJavaScriptExecutorFactory> jsExecutorFactoryForBridge(RCTBridge& bridge) override;
};

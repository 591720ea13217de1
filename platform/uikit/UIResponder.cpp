/*
 * One JavaScriptCore executor factory is made on the first call and shared by every responder and
 * bridge after that; the bridge argument is not read.
 */
#include "platform/uikit/UIResponder.h"

namespace {

class JavaScriptCoreExecutorFactory final : public RCTJavaScriptExecutorFactory {
 public:
  std::string name() const override { return std::string(kUIResponderExecutorFactoryName); }
};

}  // namespace

std::shared_ptr<RCTJavaScriptExecutorFactory> UIResponder::jsExecutorFactoryForBridge(RCTBridge&) {
  static const auto factory = std::make_shared<JavaScriptCoreExecutorFactory>();
  return factory;
}

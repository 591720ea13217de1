// Shared fixture of the host tests: writes a bundle to a temporary folder,
// runs it through a real bridge with a test delegate and reads the log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSLog.h"
#include "platform/host/RCTBridge.h"

class TestExecutorFactory final : public RCTJavaScriptExecutorFactory {
 public:
  std::string name() const override { return "test executor"; }
};

class TestBridgeDelegate final : public RCTBridgeDelegate {
 public:
  std::optional<NSURL> bundleURL;
  std::shared_ptr<RCTJavaScriptExecutorFactory> factory = std::make_shared<TestExecutorFactory>();
  int sourceQuestions = 0;
  int factoryQuestions = 0;

  std::optional<NSURL> sourceURLForBridge(RCTBridge&) override {
    ++sourceQuestions;
    return bundleURL;
  }
  std::shared_ptr<RCTJavaScriptExecutorFactory> jsExecutorFactoryForBridge(RCTBridge&) override {
    ++factoryQuestions;
    return factory;
  }
};

class HostTest : public ::testing::Test {
 protected:
  HostTest();
  ~HostTest() override;

  NSURL writeBundle(const std::string& source);
  // Makes a bridge over `source` (not waiting for it).
  std::shared_ptr<RCTBridge> start(const std::string& source, std::optional<Value> launchOptions = std::nullopt);
  // Makes a bridge over `source` and waits until the script is idle.
  std::shared_ptr<RCTBridge> run(const std::string& source);
  // The lines that console.log wrote, without their prefix.
  std::vector<std::string> consoleLines() const;
  bool logged(const std::string& line) const;
  bool loggedContaining(const std::string& part) const;

  LogCapture log_;
  TestBridgeDelegate delegate_;
  std::filesystem::path folder_;
};

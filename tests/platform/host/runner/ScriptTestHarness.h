// The script module through which a test file reports its outcome to the
// script test runner (script name "ScriptTestHarness").
#pragma once

#include <atomic>
#include <string>

#include "platform/host/RCTBridgeModule.h"

class RCTScriptTestHarness final : public RCTBridgeModule {
 public:
  static std::string moduleName();
  static void load();

  static std::atomic<bool> finished;
  static std::atomic<unsigned long> total;
  static std::atomic<unsigned long> failed;

  void finish(NSUInteger total, NSUInteger failed);
};

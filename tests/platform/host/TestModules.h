// Test-only script modules, registered in the host test binary, and the
// state through which tests watch and steer them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/RCTBridgeModule.h"

// Script name "TestEcho" (the class name less "RCT").
class RCTTestEcho final : public RCTBridgeModule {
 public:
  static std::string moduleName();
  static void load();

  static std::atomic<int> echoCountCalls;
  static std::mutex keptMutex;
  static std::optional<RCTPromiseResolveBlock> keptResolve;  // guarded by keptMutex
  static std::optional<RCTPromiseRejectBlock> keptReject;    // guarded by keptMutex
  static std::condition_variable keptChanged;
  // Waits until keep() has stored its completions; returns the held lock.
  static std::unique_lock<std::mutex> waitForKept();

  void count(NSUInteger count, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void echoText(std::optional<std::string> text, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void echoOptions(const std::optional<Value>& options, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void callBack(NSUInteger count, RCTResponseSenderBlock callback);
  void failWith(std::optional<std::string> message, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void settleTwice(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void keep(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void ignore(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
  void throwing(std::optional<std::string> message);
};

// Script name "Ordered" by override; watches how its bodies run.
class RCTTestOrdered final : public RCTBridgeModule {
 public:
  RCTTestOrdered() { ++instances; }
  static std::string moduleName();
  static void load();

  static std::atomic<int> instances;
  static std::mutex mutex;
  static std::condition_variable changed;
  static std::vector<std::string> events;  // guarded by mutex
  static bool gateOpen;                    // guarded by mutex
  static bool overlapped;                  // guarded by mutex
  static void reset();
  static void waitForEvent(const std::string& event);

  void hold(NSUInteger id);

 private:
  bool running_ = false;
};

// Script name "Other": a second, independent module.
class TestOther final : public RCTBridgeModule {
 public:
  static std::string moduleName();
  static void load();
  static std::mutex mutex;
  static std::optional<std::promise<void>> pinged;  // guarded by mutex

  void ping(RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
};

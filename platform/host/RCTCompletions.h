// The completions that the host passes to exported methods:
//  - RCTPromiseResolveBlock: fulfils the script's promise with one value;
//  - RCTPromiseRejectBlock: rejects it with an Error carrying a code and a message;
//  - RCTResponseSenderBlock: the result callback; calls the script function with
//    the elements of an array as its arguments (a value that is not an array
//    becomes the single argument).
//
// Contract:
//  - Copyable handles; copies share one completion. A promise's resolve and
//    reject share one too: the first call of either settles the promise and
//    every later call of either is ignored (and logged).
//  - Callable from any thread. The value is taken at the moment of the call
//    (a copy of the Value), so later changes by the caller never reach the
//    script; the host carries it to the script thread and makes the script
//    value there.
//  - A completion whose last copy is dropped without being called releases
//    the script functions it held (the promise then stays pending forever) and
//    no longer counts as outstanding work for the bridge's idle test.
//  - A completion outliving its bridge does nothing when called.
//  - A default-constructed handle is empty: calling it does nothing.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

// Where a completion's result goes; implemented by the host.
class RCTCompletionSink {
 public:
  enum class Outcome { Resolve, Reject, Callback };
  virtual ~RCTCompletionSink() = default;
  // Called at most once, on the caller's thread.
  virtual void deliver(Outcome outcome, Value payload) = 0;
  // Called instead of deliver when the completion is dropped uncalled.
  virtual void abandon() = 0;
};

// The one-shot state shared by the copies of a completion.
class RCTCompletionState {
 public:
  explicit RCTCompletionState(std::unique_ptr<RCTCompletionSink> sink) : sink_(std::move(sink)) {}
  ~RCTCompletionState();
  RCTCompletionState(const RCTCompletionState&) = delete;
  RCTCompletionState& operator=(const RCTCompletionState&) = delete;

  // Returns false (and delivers nothing) when already settled.
  bool settle(RCTCompletionSink::Outcome outcome, Value payload);

 private:
  std::atomic<bool> settled_{false};
  std::unique_ptr<RCTCompletionSink> sink_;
};

class RCTPromiseResolveBlock {
 public:
  RCTPromiseResolveBlock() = default;
  explicit RCTPromiseResolveBlock(std::shared_ptr<RCTCompletionState> state) : state_(std::move(state)) {}
  void operator()(Value result) const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<RCTCompletionState> state_;
};

class RCTPromiseRejectBlock {
 public:
  RCTPromiseRejectBlock() = default;
  explicit RCTPromiseRejectBlock(std::shared_ptr<RCTCompletionState> state) : state_(std::move(state)) {}
  // The script receives an Error whose message is `message` and whose "code"
  // property is `code`.
  void operator()(const std::string& code, const std::string& message) const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<RCTCompletionState> state_;
};

class RCTResponseSenderBlock {
 public:
  RCTResponseSenderBlock() = default;
  explicit RCTResponseSenderBlock(std::shared_ptr<RCTCompletionState> state) : state_(std::move(state)) {}
  void operator()(Value arguments) const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<RCTCompletionState> state_;
};

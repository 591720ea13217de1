// RCTBridge: the script host. It runs one script bundle on a script thread of
// its own and connects it with the registered native modules.
//
// Making a bridge (initWithDelegate) asks the delegate for the bundle's URL and
// for an executor factory, keeps the launch options unchanged, starts the
// script thread and returns at once; the bundle is read and run there.
//
// What the script sees:
//  - console.log / info / warn / error(...args): one line in the system log,
//    "[script <level>] " followed by the arguments joined by spaces (texts as
//    they are, objects as JSON, other values as String(value)).
//  - setTimeout / setInterval(callback, ms, ...args) returning a numeric id, and
//    clearTimeout / clearInterval(id), driven by the script thread's run loop.
//  - The engine's own Promise; promise jobs run after each task of the loop.
//  - NativeModules: one object per registered module, under its script name,
//    with one function per exported method under the method's script name.
//    A promise method takes the arguments before its completions and returns
//    a Promise; other methods return undefined. A bad call (too few or too
//    many arguments, an argument of another kind, a number that is negative,
//    fractional, not finite or too large) throws a TypeError naming the module,
//    the method and the argument, and queues nothing. A missing module or method
//    is undefined, so calling it throws the engine's TypeError, which names it.
//  - AppRegistry.registerComponent(name, () => Component) and
//    AppRegistry.getAppKeys(). A component is a function; mounting calls it
//    with the root view's initial properties ({} when there are none).
//
// Errors: a bundle that cannot be loaded (no URL, not a file URL, unreadable
// file) and every uncaught script error (from the bundle, a timer, a result
// callback or a mount) are logged as "[host] Script error: <message>" followed
// by "[host] Script stack: <stack>" when the error has one; the first is kept
// as scriptError(). Unhandled promise rejections are not detected (the C API
// of the engine offers no hook for them).
//
// Idle: the script is idle when no task is queued or running on its thread,
// no timer is set, no native call is queued or running, and no completion
// handed to native code is outstanding (neither called nor dropped).
// waitUntilIdle() blocks until then, so an unattended run can end.
//
// Thread safety: every method may be called from any thread, except that
// waitUntilIdle must not be called from the script thread or a module queue
// (it would wait for itself). Destroying the bridge stops the script thread
// (pending tasks and timers are dropped), then lets each module's queue finish
// the calls already queued. Completions called after that do nothing. Do not
// destroy a bridge from the script thread or a module's queue. Debug builds
// check these rules.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"
#include "platform/host/RCTBridgeDelegate.h"

class RCTBridge {
 public:
  // `delegate` may be null (then there is no bundle); it must outlive the call.
  static std::shared_ptr<RCTBridge> initWithDelegate(RCTBridgeDelegate* delegate,
                                                     std::optional<Value> launchOptions);
  ~RCTBridge();
  RCTBridge(const RCTBridge&) = delete;
  RCTBridge& operator=(const RCTBridge&) = delete;

  RCTBridgeDelegate* delegate() const { return delegate_; }
  const std::optional<Value>& launchOptions() const { return launchOptions_; }
  const std::optional<NSURL>& bundleURL() const { return bundleURL_; }
  const std::shared_ptr<RCTJavaScriptExecutorFactory>& executorFactory() const { return executorFactory_; }

  // Blocks until the script is idle; returns the first script error, if any.
  std::optional<std::string> waitUntilIdle();
  bool isIdle() const;
  std::optional<std::string> scriptError() const;

  // Mounts the component registered under `name` once the bundle has run.
  // `onMounted` receives whether it mounted; it runs on the script thread.
  void mountComponent(std::string name, Value properties, std::function<void(bool)> onMounted);

 private:
  struct Core;
  RCTBridge(RCTBridgeDelegate* delegate, std::optional<Value> launchOptions);
  void start();

  RCTBridgeDelegate* const delegate_;
  const std::optional<Value> launchOptions_;
  std::optional<NSURL> bundleURL_;
  std::shared_ptr<RCTJavaScriptExecutorFactory> executorFactory_;
  std::unique_ptr<Core> core_;
};

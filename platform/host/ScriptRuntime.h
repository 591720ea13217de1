// ScriptRuntime: the script engine of one bridge (host-internal).
//
// It sets up what the script sees (see RCTBridge.h and HostBootstrap.js),
// evaluates the bundle, turns script calls of native methods into queued calls
// (arguments: ScriptArgumentConverter; completions: ScriptCompletionSink),
// runs the script's timers on the loop, and mounts root components. Uncaught
// script errors go to the `reportError` function.
//
// Thread safety: made, used and destroyed on the script thread only (the
// thread of `loop`), one runtime per thread; debug builds check this.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/host/RCTModuleData.h"
#include "platform/host/ScriptValues.h"

class ScriptRunLoop;

class ScriptRuntime {
 public:
  using ErrorReporter = std::function<void(const std::string& message, const std::string& stack)>;

  ScriptRuntime(std::vector<std::unique_ptr<RCTModuleData>>& modules, std::weak_ptr<ScriptRunLoop> loop,
                ErrorReporter reportError);
  ~ScriptRuntime();
  ScriptRuntime(const ScriptRuntime&) = delete;
  ScriptRuntime& operator=(const ScriptRuntime&) = delete;

  // The runtime of the calling script thread, if any.
  static ScriptRuntime* current();

  JSGlobalContextRef context() const { return context_; }

  // Returns whether the script ran without an uncaught error.
  bool evaluate(const std::string& source, const std::string& sourceURL);
  // Calls the component registered under `name` with `properties`.
  bool mount(const std::string& name, const Value& properties);
  // Calls `function` with `arguments`; an uncaught error is reported.
  void call(JSObjectRef function, size_t count, const JSValueRef arguments[]);
  void report(JSValueRef exception);

  // Native functions behind the script's globals.
  JSValueRef callNative(size_t count, const JSValueRef arguments[], JSValueRef* exception);
  JSValueRef setTimer(size_t count, const JSValueRef arguments[]);
  void clearTimer(size_t count, const JSValueRef arguments[]);

 private:
  bool isOnScriptThread() const;

  std::vector<std::unique_ptr<RCTModuleData>>& modules_;
  std::weak_ptr<ScriptRunLoop> loop_;
  ErrorReporter reportError_;
  JSGlobalContextRef context_;
  std::unique_ptr<ProtectedValue> mount_;  // the bootstrap's mount function
};

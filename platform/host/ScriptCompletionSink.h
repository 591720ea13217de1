// ScriptCompletionSink: carries a completion's result from native code to the
// script (host-internal).
//
// One sink stands behind each completion the host hands to a method: the
// result callback (one script function), or a promise's resolve and reject
// (two). From its making until the result has been handed over or the
// completion dropped, it keeps those functions from garbage collection and
// counts as outstanding work on the script's run loop.
//
// Thread safety: made on the script thread, while the runtime lives. deliver
// and abandon may be called from any thread (at most one of them, once; see
// RCTCompletionState); they post a task to the script thread, which makes the
// script values, calls the function and releases the functions there. When
// the run loop is gone the result is dropped.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>

#include "platform/host/RCTCompletions.h"
#include "platform/host/ScriptRunLoop.h"

class ScriptCompletionSink final : public RCTCompletionSink {
 public:
  // `second` is the reject function of a promise, or null for a result
  // callback.
  ScriptCompletionSink(const std::shared_ptr<ScriptRunLoop>& loop, JSContextRef context, JSObjectRef first,
                       JSObjectRef second);

  void deliver(Outcome outcome, Value payload) override;
  void abandon() override;

 private:
  static void release(JSContextRef context, JSObjectRef first, JSObjectRef second);
  void finish(ScriptRunLoop::Task task);

  std::weak_ptr<ScriptRunLoop> loop_;
  JSObjectRef first_;
  JSObjectRef second_;
};

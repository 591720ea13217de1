/*
 * Hands a completion's outcome to the script from any thread. The constructor protects the
 * functions from garbage collection and counts one unit of work on the run loop. deliver and
 * abandon both go through finish, which posts a task to the script thread and then ends that work.
 * The task runs on the script thread: deliver's task turns the payload into script values, calls
 * the right function and releases the functions; abandon's task only releases them.
 */
#include "platform/host/ScriptCompletionSink.h"

#include <vector>

#include "platform/foundation/DebugCheck.h"
#include "platform/host/ScriptRuntime.h"
#include "platform/host/ScriptValues.h"

ScriptCompletionSink::ScriptCompletionSink(const std::shared_ptr<ScriptRunLoop>& loop, JSContextRef context,
                                           JSObjectRef first, JSObjectRef second)
    : loop_(loop), first_(first), second_(second) {
  QV_DCHECK(loop->isCurrent());
  JSValueProtect(context, first_);
  if (second_) JSValueProtect(context, second_);
  loop->beginWork();
}

void ScriptCompletionSink::deliver(Outcome outcome, Value payload) {
  // The task copies the function references rather than capturing this, because the sink may be
  // gone before the task runs.
  finish([outcome, payload = std::move(payload), first = first_, second = second_] {
    ScriptRuntime* runtime = ScriptRuntime::current();
    // With no runtime on the script thread, nothing is called or released.
    if (!runtime) return;
    JSContextRef context = runtime->context();
    switch (outcome) {
      case Outcome::Resolve: {
        JSValueRef value = makeScriptValue(context, payload);
        runtime->call(first, 1, &value);
        break;
      }
      case Outcome::Reject: {
        // Missing "message" or "code" entries become empty strings.
        JSObjectRef error = makeError(context, "Error", payload.value("message", ""));
        setProperty(context, error, "code", makeScriptValue(context, payload.value("code", "")));
        JSValueRef value = error;
        runtime->call(second, 1, &value);
        break;
      }
      case Outcome::Callback: {
        std::vector<JSValueRef> arguments;
        // An array payload is spread into arguments, so [null, {"a":1}] calls the function with
        // two arguments; any other payload is passed as one.
        if (payload.is_array()) {
          for (const Value& element : payload) arguments.push_back(makeScriptValue(context, element));
        } else {
          arguments.push_back(makeScriptValue(context, payload));
        }
        runtime->call(first, arguments.size(), arguments.data());
        break;
      }
    }
    // Released only after the call, so the function stays protected while it runs.
    release(context, first, second);
  });
}

void ScriptCompletionSink::abandon() {
  finish([first = first_, second = second_] {
    if (ScriptRuntime* runtime = ScriptRuntime::current()) release(runtime->context(), first, second);
  });
}

void ScriptCompletionSink::release(JSContextRef context, JSObjectRef first, JSObjectRef second) {
  JSValueUnprotect(context, first);
  if (second) JSValueUnprotect(context, second);
}

// The task is queued before the completion stops counting as work, so the
// script never looks idle in between.
void ScriptCompletionSink::finish(ScriptRunLoop::Task task) {
  // When the loop is gone, the task is dropped and no work is ended.
  if (auto loop = loop_.lock()) {
    loop->post(std::move(task));
    loop->endWork();
  }
}

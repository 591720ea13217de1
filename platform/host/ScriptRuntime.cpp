/*
 * Runs one JavaScriptCore context per script thread and connects it to the native modules and the
 * run loop. The constructor registers the runtime in a thread-local slot, gives the bootstrap
 * script the global object, four native functions and a table of module and method names, and
 * keeps the mount function it returns. The native callbacks reach the runtime through that slot.
 * Script calls of native methods are checked, converted and queued on their module, timers go to
 * the weakly held loop, and uncaught errors go through report.
 */
#include "platform/host/ScriptRuntime.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DebugCheck.h"
#include "platform/host/HostBootstrap.h"
#include "platform/host/RCTConsole.h"
#include "platform/host/ScriptArgumentConverter.h"
#include "platform/host/ScriptCompletionSink.h"
#include "platform/host/ScriptRunLoop.h"

namespace {

// Set by the constructor and cleared by the destructor; isOnScriptThread compares against it, so
// only the thread that made a runtime passes its checks.
thread_local ScriptRuntime* currentRuntime = nullptr;

// Each native function finds its runtime through the script thread.
JSValueRef nativeLog(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                     JSValueRef*) {
  // Needs two arguments, each turned into text with the script's String(); with fewer nothing is
  // written, and any beyond the second are ignored.
  if (count >= 2) RCTConsoleWrite(toText(context, arguments[0]), toText(context, arguments[1]));
  return JSValueMakeUndefined(context);
}

JSValueRef nativeSetTimer(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                          JSValueRef*) {
  ScriptRuntime* runtime = ScriptRuntime::current();
  return runtime ? runtime->setTimer(count, arguments) : JSValueMakeUndefined(context);
}

JSValueRef nativeClearTimer(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                            const JSValueRef arguments[], JSValueRef*) {
  if (ScriptRuntime* runtime = ScriptRuntime::current()) runtime->clearTimer(count, arguments);
  return JSValueMakeUndefined(context);
}

JSValueRef nativeCall(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                      JSValueRef* exception) {
  ScriptRuntime* runtime = ScriptRuntime::current();
  // Passing the exception slot on lets callNative throw into the script by returning null with
  // *exception set.
  return runtime ? runtime->callNative(count, arguments, exception) : JSValueMakeUndefined(context);
}

}  // namespace

ScriptRuntime* ScriptRuntime::current() { return currentRuntime; }

ScriptRuntime::ScriptRuntime(std::vector<std::unique_ptr<RCTModuleData>>& modules,
                             std::weak_ptr<ScriptRunLoop> loop, ErrorReporter reportError)
    : modules_(modules), loop_(std::move(loop)), reportError_(std::move(reportError)),
      context_(JSGlobalContextCreate(nullptr)) {
  QV_DCHECK(currentRuntime == nullptr);  // one runtime per script thread
  QV_DCHECK(loop_.lock() && loop_.lock()->isCurrent());
  // Set before the bootstrap runs, so native functions that it calls already find this runtime.
  currentRuntime = this;
  JSContextRef context = context_;
  JSObjectRef natives = JSObjectMake(context, nullptr, nullptr);
  auto addNative = [&](const char* name, JSObjectCallAsFunctionCallback callback) {
    setProperty(context, natives, name,
                JSObjectMakeFunctionWithCallback(context, ScriptString(name).get(), callback));
  };
  addNative("log", nativeLog);
  addNative("setTimer", nativeSetTimer);
  addNative("clearTimer", nativeClearTimer);
  addNative("call", nativeCall);

  // One entry per module, in modules_ order: a module named A with methods x and y gives ["A",
  // ["x", "y"]]. These positions are the indexes that callNative later looks up in modules_ and
  // methods().
  Value config = Value::array();
  for (const auto& module : modules_) {
    Value methodNames = Value::array();
    for (const auto& method : module->methods()) methodNames.push_back(method.scriptName);
    config.push_back(Value::array({module->name(), methodNames}));
  }

  JSValueRef exception = nullptr;
  JSValueRef bootstrap = JSEvaluateScript(context, ScriptString(std::string(hostBootstrapScript())).get(), nullptr,
                                          ScriptString("host-bootstrap.js").get(), 1, &exception);
  JSValueRef arguments[] = {JSContextGetGlobalObject(context), natives, makeScriptValue(context, config)};
  // Skipped when evaluation failed, which leaves that exception in place; otherwise the
  // bootstrap's result is called with the three arguments above, and its return value is the mount
  // function.
  JSValueRef mount = bootstrap ? JSObjectCallAsFunction(context, JSValueToObject(context, bootstrap, nullptr),
                                                        nullptr, 3, arguments, &exception)
                               : nullptr;
  // On failure mount_ stays empty, so mount() later returns false, while evaluate() still works on
  // the context.
  if (!mount) {
    report(exception);
    return;
  }
  mount_ = std::make_unique<ProtectedValue>(context, mount);
}

ScriptRuntime::~ScriptRuntime() {
  QV_DCHECK(isOnScriptThread());
  // Released before the context, because unprotecting the value needs the context alive.
  mount_.reset();
  JSGlobalContextRelease(context_);
  if (currentRuntime == this) currentRuntime = nullptr;
}

bool ScriptRuntime::isOnScriptThread() const { return currentRuntime == this; }

bool ScriptRuntime::evaluate(const std::string& source, const std::string& sourceURL) {
  QV_DCHECK(isOnScriptThread());
  JSValueRef exception = nullptr;
  JSValueRef result = JSEvaluateScript(context_, ScriptString(source).get(), nullptr,
                                       ScriptString(sourceURL).get(), 1, &exception);
  if (!result) {
    report(exception);
    return false;
  }
  return true;
}

bool ScriptRuntime::mount(const std::string& name, const Value& properties) {
  QV_DCHECK(isOnScriptThread());
  if (!mount_) return false;
  JSValueRef arguments[] = {JSValueMakeString(context_, ScriptString(name).get()),
                            makeScriptValue(context_, properties)};
  JSValueRef exception = nullptr;
  JSValueRef result = JSObjectCallAsFunction(context_, mount_->object(), nullptr, 2, arguments, &exception);
  if (!result) {
    report(exception);
    return false;
  }
  return true;
}

void ScriptRuntime::call(JSObjectRef function, size_t count, const JSValueRef arguments[]) {
  QV_DCHECK(isOnScriptThread());
  JSValueRef exception = nullptr;
  if (!JSObjectCallAsFunction(context_, function, nullptr, count, arguments, &exception)) report(exception);
}

void ScriptRuntime::report(JSValueRef exception) {
  QV_DCHECK(isOnScriptThread());
  // An engine call that failed without an exception value still reaches the reporter, with a fixed
  // message and an empty stack.
  if (!exception) {
    reportError_("the script engine failed without an exception", "");
    return;
  }
  ScriptException described = describeException(context_, exception);
  reportError_(described.message, described.stack);
}

JSValueRef ScriptRuntime::setTimer(size_t count, const JSValueRef arguments[]) {
  QV_DCHECK(isOnScriptThread());
  auto loop = loop_.lock();
  // Expects callback, delay in milliseconds and repeat flag; with fewer, or once the loop is gone,
  // no timer is made and undefined is returned.
  if (!loop || count < 3) return JSValueMakeUndefined(context_);
  // Shared so that each copy of the timer task refers to one protected callback, unprotected when
  // the last copy is destroyed.
  auto callback = std::make_shared<ProtectedValue>(context_, arguments[0]);
  double milliseconds = JSValueToNumber(context_, arguments[1], nullptr);
  if (!std::isfinite(milliseconds) || milliseconds < 0) milliseconds = 0;
  // Far-future delays are kept within what the clock can add.
  milliseconds = std::min(milliseconds, 1e12);
  auto repeat = JSValueToBoolean(context_, arguments[2]) ? ScriptRunLoop::Repeat::Yes : ScriptRunLoop::Repeat::No;
  // Milliseconds become whole microseconds: 1.5 gives 1500 and 0.0004 gives 0. The 1e12 cap gives
  // at most 1e15, well inside int64_t.
  uint64_t id = loop->addTimer(std::chrono::microseconds(static_cast<int64_t>(milliseconds * 1000)), repeat,
                               [callback] {
                                 // The runtime is looked up when the timer fires rather than
                                 // captured, so a timer firing on a thread with no runtime does
                                 // nothing.
                                 if (ScriptRuntime* runtime = ScriptRuntime::current()) {
                                   runtime->call(callback->object(), 0, nullptr);
                                 }
                               });
  return JSValueMakeNumber(context_, static_cast<double>(id));
}

void ScriptRuntime::clearTimer(size_t count, const JSValueRef arguments[]) {
  QV_DCHECK(isOnScriptThread());
  auto loop = loop_.lock();
  if (!loop || count < 1) return;
  auto id = ScriptArgumentConverter::toUnsignedInteger(context_, arguments[0]);
  if (id) loop->removeTimer(*id);
}

JSValueRef ScriptRuntime::callNative(size_t count, const JSValueRef arguments[], JSValueRef* exception) {
  QV_DCHECK(isOnScriptThread());
  auto loop = loop_.lock();
  // Arguments are module index, method index, then the method's own arguments; with fewer than
  // two, or once the loop is gone, the result is undefined and no error is raised.
  if (!loop || count < 2) return JSValueMakeUndefined(context_);
  auto moduleIndex = ScriptArgumentConverter::toUnsignedInteger(context_, arguments[0]);
  auto methodIndex = ScriptArgumentConverter::toUnsignedInteger(context_, arguments[1]);
  if (!moduleIndex || *moduleIndex >= modules_.size() || !methodIndex ||
      *methodIndex >= modules_[*moduleIndex]->methods().size()) {
    *exception = makeError(context_, "Error", "no such native method");
    // Returning null with *exception set makes the engine throw that error at the calling script.
    return nullptr;
  }
  RCTModuleData& module = *modules_[*moduleIndex];
  const RCTModuleMethod& method = module.methods()[*methodIndex];
  const size_t given = count - 2;
  const size_t expected = method.declaration.scriptArgumentCount();
  // Example: a method m of module M declared with arguments a and b, called with one, throws
  // TypeError "M.m expects 2 argument(s) (a, b) but got 1".
  if (given != expected) {
    std::string names;
    for (size_t i = 0; i < expected; ++i) names += (i ? ", " : "") + method.declaration.arguments[i].name;
    *exception = makeError(context_, "TypeError",
                           module.name() + "." + method.scriptName + " expects " + std::to_string(expected) +
                               " argument(s) (" + names + ") but got " + std::to_string(given));
    return nullptr;
  }

  ScriptArgumentConverter converter(context_, loop, module, method);
  std::vector<RCTArgument> converted;
  converted.reserve(method.declaration.arguments.size());
  for (size_t i = 0; i < given; ++i) {
    auto argument = converter.convert(i, arguments[i + 2], exception);
    if (!argument) return nullptr;  // nothing queued; completions made so far are dropped
    converted.push_back(std::move(*argument));
  }

  JSValueRef result = JSValueMakeUndefined(context_);
  // For promise methods the script passes no resolve or reject. The runtime appends both blocks
  // after the converted arguments, built on one shared completion state, so they settle the one
  // promise returned here through the sink.
  if (method.declaration.isPromiseMethod()) {
    JSObjectRef resolve = nullptr;
    JSObjectRef reject = nullptr;
    JSObjectRef promise = JSObjectMakeDeferredPromise(context_, &resolve, &reject, exception);
    if (!promise) return nullptr;
    auto sink = std::make_unique<ScriptCompletionSink>(loop, context_, resolve, reject);
    auto state = std::make_shared<RCTCompletionState>(std::move(sink));
    converted.emplace_back(RCTPromiseResolveBlock(state));
    converted.emplace_back(RCTPromiseRejectBlock(state));
    result = promise;
  }
  // The call is queued, not run here, so the script gets back at once either undefined or the
  // promise.
  module.enqueue(*methodIndex, std::move(converted));
  return result;
}

#include "platform/host/ScriptRuntime.h"

#include <cmath>

#include "platform/foundation/NSLog.h"
#include "platform/host/RCTConsole.h"
#include "platform/host/ScriptRunLoop.h"

namespace {

thread_local ScriptRuntime* currentRuntime = nullptr;

// What the script sees, built over four native functions (`natives`) and the
// module table (`moduleConfig`: [[scriptName, [methodName, ...]], ...]).
// Returns the function that mounts a registered root component.
constexpr const char* kBootstrap = R"JS((function (global, natives, moduleConfig) {
  'use strict';
  function format(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    if (typeof value === 'object' && value !== null) {
      try { return JSON.stringify(value); } catch (e) { return String(value); }
    }
    return String(value);
  }
  function writer(level) {
    return function (...args) { natives.log(level, args.map(format).join(' ')); };
  }
  global.console = { log: writer('log'), info: writer('info'), warn: writer('warn'), error: writer('error') };

  function timer(name, repeats) {
    return function (callback, delay, ...args) {
      if (typeof callback !== 'function') throw new TypeError(name + ': the callback must be a function');
      const run = args.length ? function () { callback(...args); } : callback;
      return natives.setTimer(run, Number(delay) || 0, repeats);
    };
  }
  global.setTimeout = timer('setTimeout', false);
  global.setInterval = timer('setInterval', true);
  global.clearTimeout = global.clearInterval = function (id) {
    if (typeof id === 'number') natives.clearTimer(id);
  };

  const modules = {};
  moduleConfig.forEach(function ([moduleName, methodNames], moduleIndex) {
    const module = {};
    methodNames.forEach(function (methodName, methodIndex) {
      module[methodName] = function (...args) { return natives.call(moduleIndex, methodIndex, ...args); };
    });
    modules[moduleName] = module;
  });
  global.NativeModules = modules;

  const components = new Map();
  global.AppRegistry = {
    registerComponent(name, provider) {
      if (typeof provider !== 'function') {
        throw new TypeError('AppRegistry.registerComponent("' + name + '"): expected a function that returns the component');
      }
      components.set(String(name), provider);
      return name;
    },
    getAppKeys() { return Array.from(components.keys()); },
  };
  return function mount(name, properties) {
    const provider = components.get(name);
    if (!provider) {
      throw new Error('Root component "' + name + '" has not been registered: the bundle must call ' +
                      'AppRegistry.registerComponent("' + name + '", () => Component)');
    }
    const component = provider();
    if (typeof component !== 'function') {
      throw new TypeError('Root component "' + name + '": its provider did not return a function');
    }
    return component(properties);
  };
}))JS";

// Each native function finds its runtime through the script thread.
JSValueRef nativeLog(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                     JSValueRef*) {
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
  return runtime ? runtime->callNative(count, arguments, exception) : JSValueMakeUndefined(context);
}

// Carries a completion's result to the script thread. The script functions
// are kept alive from the call until the result has been handed over or the
// completion is dropped, and released on the script thread in both cases.
class ScriptCompletionSink final : public RCTCompletionSink {
 public:
  ScriptCompletionSink(std::shared_ptr<ScriptRunLoop> loop, JSContextRef context, JSObjectRef first,
                       JSObjectRef second)
      : loop_(loop), first_(first), second_(second) {
    JSValueProtect(context, first_);
    if (second_) JSValueProtect(context, second_);
    loop->beginWork();
  }

  void deliver(Outcome outcome, Value payload) override {
    finish([outcome, payload = std::move(payload), first = first_, second = second_] {
      ScriptRuntime* runtime = ScriptRuntime::current();
      if (!runtime) return;
      JSContextRef context = runtime->context();
      switch (outcome) {
        case Outcome::Resolve: {
          JSValueRef value = makeScriptValue(context, payload);
          runtime->call(first, 1, &value);
          break;
        }
        case Outcome::Reject: {
          JSObjectRef error = makeError(context, "Error", payload.value("message", ""));
          setProperty(context, error, "code", makeScriptValue(context, payload.value("code", "")));
          JSValueRef value = error;
          runtime->call(second, 1, &value);
          break;
        }
        case Outcome::Callback: {
          std::vector<JSValueRef> arguments;
          if (payload.is_array()) {
            for (const Value& element : payload) arguments.push_back(makeScriptValue(context, element));
          } else {
            arguments.push_back(makeScriptValue(context, payload));
          }
          runtime->call(first, arguments.size(), arguments.data());
          break;
        }
      }
      release(context, first, second);
    });
  }

  void abandon() override {
    finish([first = first_, second = second_] {
      if (ScriptRuntime* runtime = ScriptRuntime::current()) release(runtime->context(), first, second);
    });
  }

 private:
  static void release(JSContextRef context, JSObjectRef first, JSObjectRef second) {
    JSValueUnprotect(context, first);
    if (second) JSValueUnprotect(context, second);
  }

  // The task is queued before the completion stops counting as work, so the
  // script never looks idle in between.
  void finish(ScriptRunLoop::Task task) {
    if (auto loop = loop_.lock()) {
      loop->post(std::move(task));
      loop->endWork();
    }
  }

  std::weak_ptr<ScriptRunLoop> loop_;
  JSObjectRef first_;
  JSObjectRef second_;
};

std::string describeValue(JSContextRef context, JSValueRef value) {
  switch (JSValueGetType(context, value)) {
    case kJSTypeUndefined: return "undefined";
    case kJSTypeNull: return "null";
    case kJSTypeBoolean: return "a boolean";
    case kJSTypeNumber: return "the number " + toText(context, value);
    case kJSTypeString: return "a string";
    case kJSTypeSymbol: return "a symbol";
    case kJSTypeObject:
      if (JSValueIsArray(context, value)) return "an array";
      if (JSObjectIsFunction(context, JSValueToObject(context, value, nullptr))) return "a function";
      return "an object";
    default: return "a value of another kind";
  }
}

std::optional<NSUInteger> toUnsignedInteger(JSContextRef context, JSValueRef value) {
  if (!JSValueIsNumber(context, value)) return std::nullopt;
  double number = JSValueToNumber(context, value, nullptr);
  constexpr double kTwoTo64 = 18446744073709551616.0;
  if (!std::isfinite(number) || number != std::trunc(number) || number < 0 || number >= kTwoTo64) {
    return std::nullopt;
  }
  return static_cast<NSUInteger>(number);
}

}  // namespace

ScriptRuntime* ScriptRuntime::current() { return currentRuntime; }

ScriptRuntime::ScriptRuntime(std::vector<std::unique_ptr<RCTModuleData>>& modules,
                             std::weak_ptr<ScriptRunLoop> loop, ErrorReporter reportError)
    : modules_(modules), loop_(std::move(loop)), reportError_(std::move(reportError)),
      context_(JSGlobalContextCreate(nullptr)) {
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

  Value config = Value::array();
  for (const auto& module : modules_) {
    Value methodNames = Value::array();
    for (const auto& method : module->methods()) methodNames.push_back(method.scriptName);
    config.push_back(Value::array({module->name(), methodNames}));
  }

  JSValueRef exception = nullptr;
  JSValueRef bootstrap = JSEvaluateScript(context, ScriptString(kBootstrap).get(), nullptr,
                                          ScriptString("host-bootstrap.js").get(), 1, &exception);
  JSValueRef arguments[] = {JSContextGetGlobalObject(context), natives, makeScriptValue(context, config)};
  JSValueRef mount = bootstrap ? JSObjectCallAsFunction(context, JSValueToObject(context, bootstrap, nullptr),
                                                        nullptr, 3, arguments, &exception)
                               : nullptr;
  if (!mount) {
    report(exception);
    return;
  }
  mount_ = std::make_unique<ProtectedValue>(context, mount);
}

ScriptRuntime::~ScriptRuntime() {
  mount_.reset();
  JSGlobalContextRelease(context_);
  if (currentRuntime == this) currentRuntime = nullptr;
}

bool ScriptRuntime::evaluate(const std::string& source, const std::string& sourceURL) {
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
  JSValueRef exception = nullptr;
  if (!JSObjectCallAsFunction(context_, function, nullptr, count, arguments, &exception)) report(exception);
}

void ScriptRuntime::report(JSValueRef exception) {
  if (!exception) {
    reportError_("the script engine failed without an exception", "");
    return;
  }
  ScriptException described = describeException(context_, exception);
  reportError_(described.message, described.stack);
}

JSValueRef ScriptRuntime::setTimer(size_t count, const JSValueRef arguments[]) {
  auto loop = loop_.lock();
  if (!loop || count < 3) return JSValueMakeUndefined(context_);
  auto callback = std::make_shared<ProtectedValue>(context_, arguments[0]);
  double milliseconds = JSValueToNumber(context_, arguments[1], nullptr);
  if (!std::isfinite(milliseconds) || milliseconds < 0) milliseconds = 0;
  // Far-future delays are kept within what the clock can add.
  milliseconds = std::min(milliseconds, 1e12);
  auto repeat = JSValueToBoolean(context_, arguments[2]) ? ScriptRunLoop::Repeat::Yes : ScriptRunLoop::Repeat::No;
  uint64_t id = loop->addTimer(std::chrono::microseconds(static_cast<int64_t>(milliseconds * 1000)), repeat,
                               [callback] {
                                 if (ScriptRuntime* runtime = ScriptRuntime::current()) {
                                   runtime->call(callback->object(), 0, nullptr);
                                 }
                               });
  return JSValueMakeNumber(context_, static_cast<double>(id));
}

void ScriptRuntime::clearTimer(size_t count, const JSValueRef arguments[]) {
  auto loop = loop_.lock();
  if (!loop || count < 1) return;
  auto id = toUnsignedInteger(context_, arguments[0]);
  if (id) loop->removeTimer(*id);
}

std::optional<RCTArgument> ScriptRuntime::convert(const RCTModuleData& module, const RCTModuleMethod& method,
                                                  size_t index, JSValueRef value, JSValueRef* exception) {
  const RCTDeclaredArgument& declared = method.declaration.arguments[index];
  auto fail = [&](const std::string& why) -> std::optional<RCTArgument> {
    *exception = makeError(context_, "TypeError",
                           module.name() + "." + method.scriptName + ": argument " + std::to_string(index + 1) +
                               " (" + declared.name + ") " + why);
    return std::nullopt;
  };
  const bool absent = JSValueIsNull(context_, value) || JSValueIsUndefined(context_, value);
  switch (declared.kind) {
    case RCTArgumentKind::UnsignedInteger:
      if (auto number = toUnsignedInteger(context_, value)) return RCTArgument(*number);
      return fail("must be a whole number from 0 to 2^64-1, but is " + describeValue(context_, value));
    case RCTArgumentKind::Text:
      if (absent) return RCTArgument(std::optional<std::string>());
      if (JSValueIsString(context_, value)) return RCTArgument(std::optional<std::string>(toText(context_, value)));
      return fail("must be a string, but is " + describeValue(context_, value));
    case RCTArgumentKind::Dictionary: {
      if (absent) return RCTArgument(std::optional<Value>());
      JSObjectRef object = JSValueIsObject(context_, value) ? JSValueToObject(context_, value, nullptr) : nullptr;
      if (!object || JSValueIsArray(context_, value) || JSObjectIsFunction(context_, object)) {
        return fail("must be an object, but is " + describeValue(context_, value));
      }
      JSValueRef jsonError = nullptr;
      std::optional<Value> dictionary = makeValue(context_, value, &jsonError);
      if (!dictionary || !dictionary->is_object()) {
        return fail("cannot be read as a dictionary" +
                    (jsonError ? ": " + describeException(context_, jsonError).message : std::string()));
      }
      return RCTArgument(std::move(dictionary));
    }
    case RCTArgumentKind::ResultCallback: {
      JSObjectRef function = JSValueIsObject(context_, value) ? JSValueToObject(context_, value, nullptr) : nullptr;
      if (!function || !JSObjectIsFunction(context_, function)) {
        return fail("must be a function, but is " + describeValue(context_, value));
      }
      auto sink = std::make_unique<ScriptCompletionSink>(loop_.lock(), context_, function, nullptr);
      return RCTArgument(RCTResponseSenderBlock(std::make_shared<RCTCompletionState>(std::move(sink))));
    }
    case RCTArgumentKind::PromiseResolve:
    case RCTArgumentKind::PromiseReject:
      break;  // made by callNative, never passed by the script
  }
  return fail("cannot be passed by the script");
}

JSValueRef ScriptRuntime::callNative(size_t count, const JSValueRef arguments[], JSValueRef* exception) {
  auto loop = loop_.lock();
  if (!loop || count < 2) return JSValueMakeUndefined(context_);
  auto moduleIndex = toUnsignedInteger(context_, arguments[0]);
  auto methodIndex = toUnsignedInteger(context_, arguments[1]);
  if (!moduleIndex || *moduleIndex >= modules_.size() || !methodIndex ||
      *methodIndex >= modules_[*moduleIndex]->methods().size()) {
    *exception = makeError(context_, "Error", "no such native method");
    return nullptr;
  }
  RCTModuleData& module = *modules_[*moduleIndex];
  const RCTModuleMethod& method = module.methods()[*methodIndex];
  const size_t given = count - 2;
  const size_t expected = method.declaration.scriptArgumentCount();
  if (given != expected) {
    std::string names;
    for (size_t i = 0; i < expected; ++i) names += (i ? ", " : "") + method.declaration.arguments[i].name;
    *exception = makeError(context_, "TypeError",
                           module.name() + "." + method.scriptName + " expects " + std::to_string(expected) +
                               " argument(s) (" + names + ") but got " + std::to_string(given));
    return nullptr;
  }

  std::vector<RCTArgument> converted;
  converted.reserve(method.declaration.arguments.size());
  for (size_t i = 0; i < given; ++i) {
    auto argument = convert(module, method, i, arguments[i + 2], exception);
    if (!argument) return nullptr;  // nothing queued; completions made so far are dropped
    converted.push_back(std::move(*argument));
  }

  JSValueRef result = JSValueMakeUndefined(context_);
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
  module.enqueue(*methodIndex, std::move(converted));
  return result;
}

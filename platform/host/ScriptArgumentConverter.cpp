/*
 * Converts the script's arguments of one native call, one at a time, into the C++ argument values
 * the declaration's kinds call for. Each case accepts only its own script type; any mismatch goes
 * through one failure path that builds the TypeError. A function argument becomes a result
 * callback whose completion sink protects the function and counts as work on the run loop until
 * the result is delivered or dropped. Completion kinds are never accepted from the script.
 */
#include "platform/host/ScriptArgumentConverter.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/foundation/DebugCheck.h"
#include "platform/host/ScriptCompletionSink.h"
#include "platform/host/ScriptRunLoop.h"
#include "platform/host/ScriptValues.h"

namespace {

// Gives the "but is ..." part of messages, e.g. "the number -1". Arrays and functions are tested
// before the plain-object case so that they are named apart.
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

}  // namespace

ScriptArgumentConverter::ScriptArgumentConverter(JSContextRef context, std::shared_ptr<ScriptRunLoop> loop,
                                                 const RCTModuleData& module, const RCTModuleMethod& method)
    : context_(context), loop_(std::move(loop)), module_(module), method_(method) {
  QV_DCHECK(loop_ && loop_->isCurrent());
}

std::optional<NSUInteger> ScriptArgumentConverter::toUnsignedInteger(JSContextRef context, JSValueRef value) {
  if (!JSValueIsNumber(context, value)) return std::nullopt;
  double number = JSValueToNumber(context, value, nullptr);
  // 2^64 is exactly representable as a double, while 2^64-1 is not and rounds up to 2^64. Testing
  // >= 2^64 therefore rejects everything out of range.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  // 1.5 fails the trunc test, -1 fails the sign test, NaN and Infinity fail isfinite, and -0
  // passes as 0.
  if (!std::isfinite(number) || number != std::trunc(number) || number < 0 || number >= kTwoTo64) {
    return std::nullopt;
  }
  // The value is known to be in range here, so the conversion is defined.
  return static_cast<NSUInteger>(number);
}

std::optional<RCTArgument> ScriptArgumentConverter::convert(size_t index, JSValueRef value,
                                                            JSValueRef* exception) const {
  const RCTDeclaredArgument& declared = method_.declaration.arguments[index];
  // With hypothetical names, a message reads "Camera.capture: argument 1 (count) must be a whole
  // number from 0 to 2^64-1, but is the number -1".
  auto fail = [&](const std::string& why) -> std::optional<RCTArgument> {
    *exception = makeError(context_, "TypeError",
                           module_.name() + "." + method_.scriptName + ": argument " + std::to_string(index + 1) +
                               " (" + declared.name + ") " + why);
    return std::nullopt;
  };
  // Null and undefined count as absent only for strings and dictionaries; for integers and
  // callbacks they fail.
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
      // A conversion that yields nothing, or something other than an object, fails; the JSON
      // error's message is added when there is one.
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
      // Null as the second function marks a result callback rather than a promise.
      auto sink = std::make_unique<ScriptCompletionSink>(loop_, context_, function, nullptr);
      return RCTArgument(RCTResponseSenderBlock(std::make_shared<RCTCompletionState>(std::move(sink))));
    }
    case RCTArgumentKind::PromiseResolve:
    case RCTArgumentKind::PromiseReject:
      break;  // made by the native call itself, never passed by the script
  }
  // Reached only for the completion kinds.
  return fail("cannot be passed by the script");
}

/*
 * Moves texts between engine strings and UTF-8, and Values between the engine and JSON text. It
 * also builds and describes error objects; property names and texts pass through short-lived
 * ScriptStrings.
 */
#include "platform/host/ScriptValues.h"

#include <vector>

std::string toUTF8(JSStringRef string) {
  size_t capacity = JSStringGetMaximumUTF8CStringSize(string);
  std::vector<char> buffer(capacity);
  size_t written = JSStringGetUTF8CString(string, buffer.data(), capacity);
  // written counts the terminating NUL, so one is taken off; a result of 0 gives an empty text.
  return std::string(buffer.data(), written > 0 ? written - 1 : 0);
}

std::string toText(JSContextRef context, JSValueRef value) {
  JSValueRef exception = nullptr;
  // String() can throw, as when a value's toString throws; that exception is dropped and the text
  // is empty.
  JSStringRef string = JSValueToStringCopy(context, value, &exception);
  if (!string) return {};
  std::string text = toUTF8(string);
  JSStringRelease(string);
  return text;
}

JSValueRef makeScriptValue(JSContextRef context, const Value& value) {
  // Compact JSON (indent -1), with invalid UTF-8 replaced rather than thrown on, is parsed back by
  // the engine; text that it rejects gives null.
  std::string json = value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  ScriptString text(json);
  JSValueRef result = JSValueMakeFromJSONString(context, text.get());
  return result ? result : JSValueMakeNull(context);
}

std::optional<Value> makeValue(JSContextRef context, JSValueRef value, JSValueRef* exception) {
  JSStringRef json = JSValueCreateJSONString(context, value, 0, exception);
  if (!json) return std::nullopt;
  std::string text = toUTF8(json);
  JSStringRelease(json);
  // Parsed without exceptions: text that is not valid JSON gives none and leaves *exception
  // untouched.
  Value parsed = Value::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

JSObjectRef makeError(JSContextRef context, const std::string& constructor, const std::string& message) {
  JSObjectRef global = JSContextGetGlobalObject(context);
  JSValueRef ctor = getProperty(context, global, constructor.c_str());
  JSValueRef argument = JSValueMakeString(context, ScriptString(message).get());
  JSValueRef exception = nullptr;
  JSObjectRef error = JSObjectCallAsConstructor(context, JSValueToObject(context, ctor, nullptr), 1,
                                                &argument, &exception);
  // If the named global is missing or constructing it throws, a plain Error with the same message
  // is made instead.
  return error ? error : JSObjectMakeError(context, 1, &argument, nullptr);
}

ScriptException describeException(JSContextRef context, JSValueRef exception) {
  ScriptException described{toText(context, exception), {}};
  if (JSValueIsObject(context, exception)) {
    JSObjectRef object = JSValueToObject(context, exception, nullptr);
    JSValueRef stack = getProperty(context, object, "stack");
    if (stack && !JSValueIsUndefined(context, stack)) described.stack = toText(context, stack);
  }
  return described;
}

JSValueRef getProperty(JSContextRef context, JSObjectRef object, const char* name) {
  return JSObjectGetProperty(context, object, ScriptString(name).get(), nullptr);
}

void setProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value) {
  JSObjectSetProperty(context, object, ScriptString(name).get(), value, kJSPropertyAttributeNone, nullptr);
}

// Helpers over JavaScriptCore's C API (host-internal, script thread only):
// texts, Values in and out, kept-alive values, and exception reports.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// A JSStringRef owned for its lifetime.
class ScriptString {
 public:
  explicit ScriptString(const std::string& utf8) : ref_(JSStringCreateWithUTF8CString(utf8.c_str())) {}
  ~ScriptString() { JSStringRelease(ref_); }
  ScriptString(const ScriptString&) = delete;
  ScriptString& operator=(const ScriptString&) = delete;
  JSStringRef get() const { return ref_; }

 private:
  JSStringRef ref_;
};

// A script value kept from garbage collection while this object lives. Must be
// made and destroyed on the script thread while the context lives.
class ProtectedValue {
 public:
  ProtectedValue(JSContextRef context, JSValueRef value) : context_(context), value_(value) {
    JSValueProtect(context_, value_);
  }
  ~ProtectedValue() { JSValueUnprotect(context_, value_); }
  ProtectedValue(const ProtectedValue&) = delete;
  ProtectedValue& operator=(const ProtectedValue&) = delete;
  JSValueRef get() const { return value_; }
  JSObjectRef object() const { return const_cast<JSObjectRef>(reinterpret_cast<const OpaqueJSValue*>(value_)); }

 private:
  JSContextRef context_;
  JSValueRef value_;
};

std::string toUTF8(JSStringRef string);
// The script's String(value); empty when even that throws.
std::string toText(JSContextRef context, JSValueRef value);

// The script value of a Value (deep; texts that are not valid UTF-8 get
// replacement characters).
JSValueRef makeScriptValue(JSContextRef context, const Value& value);
// The Value of a script value through JSON; absent (with *exception set) when
// the value cannot be serialised.
std::optional<Value> makeValue(JSContextRef context, JSValueRef value, JSValueRef* exception);

JSObjectRef makeError(JSContextRef context, const std::string& constructor, const std::string& message);

// The message ("TypeError: ...") and the "stack" property of a thrown value.
struct ScriptException {
  std::string message;
  std::string stack;
};
ScriptException describeException(JSContextRef context, JSValueRef exception);

JSValueRef getProperty(JSContextRef context, JSObjectRef object, const char* name);
void setProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value);

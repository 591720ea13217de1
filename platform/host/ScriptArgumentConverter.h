// ScriptArgumentConverter: turns the script's arguments of one native call
// into the arguments of the method's C++ body (host-internal).
//
// Each argument is checked against the kind its declaration gives: a whole
// number from 0 to 2^64-1, a string (null and undefined are absent), a plain
// object read through JSON (null and undefined are absent), or a function,
// which becomes a result callback. An argument of another kind sets
// `*exception` to a TypeError naming the module, the method, the argument's
// place and name, and what was passed instead.
//
// Thread safety: made and used on the script thread, within one native call;
// it keeps references to the module and the method, which must outlive it.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/host/RCTModuleData.h"

class ScriptRunLoop;

class ScriptArgumentConverter {
 public:
  // Result callbacks made by convert() count as work on `loop`.
  ScriptArgumentConverter(JSContextRef context, std::shared_ptr<ScriptRunLoop> loop, const RCTModuleData& module,
                          const RCTModuleMethod& method);

  // The argument at `index` (0-based, among the script's arguments), or
  // nothing with `*exception` set.
  std::optional<RCTArgument> convert(size_t index, JSValueRef value, JSValueRef* exception) const;

  // `value` as a whole number from 0 to 2^64-1; absent for anything else
  // (another type, negative, fractional, not finite or too large).
  static std::optional<NSUInteger> toUnsignedInteger(JSContextRef context, JSValueRef value);

 private:
  JSContextRef context_;
  std::shared_ptr<ScriptRunLoop> loop_;
  const RCTModuleData& module_;
  const RCTModuleMethod& method_;
};

// Script modules: how a native class becomes a module the script can call.
//
// A module is a class deriving from RCTBridgeModule with a public default
// constructor. Its header declares the two class-level operations:
//
//   class RCTExampleModule final : public RCTBridgeModule {
//    public:
//     static std::string moduleName();  // script-name override
//     static void load();               // class-load hook
//     void countItems(NSUInteger count, RCTPromiseResolveBlock resolve, RCTPromiseRejectBlock reject);
//   };
//
// and its source file defines them and each exported method, one record and
// one body at a time:
//
//   RCT_EXPORT_MODULE(RCTExampleModule, "")   // "" = named after the class
//
//   RCT_EXPORT_METHOD(RCTExampleModule, countItems, "countItems",
//       "count:(NSUInteger)count resolver:(RCTPromiseResolveBlock)resolve "
//       "rejecter:(RCTPromiseRejectBlock)reject")
//   void RCTExampleModule::countItems(NSUInteger count, RCTPromiseResolveBlock resolve,
//                                     RCTPromiseRejectBlock) { resolve(Value(count)); }
//
// The C++ member is named apart from the record: the host sees only the
// record, so the member can bear the script name even where the declaration
// text (kept as the record states it) begins with another keyword.
//
// Naming. A module's script name is its moduleName() when that is not empty;
// otherwise its class name, less the prefix "RCT" that the host reserves for
// its own classes ("RCTExampleModule" -> "ExampleModule", "ImageToBase64" stays
// as is). A method's script name is its record's jsName, or, when empty, the
// first keyword of its declaration.
//
// Declared types and the C++ parameter types that receive them:
//   NSUInteger             -> NSUInteger (a finite, whole script number, 0..2^64-1)
//   NSString *             -> std::optional<std::string> (null/undefined: absent)
//   NSDictionary *         -> std::optional<Value> (a plain object; null/undefined: absent)
//   RCTResponseSenderBlock -> RCTResponseSenderBlock (a script function)
//   RCTPromiseResolveBlock -> RCTPromiseResolveBlock \ the script passes the arguments
//   RCTPromiseRejectBlock  -> RCTPromiseRejectBlock  / before them and gets a promise
// Parameters may also be taken by const reference. The host checks, when it
// builds a module's method list, that the declaration's kinds match the C++
// parameters; a mismatch is a programming error that ends the process.
//
// What the host does with a module (see RCTBridge.h): the class-load hook runs
// before main (a static initialiser in the module's source file) and adds the
// class to the host's list; each bridge makes one entry per class when it
// starts and reads the records then; the instance is made on the first call,
// with a serial queue of its own on which every call's body runs, one at a
// time, in call order. An exception escaping a body is fatal: the host logs
// "[host] Fatal: exception in <Module>.<method>: <what>" and ends the process
// with _exit(70).
//
// Linking: registration happens in static initialisers that nothing else
// refers to, so module sources must reach the executable whole: build them
// into an OBJECT library (like qv_modules) or link with --whole-archive.
//
// Thread safety: registration may run on any thread; the record functions
// return constants and may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/host/RCTCompletions.h"
#include "platform/host/RCTMethodDeclaration.h"
#include "platform/host/RCTMethodInfo.h"

using NSUInteger = unsigned long;

// The interface every module class adopts.
class RCTBridgeModule {
 public:
  virtual ~RCTBridgeModule() = default;
};

// One converted argument, as the host hands it to a method body.
using RCTArgument = std::variant<NSUInteger, std::optional<std::string>, std::optional<Value>,
                                 RCTResponseSenderBlock, RCTPromiseResolveBlock, RCTPromiseRejectBlock>;

// One exported method as registered: the record-returning function, the
// argument kinds of the C++ body, and the invoker that calls the body.
struct RCTExportedMethod {
  const RCTMethodInfo* (*record)();
  std::vector<RCTArgumentKind> parameterKinds;
  std::function<void(RCTBridgeModule&, std::vector<RCTArgument>&)> invoke;
};

// What the host's list knows of a module class.
struct RCTModuleClass {
  std::string className;
  std::string (*moduleName)();
  std::function<std::shared_ptr<RCTBridgeModule>()> create;
  const std::vector<RCTExportedMethod>& (*exportedMethods)();
};

// The host's list of module classes, in registration order.
void RCTRegisterModule(RCTModuleClass moduleClass);
std::vector<RCTModuleClass> RCTGetModuleClasses();

// The module naming rule.
std::string RCTModuleScriptName(const std::string& className, const std::string& moduleNameOverride);

namespace rct_detail {

template <typename T> struct ArgumentKindOf;
template <> struct ArgumentKindOf<NSUInteger> {
  static constexpr RCTArgumentKind value = RCTArgumentKind::UnsignedInteger;
};
template <> struct ArgumentKindOf<std::optional<std::string>> {
  static constexpr RCTArgumentKind value = RCTArgumentKind::Text;
};
template <> struct ArgumentKindOf<std::optional<Value>> {
  static constexpr RCTArgumentKind value = RCTArgumentKind::Dictionary;
};
template <> struct ArgumentKindOf<RCTResponseSenderBlock> {
  static constexpr RCTArgumentKind value = RCTArgumentKind::ResultCallback;
};
template <> struct ArgumentKindOf<RCTPromiseResolveBlock> {
  static constexpr RCTArgumentKind value = RCTArgumentKind::PromiseResolve;
};
template <> struct ArgumentKindOf<RCTPromiseRejectBlock> {
  static constexpr RCTArgumentKind value = RCTArgumentKind::PromiseReject;
};

// Each module class's exported methods, filled by RCT_EXPORT_METHOD from any
// number of source files (function-local, so static initialisation order
// across files does not matter).
template <typename Module>
std::vector<RCTExportedMethod>& exportedMethodList() {
  static std::vector<RCTExportedMethod> methods;
  return methods;
}

template <typename Module>
const std::vector<RCTExportedMethod>& exportedMethods() {
  return exportedMethodList<Module>();
}

template <typename Module, typename... Params, size_t... I>
void invokeWith(Module& module, void (Module::*method)(Params...), std::vector<RCTArgument>& arguments,
                std::index_sequence<I...>) {
  (module.*method)(std::get<std::decay_t<Params>>(std::move(arguments[I]))...);
}

template <typename Module, typename... Params>
bool exportMethod(const RCTMethodInfo* (*record)(), void (Module::*method)(Params...)) {
  RCTExportedMethod exported;
  exported.record = record;
  exported.parameterKinds = {ArgumentKindOf<std::decay_t<Params>>::value...};
  exported.invoke = [method](RCTBridgeModule& module, std::vector<RCTArgument>& arguments) {
    invokeWith(static_cast<Module&>(module), method, arguments, std::index_sequence_for<Params...>{});
  };
  exportedMethodList<Module>().push_back(std::move(exported));
  return true;
}

template <typename Module>
RCTModuleClass moduleClass(const char* className) {
  return {className, &Module::moduleName, [] { return std::make_shared<Module>(); },
          &exportedMethods<Module>};
}

// Runs a class's load hook from a static initialiser.
struct ClassLoadHook {
  explicit ClassLoadHook(void (*load)()) { load(); }
};

}  // namespace rct_detail

#define RCT_CONCAT_INNER(a, b) a##b
#define RCT_CONCAT(a, b) RCT_CONCAT_INNER(a, b)

// In the module's source file: defines the script-name override (a string
// literal; "" names the module after its class) and the class-load hook, and
// runs the hook before main.
#define RCT_EXPORT_MODULE(Class, scriptName)                                   \
  std::string Class::moduleName() { return scriptName; }                      \
  void Class::load() { RCTRegisterModule(rct_detail::moduleClass<Class>(#Class)); } \
  static const rct_detail::ClassLoadHook RCT_CONCAT(rct_class_load_, __LINE__){&Class::load};

// In the module's source file, right before the body of `member`: defines the
// method's constant record (script name, possibly "", and declaration text)
// with its record-returning function, and registers both with the body.
// `member` never reaches the record or the script.
#define RCT_EXPORT_METHOD(Class, member, jsName, declaration)                           \
  static const RCTMethodInfo* RCT_CONCAT(rct_export_, __LINE__)() {                     \
    static constexpr RCTMethodInfo record{jsName, declaration, false};                  \
    return &record;                                                                     \
  }                                                                                     \
  static const bool RCT_CONCAT(rct_exported_, __LINE__) =                               \
      rct_detail::exportMethod<Class>(&RCT_CONCAT(rct_export_, __LINE__), &Class::member);

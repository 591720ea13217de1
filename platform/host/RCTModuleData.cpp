/*
 * Builds one module's method table and runs the script's calls to it on that module's serial
 * queue. The constructor checks each exported record: it must not be synchronous, it must parse,
 * and its declared argument kinds must equal the body's parameter kinds; any failure logs and ends
 * the process. enqueue makes the instance and queue on first use, counts the call as work on the
 * run loop, and posts the body. The posted task marks its thread, invokes the body, drops leftover
 * arguments and then ends the work. An exception from a body also ends the process.
 */
#include "platform/host/RCTModuleData.h"

#include <unistd.h>

#include <exception>

#include "platform/foundation/DebugCheck.h"
#include "platform/foundation/NSLog.h"
#include "platform/host/ScriptRunLoop.h"

namespace {

// EX_SOFTWARE: the process ends at once, without running static destructors
// that could wait on the very queue that failed.
constexpr int kFatalExitStatus = 70;

// Set on a module queue's thread by its first task; the thread runs nothing
// else for the rest of its life.
thread_local bool onModuleQueue = false;

[[noreturn]] void fatal(const std::string& message) {
  NSLog("[host] Fatal: " + message);
  _exit(kFatalExitStatus);
}

// {Text, ResultCallback} gives "(a string, a function)"; an empty list gives "()".
std::string describeKinds(const std::vector<RCTArgumentKind>& kinds) {
  std::string text;
  for (RCTArgumentKind kind : kinds) {
    if (!text.empty()) text += ", ";
    text += RCTArgumentKindName(kind);
  }
  return "(" + text + ")";
}

}  // namespace

RCTModuleData::RCTModuleData(RCTModuleClass moduleClass, std::weak_ptr<ScriptRunLoop> loop)
    : class_(std::move(moduleClass)),
      name_(RCTModuleScriptName(class_.className, class_.moduleName())),
      loop_(std::move(loop)) {
  // Checks both that the loop still exists and that the constructor runs on its thread.
  QV_DCHECK(loop_.lock() && loop_.lock()->isCurrent());
  for (const RCTExportedMethod& exported : class_.exportedMethods()) {
    const RCTMethodInfo* record = exported.record();
    const std::string where = class_.className + " record \"" + record->objcName + "\"";
    if (record->isSync) fatal(where + ": the host runs only asynchronous methods");
    RCTMethodDeclarationResult parsed = RCTParseMethodDeclaration(record->objcName);
    if (!parsed.declaration) fatal(where + ": " + parsed.error);
    std::vector<RCTArgumentKind> declared;
    for (const auto& argument : parsed.declaration->arguments) declared.push_back(argument.kind);
    // Whole lists are compared, completions included and in order, so a body taking NSUInteger
    // where the record declares NSString * ends the process.
    if (declared != exported.parameterKinds) {
      fatal(where + " declares " + describeKinds(declared) + " but its body takes " +
            describeKinds(exported.parameterKinds));
    }
    // An empty jsName falls back to the first keyword: "count:(NSUInteger)count ..." is called
    // "count" in script.
    std::string scriptName = *record->jsName ? std::string(record->jsName) : parsed.declaration->firstKeyword;
    methods_.push_back({std::move(scriptName), std::move(*parsed.declaration), &exported});
  }
}

RCTModuleData::~RCTModuleData() = default;

bool RCTModuleData::isOnModuleQueue() { return onModuleQueue; }

void RCTModuleData::enqueue(size_t methodIndex, std::vector<RCTArgument> arguments) {
  QV_DCHECK(loop_.lock() && loop_.lock()->isCurrent());
  // Created lazily on the script thread, so modules that are never called get neither an instance
  // nor a thread.
  if (!instance_) {
    instance_ = class_.create();
    queue_ = std::make_unique<SerialDispatchQueue>("host.module." + name_);
  }
  auto loop = loop_.lock();
  // When the loop is gone, the call is dropped without running.
  if (!loop) return;
  // Counted before posting, so the loop cannot look idle between this call and the body's return.
  loop->beginWork();
  const RCTModuleMethod& method = methods_[methodIndex];
  // method is captured by reference into methods_, so methods_ must not change while calls are
  // queued. The instance is shared, keeping it alive for the task.
  queue_->async([instance = instance_, &method, moduleName = name_, weakLoop = loop_,
                 arguments = std::move(arguments)]() mutable {
    onModuleQueue = true;
    try {
      method.exported->invoke(*instance, arguments);
    } catch (const std::exception& error) {
      fatal("exception in " + moduleName + "." + method.scriptName + ": " + error.what());
    } catch (...) {
      fatal("exception in " + moduleName + "." + method.scriptName + ": (not a std::exception)");
    }
    // Completions the body did not keep are dropped here, before the call
    // stops counting as work.
    arguments.clear();
    // The loop may be gone by now, in which case there is no counter left to decrement.
    if (auto loop = weakLoop.lock()) loop->endWork();
  });
}

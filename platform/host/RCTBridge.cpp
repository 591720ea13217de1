/*
 * Builds a bridge and runs its script on a serial run loop that a heap-held Core owns. start asks
 * the delegate once, then posts the first task: it makes the module entries and the runtime, then
 * loads and evaluates the bundle. mountComponent's tasks queue behind it. Each load or script
 * error passes through Core::reportError, which logs it and keeps only the first message. The
 * destructor stops the loop before clearing the modules.
 */
#include "platform/host/RCTBridge.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/foundation/DebugCheck.h"
#include "platform/foundation/NSLog.h"
#include "platform/host/RCTModuleData.h"
#include "platform/host/ScriptRunLoop.h"
#include "platform/host/ScriptRuntime.h"

// By default there is no factory, so executorFactory() stays null.
std::shared_ptr<RCTJavaScriptExecutorFactory> RCTBridgeDelegate::jsExecutorFactoryForBridge(RCTBridge&) {
  return nullptr;
}

struct RCTBridge::Core {
  // Owned by the script thread once started; released there when it stops.
  std::unique_ptr<ScriptRuntime> runtime;
  // Made on the script thread; destroyed after it has stopped.
  std::vector<std::unique_ptr<RCTModuleData>> modules;
  mutable std::mutex errorMutex;
  std::optional<std::string> firstError;  // guarded by errorMutex
  // The script thread; its exit hook releases `runtime`.
  std::shared_ptr<ScriptRunLoop> loop;

  // Every error is logged, but only the first message is stored, under the lock; the stack is
  // logged and never kept.
  void reportError(const std::string& message, const std::string& stack) {
    NSLog("[host] Script error: " + message);
    if (!stack.empty()) NSLog("[host] Script stack: " + stack);
    std::lock_guard lock(errorMutex);
    if (!firstError) firstError = message;
  }
};

namespace {

// Reads the whole file as bytes; on failure it returns nullopt and sets `error`, to the errno text
// when the open fails.
std::optional<std::string> readFile(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return contents.str();
}

}  // namespace

std::shared_ptr<RCTBridge> RCTBridge::initWithDelegate(RCTBridgeDelegate* delegate,
                                                       std::optional<Value> launchOptions) {
  // The constructor is private, so make_shared cannot reach it and the pointer is built from
  // `new`.
  std::shared_ptr<RCTBridge> bridge(new RCTBridge(delegate, std::move(launchOptions)));
  bridge->start();
  return bridge;
}

RCTBridge::RCTBridge(RCTBridgeDelegate* delegate, std::optional<Value> launchOptions)
    : delegate_(delegate), launchOptions_(std::move(launchOptions)) {}

RCTBridge::~RCTBridge() {
  QV_DCHECK(!RCTModuleData::isOnModuleQueue());  // the queue would join itself
  // The loop stops before the modules are cleared, because the runtime, released by the loop's
  // exit hook, was built over `core->modules`.
  core_->loop->stop();
  core_->modules.clear();
}

void RCTBridge::start() {
  if (delegate_) {
    bundleURL_ = delegate_->sourceURLForBridge(*this);
    executorFactory_ = delegate_->jsExecutorFactoryForBridge(*this);
  }
  core_ = std::make_unique<Core>();
  Core* core = core_.get();
  // The hook and the tasks hold a raw Core pointer; the destructor stops the loop while core_ is
  // still alive.
  core->loop = std::make_shared<ScriptRunLoop>([core] { core->runtime.reset(); });

  // The URL is captured by value, so the task reads no bridge field after start returns.
  core->loop->post([core, url = bundleURL_] {
    // Modules and runtime get a weak pointer, so they do not keep the loop alive.
    std::weak_ptr<ScriptRunLoop> loop = core->loop;
    for (RCTModuleClass& moduleClass : RCTGetModuleClasses()) {
      auto module = std::make_unique<RCTModuleData>(std::move(moduleClass), loop);
      bool taken = false;
      // A linear scan by script name; if two classes map to one name, the first kept stays and the
      // later one is logged and skipped.
      for (const auto& other : core->modules) taken = taken || other->name() == module->name();
      if (taken) {
        NSLog("[host] Two module classes use the script name \"" + module->name() + "\"; the first one is kept");
        continue;
      }
      core->modules.push_back(std::move(module));
    }
    // The runtime is made before the bundle checks, so even when loading fails, later mount tasks
    // find one.
    core->runtime = std::make_unique<ScriptRuntime>(
        core->modules, loop,
        [core](const std::string& message, const std::string& stack) { core->reportError(message, stack); });

    // Each load failure is reported and ends the task; the runtime stays without a bundle.
    if (!url) {
      core->reportError("No script bundle: the bridge's delegate gave no bundle URL", "");
      return;
    }
    std::optional<std::string> path = url->path();
    if (!path) {
      core->reportError("The script bundle URL is not a file URL: " + url->absoluteString(), "");
      return;
    }
    std::string error;
    std::optional<std::string> source = readFile(*path, error);
    if (!source) {
      core->reportError("Could not read the script bundle " + *path + ": " + error, "");
      return;
    }
    core->runtime->evaluate(*source, url->absoluteString());
  });
}

std::optional<std::string> RCTBridge::waitUntilIdle() {
  // A call on a module queue counts as work, so waiting there never ends.
  QV_DCHECK(!RCTModuleData::isOnModuleQueue());
  // The error is read after the wait, so it covers every task that ran before idle.
  core_->loop->waitUntilIdle();
  return scriptError();
}

bool RCTBridge::isIdle() const { return core_->loop->isIdle(); }

std::optional<std::string> RCTBridge::scriptError() const {
  // This lock pairs with the one in reportError, which writes from the script thread.
  std::lock_guard lock(core_->errorMutex);
  return core_->firstError;
}

void RCTBridge::mountComponent(std::string name, Value properties, std::function<void(bool)> onMounted) {
  Core* core = core_.get();
  // Queued after the bundle's own task, so it runs once the bundle has run.
  core->loop->post([core, name = std::move(name), properties = std::move(properties),
                    onMounted = std::move(onMounted)] {
    // `mounted` is false when no runtime exists or when mount refuses.
    bool mounted = core->runtime && core->runtime->mount(name, properties);
    if (onMounted) onMounted(mounted);
  });
}

/*
 * Keeps a process-wide list of module classes behind a mutex, and derives a module's script name.
 * Both the list and the mutex are function-local statics, made on first use, so registering from
 * static initialisers in other files does not depend on initialisation order.
 */
#include <mutex>
#include <string_view>

#include "platform/host/RCTBridgeModule.h"

namespace {

constexpr std::string_view kReservedPrefix = "RCT";

std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<RCTModuleClass>& registeredClasses() {
  static std::vector<RCTModuleClass> classes;
  return classes;
}

}  // namespace

void RCTRegisterModule(RCTModuleClass moduleClass) {
  std::lock_guard lock(registryMutex());
  registeredClasses().push_back(std::move(moduleClass));
}

std::vector<RCTModuleClass> RCTGetModuleClasses() {
  std::lock_guard lock(registryMutex());
  // Returns a copy taken under the lock, so callers iterate without holding it.
  return registeredClasses();
}

std::string RCTModuleScriptName(const std::string& className, const std::string& moduleNameOverride) {
  if (!moduleNameOverride.empty()) return moduleNameOverride;
  // An override wins; otherwise "RCTCamera" becomes "Camera", and "RCT" alone becomes "".
  if (className.starts_with(kReservedPrefix)) return className.substr(kReservedPrefix.size());
  return className;
}

/*
 * Maps delegate class names to factories under one mutex. Registration keeps the first factory
 * under a name, and lookup runs the factory outside the lock.
 */
#include "platform/uikit/UIApplicationDelegateRegistry.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  // The transparent comparator lets find take a string_view without building a std::string.
  std::map<std::string, UIApplicationDelegateFactory, std::less<>> factories;  // guarded by mutex
};

// Built on first use: registrations run from other files' static initialisers.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void UIRegisterApplicationDelegateClass(std::string name, UIApplicationDelegateFactory factory) {
  std::lock_guard lock(registry().mutex);
  // try_emplace leaves an existing entry untouched, so a repeated name keeps the first factory.
  registry().factories.try_emplace(std::move(name), std::move(factory));
}

std::shared_ptr<UIApplicationDelegate> UIMakeApplicationDelegate(std::string_view name) {
  UIApplicationDelegateFactory factory;
  {
    std::lock_guard lock(registry().mutex);
    auto found = registry().factories.find(name);
    if (found == registry().factories.end()) return nullptr;
    // The factory is copied so the delegate is made after the lock is released.
    factory = found->second;
  }
  return factory();
}

// Application delegate classes by name, so that UIApplicationMain can make the
// delegate from a class name, as the phone does from NSStringFromClass.
//
// A delegate class T names itself with `static constexpr std::string_view
// kClassName` and registers from a static initialiser of its own source file:
//     static const UIApplicationDelegateRegistration<AppDelegate> registration;
// Registration happens before main; lookups are thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/UIApplicationDelegate.h"

using UIApplicationDelegateFactory = std::function<std::shared_ptr<UIApplicationDelegate>()>;

// A second class under a taken name is refused (the first one is kept).
void UIRegisterApplicationDelegateClass(std::string name, UIApplicationDelegateFactory factory);
// A new delegate of the class registered under `name`, or null when none is.
std::shared_ptr<UIApplicationDelegate> UIMakeApplicationDelegate(std::string_view name);

template <typename T>
std::string NSStringFromClass() {
  return std::string(T::kClassName);
}

template <typename T>
struct UIApplicationDelegateRegistration {
  UIApplicationDelegateRegistration() {
    UIRegisterApplicationDelegateClass(NSStringFromClass<T>(), [] { return std::make_shared<T>(); });
  }
};

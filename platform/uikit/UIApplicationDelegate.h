// UIApplicationDelegate: the object that the application tells about its life
// cycle. This platform has one event: launch.
//
// The application owns its delegate (std::shared_ptr) for the life of the
// run. Called on the main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Value.h"

class UIApplication;
class UIWindow;

class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;

  // `launchOptions` is none when the application was started plainly. The
  // answer is kept by the application's caller only; the run goes on either way.
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application,
                                                        const std::optional<Value>& launchOptions) = 0;

  // The delegate's window, when it keeps one.
  virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};

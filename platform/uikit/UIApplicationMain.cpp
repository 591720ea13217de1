/*
 * Runs an application from the command line. It parses options, makes the named delegate and
 * applies settings, then launches the delegate. It waits on the run loop for a signal or for the
 * key window's script host to go idle, and turns the outcome into an exit status.
 */
#include "platform/uikit/UIApplicationMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/host/RCTBridge.h"
#include "platform/host/RCTConsole.h"
#include "platform/uikit/MainRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegateRegistry.h"
#include "platform/uikit/UIApplicationOptions.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Exit status for a script error or an unknown class name.
constexpr int kStatusScriptFailed = 1;
// Exit status when the options do not parse.
constexpr int kStatusBadOptions = 2;

void applySettings(const UIApplicationOptions& options) {
  PlatformSettings::setMainBundleResourcePath(options.mainBundle);
  PlatformSettings::setPhotoLibraryFolder(options.photoLibrary);
  PlatformSettings::setSystemVersion(options.systemVersion);
  RCTSetConsoleOutput(RCTConsoleOutput::Terminal);
}

// The bridge of the script that the key window shows: window -> root view
// controller -> view -> host root view -> bridge.
std::shared_ptr<RCTBridge> bridgeOfKeyWindow(UIApplication& application) {
  const std::shared_ptr<UIWindow> window = application.keyWindow();
  // Without a key window or root view controller there is no script host, so the run loop sees a
  // null bridge.
  if (!window || !window->rootViewController()) return nullptr;
  const std::shared_ptr<UIView> view = window->rootViewController()->view();
  return view->rootView() ? view->rootView()->bridge() : nullptr;
}

[[noreturn]] void endBySignal(int signal) {
  const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
  NSLog(std::string("[application] Stopped by ") + name);
  // _Exit does not flush stdio, so buffered output is written out first.
  std::fflush(stdout);
  std::fflush(stderr);
  // No orderly shutdown: module calls may still be running, and nothing is kept.
  std::_Exit(128 + signal);
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
  // A missing argv[0] falls back to a fixed name in messages.
  const char* program = argc > 0 && argv[0] ? argv[0] : "app";
  auto parsed = UIApplicationParseOptions(argc, argv);
  if (auto* error = std::get_if<UIApplicationOptionsError>(&parsed)) {
    std::fprintf(stderr, "%s: %s\nusage: %s [options]\n%s", program, error->message.c_str(), program,
                 kUIApplicationUsage);
    return kStatusBadOptions;
  }
  const auto& options = std::get<UIApplicationOptions>(parsed);
  if (options.help) {
    std::printf("usage: %s [options]\n%s", program, kUIApplicationUsage);
    return 0;
  }
  // Only the built-in application class is accepted; no name at all means the default class.
  if (principalClassName && *principalClassName != "UIApplication") {
    NSLog("[application] No application class named \"" + *principalClassName + "\"");
    return kStatusScriptFailed;
  }
  std::shared_ptr<UIApplicationDelegate> delegate =
      delegateClassName ? UIMakeApplicationDelegate(*delegateClassName) : nullptr;
  // A named but unregistered delegate stops the run. With no name there is no delegate, and the
  // loop returns as soon as it starts.
  if (delegateClassName && !delegate) {
    NSLog("[application] No application delegate class named \"" + *delegateClassName + "\"");
    return kStatusScriptFailed;
  }

  // Settings are in place before launch, so the delegate and its script host see them.
  applySettings(options);
  // The handlers go in before launch, so a signal during launch is written to the pipe and read
  // once run starts.
  MainRunLoop loop;
  UIApplication& application = UIApplication::sharedApplication();
  application.setDelegate(delegate);
  if (delegate) delegate->applicationDidFinishLaunchingWithOptions(application, std::nullopt);

  // The bridge is looked up only after launch, because the delegate makes its window key during
  // launch.
  std::shared_ptr<RCTBridge> bridge = bridgeOfKeyWindow(application);
  const MainRunLoop::Stop stop = loop.run(bridge);
  if (stop.reason == MainRunLoop::Stop::Reason::Signal) endBySignal(stop.signal);

  int status = 0;
  if (bridge) {
    if (std::optional<std::string> error = bridge->scriptError()) {
      // A missing bundle URL explains the error, so the hint is logged before the error itself.
      if (!bridge->bundleURL()) {
        NSLog("[application] No script bundle: " + NSBundle::mainBundle().resourcePath().string() +
              " holds no main.jsbundle (see --main-bundle)");
      }
      NSLog("[application] Ended with an error: " + *error);
      status = kStatusScriptFailed;
    }
  }
  // Releasing the delegate releases its window and, through it, the script host.
  bridge.reset();
  application.setDelegate(nullptr);
  return status;
}

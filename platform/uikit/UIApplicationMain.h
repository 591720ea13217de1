// UIApplicationMain: runs an application, from the process's options to its end.
//
// 1. Reads the platform's options from argv (UIApplicationOptions.h) and writes
//    them into the platform settings (PlatformSettings.h): the main bundle's
//    folder, the photo library's folder, the system version; the script's
//    console goes to the terminal (RCTConsole.h).
// 2. Makes the delegate of the class registered under `delegateClassName`
//    (UIApplicationDelegateRegistry.h) and gives it to the shared application.
// 3. Calls applicationDidFinishLaunchingWithOptions on the calling (main)
//    thread, with no launch options: the process was started plainly.
// 4. Runs the main run loop until the process ends:
//    - SIGINT or SIGTERM: logs the signal and ends the process at once with
//      status 128 + the signal's number (130, 143), without returning;
//    - the script host has nothing left to do (the key window's root view's
//      bridge is idle; with no such bridge, at once): the delegate is released
//      and the status returned.
//
// Status: 0 when the script ran without error; 1 when the script host reports
// an error (no bundle, a script error; the host has logged it) or no delegate
// class has the given name; 2 for bad options (the usage is printed); 0 after
// --help. Every failure logs a line that says what went wrong.
//
// `principalClassName` none means the platform's UIApplication, the only
// application class there is. Call from the main thread, one run at a time.
#pragma once

#include <optional>
#include <string>

int UIApplicationMain(int argc, char* argv[], std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName);

// The platform's command-line options, read by UIApplicationMain:
//   --photo-library DIR     the photo library's folder
//                           (default: the sample library the app ships,
//                           <resources>/SampleLibrary)
//   --main-bundle DIR       the folder of the app's resources, which holds
//                           main.jsbundle (default: "resources" beside the
//                           executable)
//   --system-version X.Y    the version of the running system (default 17.0)
//   --help                  print the usage and end
// The app's own code reads no options; these set the platform.
//
// Pure functions; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/OperatingSystemVersion.h"

struct UIApplicationOptions {
  std::filesystem::path photoLibrary;
  std::filesystem::path mainBundle;
  OperatingSystemVersion systemVersion = kDefaultSystemVersion;
  bool help = false;
};

struct UIApplicationOptionsError {
  std::string message;
};

// The folder "resources" beside the running executable.
std::filesystem::path UIApplicationDefaultResourceFolder();

// Reads argv[1..argc-1]. Folders must exist; a bad or unknown option, or a
// missing value, gives an error that names it.
std::variant<UIApplicationOptions, UIApplicationOptionsError> UIApplicationParseOptions(int argc,
                                                                                     const char* const argv[]);

extern const char* const kUIApplicationUsage;

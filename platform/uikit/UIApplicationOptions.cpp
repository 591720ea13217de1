/*
 * Parses the platform's command-line options into a UIApplicationOptions value, or into an error
 * that names the first bad argument. Defaults are set before any argument is read: the main bundle
 * is the "resources" folder beside the executable, and the photo library is that folder's
 * "SampleLibrary". Because the photo library default is fixed at that point, a later --main-bundle
 * does not move it. Each flag that takes a value consumes the next argument; folders are checked
 * to exist, and versions go through OperatingSystemVersion::parse.
 */
#include "platform/uikit/UIApplicationOptions.h"

#include <string_view>
#include <system_error>

const char* const kUIApplicationUsage =
    "options:\n"
    "  --photo-library DIR   the photo library's folder (default: the sample library the app ships)\n"
    "  --main-bundle DIR     the folder that holds main.jsbundle (default: \"resources\" beside the executable)\n"
    "  --system-version X.Y  the version of the running system (default: 17.0)\n"
    "  --help                print this text\n";

namespace {

std::optional<UIApplicationOptionsError> readFolder(std::string_view flag, std::string_view value,
                                                    std::filesystem::path& out) {
  std::error_code error;
  // An empty value is refused before the filesystem is asked. The error_code overload makes a
  // failing lookup, such as a missing path, give false instead of throwing.
  if (value.empty() || !std::filesystem::is_directory(value, error)) {
    return UIApplicationOptionsError{std::string(flag) + ": \"" + std::string(value) + "\" is not a folder"};
  }
  out = value;
  return std::nullopt;
}

}  // namespace

std::filesystem::path UIApplicationDefaultResourceFolder() {
  std::error_code error;
  // /proc/self/exe links to the running executable on Linux. If it cannot be read, the relative
  // path "resources" is used, resolved against the working directory.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path("resources") : executable.parent_path() / "resources";
}

std::variant<UIApplicationOptions, UIApplicationOptionsError> UIApplicationParseOptions(int argc,
                                                                                     const char* const argv[]) {
  UIApplicationOptions options;
  options.mainBundle = UIApplicationDefaultResourceFolder();
  options.photoLibrary = options.mainBundle / "SampleLibrary";
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Help only sets a flag and parsing goes on, so a bad option after it still gives an error.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    if (flag != "--photo-library" && flag != "--main-bundle" && flag != "--system-version") {
      return UIApplicationOptionsError{"unknown option \"" + std::string(flag) + "\""};
    }
    // A value flag that is the last argument has nothing to read: argv {"app", "--main-bundle"}
    // has argc 2 and i 1, so i + 1 >= argc.
    if (i + 1 >= argc) return UIApplicationOptionsError{std::string(flag) + " needs a value"};
    const std::string_view value = argv[++i];
    std::optional<UIApplicationOptionsError> error;
    if (flag == "--photo-library") {
      error = readFolder(flag, value, options.photoLibrary);
    } else if (flag == "--main-bundle") {
      error = readFolder(flag, value, options.mainBundle);
    } else if (auto version = OperatingSystemVersion::parse(value)) {
      options.systemVersion = *version;
    } else {
      error = UIApplicationOptionsError{"--system-version: \"" + std::string(value) + "\" is not a version like 16.4"};
    }
    // The first error ends parsing; later arguments are never looked at.
    if (error) return *error;
  }
  return options;
}

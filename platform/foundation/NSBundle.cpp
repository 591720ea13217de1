#include "platform/foundation/NSBundle.h"

#include <mutex>
#include <system_error>

namespace {

std::filesystem::path defaultResourcePath() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "resources";
  return executable.parent_path() / "resources";
}

std::mutex& resourcePathMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& resourcePathSetting() {
  static std::filesystem::path folder = defaultResourcePath();
  return folder;
}

bool isSafeNamePart(std::string_view part) {
  return part.find('/') == std::string_view::npos && part.find("..") == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

}  // namespace

NSBundle NSBundle::mainBundle() {
  std::lock_guard lock(resourcePathMutex());
  return NSBundle(resourcePathSetting());
}

void NSBundle::setMainBundleResourcePath(std::filesystem::path folder) {
  std::lock_guard lock(resourcePathMutex());
  resourcePathSetting() = std::move(folder);
}

std::optional<NSURL> NSBundle::URLForResource(std::string_view name,
                                              std::string_view extension) const {
  if (name.empty() || !isSafeNamePart(name) || !isSafeNamePart(extension)) return std::nullopt;
  std::string fileName(name);
  if (!extension.empty()) {
    fileName += '.';
    fileName += extension;
  }
  const std::filesystem::path file = resourcePath_ / fileName;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  return NSURL::fileURLWithPath(file.string());
}

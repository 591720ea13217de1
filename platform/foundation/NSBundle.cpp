/*
 * Resolves a resource name against the bundle's folder: names that could reach outside it are
 * refused, name and extension are joined, and a file URL is given only for an existing file.
 */
#include "platform/foundation/NSBundle.h"

#include <system_error>

#include "platform/foundation/PlatformSettings.h"

namespace {

bool isSafeNamePart(std::string_view part) {
  return part.find('/') == std::string_view::npos && part.find("..") == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

}  // namespace

NSBundle NSBundle::mainBundle() { return NSBundle(PlatformSettings::mainBundleResourcePath()); }

std::optional<NSURL> NSBundle::URLForResource(std::string_view name,
                                              std::string_view extension) const {
  // An empty extension passes the check and yields "<name>" alone; an empty name never does.
  if (name.empty() || !isSafeNamePart(name) || !isSafeNamePart(extension)) return std::nullopt;
  std::string fileName(name);
  if (!extension.empty()) {
    fileName += '.';
    fileName += extension;
  }
  const std::filesystem::path file = resourcePath_ / fileName;
  std::error_code error;
  // With the error_code form, a failure to check the file counts as missing instead of throwing.
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  return NSURL::fileURLWithPath(file.string());
}

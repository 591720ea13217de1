// NSBundle: the application's main bundle, a folder of resources.
//
// The folder is a platform setting (PlatformSettings::mainBundleResourcePath,
// set by the application start-up from its options); until then it is the
// folder "resources" beside the executable.
//
// A plain value type. mainBundle is thread-safe; a bundle keeps the folder it
// was made with.
// Errors: URLForResource gives no URL when the file does not exist, or when
// the name or extension is empty where it may not be, or holds "/", ".." or
// a NUL byte (a resource name never reaches outside the folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/NSURL.h"

class NSBundle {
 public:
  static NSBundle mainBundle();

  const std::filesystem::path& resourcePath() const { return resourcePath_; }

  // The file "<name>.<extension>" of the bundle's folder ("<name>" alone for
  // an empty extension).
  std::optional<NSURL> URLForResource(std::string_view name, std::string_view extension) const;

 private:
  explicit NSBundle(std::filesystem::path resourcePath) : resourcePath_(std::move(resourcePath)) {}
  std::filesystem::path resourcePath_;
};

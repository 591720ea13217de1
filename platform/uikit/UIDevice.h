// The running system's version and the platform's availability test.
//
// The version is a platform setting (UIApplicationMain sets it from its
// --system-version option, so that the app can run as an older system);
// until set it is kDefaultSystemVersion. Thread-safe.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

struct OperatingSystemVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;

  // "X", "X.Y" or "X.Y.Z" with decimal components; none for anything else.
  static std::optional<OperatingSystemVersion> parse(std::string_view text);
  std::string text() const;  // "X.Y.Z"

  friend auto operator<=>(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

inline constexpr OperatingSystemVersion kDefaultSystemVersion{17, 0, 0};

class UIDevice {
 public:
  static OperatingSystemVersion systemVersion();
  static void setSystemVersion(OperatingSystemVersion version);
};

// The availability test: true when the running system is `version` or later.
bool isSystemVersionAvailable(OperatingSystemVersion version);

// OperatingSystemVersion: a system version as a value ("17.0.0").
//
// A plain value type; parse and text are pure functions. The running system's
// version is a platform setting (PlatformSettings::systemVersion), read by
// UIDevice.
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

/*
 * Parses dotted version text into up to three non-negative components and leaves any missing ones
 * at 0.
 */
#include "platform/foundation/OperatingSystemVersion.h"

#include <charconv>
#include <iterator>

namespace {

bool parseComponent(std::string_view text, int& out) {
  // Six digits at most keep a component within int, so 999999 is the largest one accepted.
  if (text.empty() || text.size() > 6) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Trailing text such as "2a" fails the end check.
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::optional<OperatingSystemVersion> OperatingSystemVersion::parse(std::string_view text) {
  OperatingSystemVersion version;
  int* components[] = {&version.major, &version.minor, &version.patch};
  size_t index = 0;
  for (;;) {
    if (index == std::size(components)) return std::nullopt;
    const size_t dot = text.find('.');
    if (!parseComponent(text.substr(0, dot), *components[index])) return std::nullopt;
    if (dot == std::string_view::npos) return version;
    text.remove_prefix(dot + 1);
    ++index;
  }
}

std::string OperatingSystemVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

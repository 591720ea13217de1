#include "platform/foundation/NSURL.h"

#include <cctype>
#include <filesystem>

namespace {

constexpr std::string_view kFileScheme = "file://";

bool isUnreservedPathCharacter(unsigned char c) {
  return std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NSURL NSURL::fileURLWithPath(const std::string& path) {
  // A relative path is resolved against the current directory, and "." and ".." segments are
  // removed before encoding.
  const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  std::string text(kFileScheme);
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : absolute) {
    if (isUnreservedPathCharacter(c)) {
      text += static_cast<char>(c);
    } else {
      text += '%';
      // Each other byte becomes % and two upper-case hex digits. For a space, 0x20, 0x20 >> 4 = 2
      // and 0x20 & 15 = 0, which gives "%20".
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  }
  return NSURL(text);
}

bool NSURL::isFileURL() const { return text_.starts_with(kFileScheme); }

std::optional<std::string> NSURL::path() const {
  if (!isFileURL()) return std::nullopt;
  std::string path;
  const std::string_view encoded = std::string_view(text_).substr(kFileScheme.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    // A % that lacks two hex digits after it is kept as written.
    if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 && hexValue(encoded[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  return path;
}

#include "platform/photos/LibraryIdentifier.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
size_t validSequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Only the upper-case digits that encoding writes.
std::optional<unsigned char> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::string identifierForRelativePath(std::string_view relativePath) {
  std::string identifier;
  identifier.reserve(relativePath.size());
  size_t i = 0;
  while (i < relativePath.size()) {
    const size_t length = validSequenceLength(relativePath.substr(i));
    if (length > 0 && relativePath[i] != '%') {
      identifier.append(relativePath.substr(i, length));
      i += length;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(relativePath[i]));
      identifier += escaped;
      ++i;
    }
  }
  return identifier;
}

std::optional<std::string> relativePathForIdentifier(std::string_view identifier) {
  std::string relativePath;
  relativePath.reserve(identifier.size());
  for (size_t i = 0; i < identifier.size(); ++i) {
    if (identifier[i] != '%') {
      relativePath += identifier[i];
      continue;
    }
    if (i + 2 >= identifier.size()) return std::nullopt;
    const std::optional<unsigned char> high = hexDigit(identifier[i + 1]);
    const std::optional<unsigned char> low = hexDigit(identifier[i + 2]);
    if (!high || !low) return std::nullopt;
    relativePath += static_cast<char>(*high << 4 | *low);
    i += 2;
  }
  // Decoding accepts more spellings than encoding writes ("%41" for "A",
  // "%2F" for a folder separator); only the one that encoding gives back
  // names the file, so that a lookup finds exactly what a listing shows.
  if (relativePath.find('\0') != std::string::npos) return std::nullopt;
  if (identifierForRelativePath(relativePath) != identifier) return std::nullopt;
  return relativePath;
}

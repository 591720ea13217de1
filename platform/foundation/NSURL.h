// NSURL: a URL held as its text, with the file-URL helpers the platform needs
// (the main bundle's resources, the script bundle's location).
//
// A plain value type; thread-safe to read.
#pragma once

#include <optional>
#include <string>

class NSURL {
 public:
  // A file URL for an absolute or relative filesystem path ("file://" + the
  // absolute path, percent-encoded where a URL needs it).
  static NSURL fileURLWithPath(const std::string& path);
  // Any text; no validation beyond keeping it.
  static NSURL URLWithString(const std::string& text) { return NSURL(text); }

  const std::string& absoluteString() const { return text_; }
  bool isFileURL() const;
  // The decoded filesystem path of a file URL; absent for other URLs.
  std::optional<std::string> path() const;

  friend bool operator==(const NSURL&, const NSURL&) = default;

 private:
  explicit NSURL(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

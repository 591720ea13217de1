// ScratchFolder: a fresh folder under the temporary directory for one test,
// removed with everything in it when the object goes (files the test made
// unreadable included: removal needs only the folders to be writable).
//
// Not thread-safe for writing; the path may be read from any thread. Throws
// std::runtime_error when the folder cannot be made.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class ScratchFolder {
 public:
  // The folder's name starts with `prefix`, so a leftover tells who made it.
  explicit ScratchFolder(std::string_view prefix = "qv-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `text` into the file `name` of the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// The whole content of `file`; throws std::runtime_error when it cannot be read.
std::string readTextFile(const std::filesystem::path& file);

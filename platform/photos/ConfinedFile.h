// Opening and reading files strictly below a folder (internal to the photo
// library).
//
// Every component of the relative path is opened with O_NOFOLLOW from the
// folder down, so neither a symbolic link nor a ".." can lead outside the
// folder, even if the tree changes after it was listed. What an entry is gets
// checked (without following links) before it is opened, so a device, FIFO or
// socket is never opened. Thread-safe; reports failures through return values
// (never throws).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "platform/foundation/NSData.h"

// Owns one file descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// What identifies one version of a file: when any of these changes, what was
// read from the file is stale.
struct FileStamp {
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtimeNanoseconds = 0;

  static FileStamp of(const struct stat& info);
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Whether a path component can name an entry of its folder: not empty, "."
// or "..". Opening a file below the folder and walking it refuse the same
// steps by this one rule.
inline bool isEntryName(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

// Opens the library folder itself (a link to it is followed: the setting
// names the folder, and the confinement starts below it).
UniqueFd openLibraryFolder(const std::string& folder);

// Opens the entry `name` of the folder `folderFd` when it is a folder and no
// symbolic link. Invalid (with errno set) otherwise.
UniqueFd openSubfolderAt(int folderFd, const char* name);

// Opens the regular file `relativePath` ("/"-separated, as the walk gives it)
// below `folder` for reading. Invalid (with errno set) when a component is
// missing, empty, a symbolic link, "." or "..", or the end is no regular file.
UniqueFd openFileBelow(const std::string& folder, std::string_view relativePath);

// Reads the whole file, or at most maxBytes when given, into a block of the
// FileBytesArena. Null on a read error; throws std::bad_alloc when the
// memory cannot be had.
NSDataPtr readFromFd(int fd, std::optional<size_t> maxBytes = std::nullopt);

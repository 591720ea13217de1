#include "platform/photos/ConfinedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/photos/FileBytesArena.h"

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FileStamp FileStamp::of(const struct stat& info) {
  return FileStamp{static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
                   static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                       info.st_mtim.tv_nsec};
}

UniqueFd openLibraryFolder(const std::string& folder) {
  return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd openSubfolderAt(int folderFd, const char* name) {
  // O_DIRECTORY makes the kernel refuse anything but a folder before any
  // driver sees an open, and O_NOFOLLOW refuses a link: no stat is needed.
  return UniqueFd(::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

namespace {

// Opens `name` in `folderFd` only if it is a regular file. The entry is
// first taken as a path handle (O_PATH opens nothing: no device driver or
// FIFO sees it), its type read from that handle, and only then is the same
// inode opened for reading through the handle, so an entry swapped for a
// device between the check and the open is never opened.
UniqueFd openRegularFileAt(int folderFd, const char* name) {
  UniqueFd handle(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!handle.valid()) return {};
  struct stat info {};
  if (::fstat(handle.get(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return {};
  }
  const std::string byHandle = "/proc/self/fd/" + std::to_string(handle.get());
  return UniqueFd(::open(byHandle.c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace

UniqueFd openFileBelow(const std::string& folder, std::string_view relativePath) {
  UniqueFd current = openLibraryFolder(folder);
  if (!current.valid()) return {};
  size_t start = 0;
  while (true) {
    const size_t slash = relativePath.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string component(
        relativePath.substr(start, last ? std::string_view::npos : slash - start));
    if (!isEntryName(component)) {
      errno = ENOENT;
      return {};
    }
    if (last) return openRegularFileAt(current.get(), component.c_str());
    UniqueFd next = openSubfolderAt(current.get(), component.c_str());
    if (!next.valid()) return {};
    current = std::move(next);
    start = slash + 1;
  }
}

NSDataPtr readFromFd(int fd, std::optional<size_t> maxBytes) {
  const size_t limit = maxBytes.value_or(SIZE_MAX);
  // Read straight into a block sized by the file's size; past that size (a
  // file that grew, or a stream without one) through a small buffer, and
  // the whole then copied into a block of the size read.
  size_t expected = 0;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    expected = std::min(limit, static_cast<size_t>(info.st_size));
  }
  FileBytesArena::Block block = FileBytesArena::shared().allocate(expected);
  std::vector<uint8_t> beyondExpected;
  size_t filled = 0;
  uint8_t buffer[64 * 1024];
  while (filled < limit) {
    const bool inBlock = filled < expected;
    uint8_t* into = inBlock ? block.data + filled : buffer;
    const size_t want = inBlock ? expected - filled : std::min(sizeof buffer, limit - filled);
    const ssize_t got = ::read(fd, into, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return nullptr;
    }
    if (got == 0) break;
    if (!inBlock) beyondExpected.insert(beyondExpected.end(), buffer, buffer + got);
    filled += static_cast<size_t>(got);
  }
  if (!beyondExpected.empty()) {
    FileBytesArena::Block whole = FileBytesArena::shared().allocate(filled);
    std::copy_n(block.data, expected, whole.data);
    std::copy(beyondExpected.begin(), beyondExpected.end(), whole.data + expected);
    block = std::move(whole);
  }
  return NSData::dataWithBytesNoCopy(block.data, filled, std::move(block.owner));
}

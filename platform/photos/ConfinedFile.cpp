#include "platform/photos/ConfinedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

UniqueFd openFileBelow(const std::string& folder, std::string_view relativePath) {
  UniqueFd current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.valid()) return {};
  size_t start = 0;
  while (true) {
    const size_t slash = relativePath.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string component(
        relativePath.substr(start, last ? std::string_view::npos : slash - start));
    if (component.empty() || component == "." || component == "..") {
      errno = ENOENT;
      return {};
    }
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY);
    UniqueFd next(::openat(current.get(), component.c_str(), flags));
    if (!next.valid()) return {};
    if (last) {
      struct stat info {};
      if (::fstat(next.get(), &info) != 0) return {};
      if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return {};
      }
      // O_NONBLOCK only kept a FIFO from blocking the open; reads should block.
      ::fcntl(next.get(), F_SETFL, ::fcntl(next.get(), F_GETFL) & ~O_NONBLOCK);
      return next;
    }
    current = std::move(next);
    start = slash + 1;
  }
}

std::optional<std::vector<uint8_t>> readFromFd(int fd, std::optional<size_t> maxBytes) {
  std::vector<uint8_t> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    bytes.reserve(maxBytes ? std::min<size_t>(*maxBytes, info.st_size) : info.st_size);
  }
  uint8_t buffer[64 * 1024];
  while (!maxBytes || bytes.size() < *maxBytes) {
    const size_t want = maxBytes ? std::min(sizeof buffer, *maxBytes - bytes.size())
                                 : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

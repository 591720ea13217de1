/*
 * Checks readFromFd, which reads a descriptor's contents into NSData up to an optional byte limit.
 * It is tested on regular files whose sizes straddle 64 KiB, on a pipe that has no size, and on an
 * invalid descriptor.
 */
#include "platform/photos/ConfinedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> contentOf(const NSDataPtr& data) { return {data->bytes(), data->bytes() + data->length()}; }

// i*7 alone would repeat every 256 bytes. Adding i/251 shifts each 251-byte run, so bytes 65536
// apart differ by 261 or 262, and a chunk read in the wrong place shows up as wrong content.
std::vector<uint8_t> numbered(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A regular file holding `bytes`, removed with the object.
class TemporaryFile {
 public:
  // The descriptor is rewound after writing, so a read starts at offset 0.
  explicit TemporaryFile(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/qv-read-XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    if (!bytes.empty()) {
      EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~TemporaryFile() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

// The file's size is only a guess: reads stop where the data stop, wherever
// that is beside the size and the 64 KiB steps past it, and at maxBytes.
TEST(ReadFromFdTest, ReadsExactlyTheDataUpToTheLimit) {
  // The sizes sit just below, at and just above 65536, plus one spanning several 64 KiB steps.
  const std::vector<size_t> sizes = {0, 1, 65535, 65536, 65537, 200001};
  for (size_t size : sizes) {
    const std::vector<uint8_t> content = numbered(size);
    // For example, size 1 with limit 10 expects 1 byte, and size 65537 with limit size / 2 expects
    // 32768 bytes.
    const std::vector<std::optional<size_t>> limits = {std::nullopt, 0, 10, size, size + 5, size / 2};
    for (const std::optional<size_t>& limit : limits) {
      // Each limit gets a fresh file, because a read moves the descriptor's offset.
      TemporaryFile file(content);
      const NSDataPtr bytes = readFromFd(file.fd(), limit);
      ASSERT_NE(bytes, nullptr) << size;
      const size_t expected = limit ? std::min(*limit, size) : size;
      EXPECT_EQ(contentOf(bytes), std::vector<uint8_t>(content.begin(), content.begin() + static_cast<ptrdiff_t>(expected)))
          << "size " << size << ", limit " << (limit ? std::to_string(*limit) : "none");
    }
  }
}

TEST(ReadFromFdTest, ReadsAStreamWithoutASizeAndFailsOnABadDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The write blocks until the reader drains the pipe, so it runs on its own thread.
  const std::vector<uint8_t> content = numbered(150000);  // more than a pipe holds at once
  std::thread writer([&] {
    // Closing the write end is what gives the reader its end of data.
    EXPECT_EQ(::write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(ends[1]);
  });
  const NSDataPtr bytes = readFromFd(ends[0]);
  writer.join();
  ::close(ends[0]);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(contentOf(bytes), content);

  EXPECT_EQ(readFromFd(-1), nullptr);
}

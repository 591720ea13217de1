#include "platform/media/ContainerTime.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint64_t bigEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

bool readAt(int fd, uint64_t offset, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

struct Box {
  uint64_t start;        // offset of the box header
  uint64_t payload;      // offset of its content
  uint64_t end;          // offset just past the box
  std::array<char, 4> type;
};

// The box at `offset` that must end by `limit`, or none when the header is
// damaged or does not fit.
std::optional<Box> boxAt(int fd, uint64_t offset, uint64_t limit) {
  uint8_t header[16];
  if (offset + 8 > limit || !readAt(fd, offset, header, 8)) return std::nullopt;
  Box box{offset, offset + 8, 0, {}};
  std::memcpy(box.type.data(), header + 4, 4);
  uint64_t size = bigEndian(header, 4);
  if (size == 1) {
    if (offset + 16 > limit || !readAt(fd, offset + 8, header + 8, 8)) return std::nullopt;
    size = bigEndian(header + 8, 8);
    box.payload = offset + 16;
  } else if (size == 0) {
    size = limit - offset;  // runs to the end of its container
  }
  if (size < box.payload - offset || size > limit - offset) return std::nullopt;
  box.end = offset + size;
  return box;
}

std::optional<Box> findChild(int fd, uint64_t from, uint64_t limit, std::string_view type) {
  // A bound on the boxes looked at, so a crafted file cannot keep us busy.
  for (int i = 0; i < 4096 && from < limit; ++i) {
    const std::optional<Box> box = boxAt(fd, from, limit);
    if (!box) return std::nullopt;
    if (std::string_view(box->type.data(), 4) == type) return box;
    from = box->end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<NSDate> readContainerCreationDate(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  const uint64_t fileEnd = static_cast<uint64_t>(info.st_size);
  const std::optional<Box> moov = findChild(fd, 0, fileEnd, "moov");
  if (!moov) return std::nullopt;
  const std::optional<Box> mvhd = findChild(fd, moov->payload, moov->end, "mvhd");
  if (!mvhd) return std::nullopt;
  uint8_t content[12];
  if (mvhd->payload + 4 > mvhd->end || !readAt(fd, mvhd->payload, content, 4)) return std::nullopt;
  const size_t width = content[0] == 1 ? 8 : 4;  // version 1 has 64-bit times
  if (mvhd->payload + 4 + width > mvhd->end || !readAt(fd, mvhd->payload + 4, content, width)) {
    return std::nullopt;
  }
  const uint64_t since1904 = bigEndian(content, width);
  if (since1904 == 0) return std::nullopt;  // an unset time
  constexpr double kSeconds1904To1970 = 2082844800.0;
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(since1904) - kSeconds1904To1970);
}

/*
 * Backs the box walk with two byte sources and the walk itself: isoBoxAt reads one header and
 * checks that it fits its limit, and findIsoBox and isoBoxesIn step from each box to its end. A
 * box must cover at least its own header, so every step moves forward, and both walks stop after
 * kIsoBoxWalkLimit boxes.
 */
#include "platform/media/IsoBoxes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

IsoFileSource::IsoFileSource(int fd) : fd_(fd) {
  struct stat info {};
  // size_ stays 0 when fstat fails or reports a size of 0 or less.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) size_ = static_cast<uint64_t>(info.st_size);
}

bool IsoFileSource::read(uint64_t offset, uint8_t* out, size_t count) const {
  size_t done = 0;
  while (done < count) {
    // A short read resumes at the next offset; end of file (0) or an error (-1) ends with false.
    const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool IsoMemorySource::read(uint64_t offset, uint8_t* out, size_t count) const {
  // Written as count > size - offset, so offset + count is never formed and cannot overflow.
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

uint64_t isoBigEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

std::optional<IsoBox> isoBoxAt(const IsoByteSource& source, uint64_t offset, uint64_t limit) {
  uint8_t header[16];
  // Sixteen bytes so that a 64-bit size can follow the first eight; limit is checked first so
  // limit - 8 cannot wrap.
  if (limit < 8 || offset > limit - 8 || !source.read(offset, header, 8)) return std::nullopt;
  IsoBox box{offset, offset + 8, 0, {}};
  std::memcpy(box.type.data(), header + 4, 4);
  uint64_t size = isoBigEndian(header, 4);
  if (size == 1) {
    if (limit - offset < 16 || !source.read(offset + 8, header + 8, 8)) return std::nullopt;
    size = isoBigEndian(header + 8, 8);
    box.payload = offset + 16;
  } else if (size == 0) {
    size = limit - offset;  // runs to the end of its container
  }
  // A size below the header length (2 to 7, or 8 to 15 with a 64-bit size) is refused. Example: at
  // offset 100 with limit 200, a size of 120 ends past 200 and gives none.
  if (size < box.payload - offset || size > limit - offset) return std::nullopt;
  box.end = offset + size;
  return box;
}

std::optional<IsoBox> findIsoBox(const IsoByteSource& source, uint64_t from, uint64_t limit,
                                 std::string_view type) {
  for (int i = 0; i < kIsoBoxWalkLimit && from < limit; ++i) {
    const std::optional<IsoBox> box = isoBoxAt(source, from, limit);
    if (!box) return std::nullopt;
    if (box->typeName() == type) return box;
    from = box->end;
  }
  return std::nullopt;
}

std::vector<IsoBox> isoBoxesIn(const IsoByteSource& source, uint64_t from, uint64_t limit) {
  std::vector<IsoBox> boxes;
  for (int i = 0; i < kIsoBoxWalkLimit && from < limit; ++i) {
    const std::optional<IsoBox> box = isoBoxAt(source, from, limit);
    if (!box) break;
    boxes.push_back(*box);
    from = box->end;
  }
  return boxes;
}

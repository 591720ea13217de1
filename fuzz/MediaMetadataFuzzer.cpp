// The library's readers of bytes inside media files: the format sniffer, the
// EXIF reader (capture time, orientation) and the movie-header reader. The
// readers take an open file, so the input goes into an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/media/MediaFormat.h"
#include "platform/media/MediaMetadata.h"
#include "platform/photos/ConfinedFile.h"

namespace {

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void check(const MediaMetadata& metadata) {
  if (metadata.exifOrientation < 1 || metadata.exifOrientation > 8) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UniqueFd file(::memfd_create("fuzz-media", MFD_CLOEXEC));
  if (!file.valid() || !writeAll(file.get(), data, size)) return 0;

  std::span<const uint8_t> bytes(data, size);
  // The sniffer as the library calls it, with a name that says nothing, then
  // every reader whatever the content, as a file with a lying extension gets.
  auto detected = detectMediaFormat(bytes.first(std::min(size, kMediaSniffLength)), "fuzz.bin");
  if (detected) check(readMediaMetadata(file.get(), *detected));
  for (MediaFormat format : {MediaFormat::Jpeg, MediaFormat::Heif, MediaFormat::Png, MediaFormat::WebP,
                             MediaFormat::Tiff, MediaFormat::Movie}) {
    if (format != detected) check(readMediaMetadata(file.get(), format));
  }
  return 0;
}

/*
 * Finds mvhd inside moov and turns its creation time, counted in seconds since 1904, into an
 * instant.
 */
#include "platform/media/ContainerTime.h"

#include <cstdint>

#include "platform/media/IsoBoxes.h"

std::optional<NSDate> readContainerCreationDate(int fd) {
  const IsoFileSource file(fd);
  const std::optional<IsoBox> moov = findIsoBox(file, 0, file.size(), "moov");
  if (!moov) return std::nullopt;
  const std::optional<IsoBox> mvhd = findIsoBox(file, moov->payload, moov->end, "mvhd");
  if (!mvhd) return std::nullopt;
  uint8_t content[12];
  // The payload starts with a version byte and three flag bytes; the time follows them.
  if (mvhd->payload + 4 > mvhd->end || !file.read(mvhd->payload, content, 4)) return std::nullopt;
  const size_t width = content[0] == 1 ? 8 : 4;  // version 1 has 64-bit times
  if (mvhd->payload + 4 + width > mvhd->end || !file.read(mvhd->payload + 4, content, width)) {
    return std::nullopt;
  }
  const uint64_t since1904 = isoBigEndian(content, width);
  if (since1904 == 0) return std::nullopt;  // an unset time
  // The 24107 days from 1904 to 1970, times 86400 seconds.
  constexpr double kSeconds1904To1970 = 2082844800.0;
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(since1904) - kSeconds1904To1970);
}

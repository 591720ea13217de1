// What Exiv2 finds inside a photo file: the EXIF orientation, the EXIF
// capture time, and (on request) the embedded ICC profile.
//
// The one place that reads photo metadata with Exiv2; it sets Exiv2 up
// through prepareExiv2(), so Exiv2's log is muted whichever caller comes
// first. Files that Exiv2 recognises as a video container are not read: its
// video readers can spin for minutes on a damaged atom, and a photo's EXIF
// never lives there.
//
// Thread-safe; never throws. Damaged or missing metadata gives the defaults
// (orientation 1, no capture time, no profile).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/media/CaptureTime.h"

struct EmbeddedMetadata {
  int exifOrientation = 1;                // 1..8; 1 when absent or invalid
  std::optional<CaptureTime> captureTime;  // DateTimeOriginal with its offset and sub-seconds
  std::vector<uint8_t> iccProfile;         // empty when none, or not asked for
};

enum class IccProfile { Skip, Read };

// From the open file `fd` (read through its /proc/self/fd name, so the read
// stays on the very file that was opened).
EmbeddedMetadata readEmbeddedMetadata(int fd, IccProfile icc);
// From encoded bytes in memory.
EmbeddedMetadata readEmbeddedMetadata(std::span<const uint8_t> bytes, IccProfile icc);

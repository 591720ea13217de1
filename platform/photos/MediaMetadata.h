// Reading what the photo library needs from inside a media file (internal):
// the photo's capture time and orientation from its EXIF data (Exiv2), or the
// video's creation time from its movie header ("mvhd").
//
// Thread-safe; never throws. Damaged or missing metadata gives empty fields.
#pragma once

#include <optional>

#include "platform/foundation/NSDate.h"
#include "platform/photos/MediaFormat.h"

#include <unicode/timezone.h>

// A capture time as EXIF writes it: wall-clock fields, with the offset from
// UTC only when the camera recorded one.
struct CaptureTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0;                       // from the sub-second field
  std::optional<int> utcOffsetSeconds;       // east of UTC is positive

  // The instant: with an offset, exact; without one, the wall clock read in
  // `localZone`.
  NSDate toDate(const icu::TimeZone& localZone) const;
};

struct MediaMetadata {
  std::optional<CaptureTime> captureTime;          // photos only
  std::optional<NSDate> containerCreationDate;     // videos only; a time of 0 gives none
  int exifOrientation = 1;                         // 1..8; 1 when absent or invalid
};

// Reads the metadata of the open file `fd`, which holds media of `format`.
MediaMetadata readMediaMetadata(int fd, MediaFormat format);

// Parses an EXIF date-time text ("2024:05:01 13:45:10"); exposed for tests.
std::optional<CaptureTime> parseExifDateTime(std::string_view text);
// Parses an EXIF offset text ("+09:00", "-05:30"); exposed for tests.
std::optional<int> parseExifOffset(std::string_view text);

// CaptureTime: a photo's capture time as EXIF writes it, and the parsers of
// EXIF's date-time, offset and sub-second texts.
//
// Pure functions and a plain value: thread-safe, never throw. A text that
// does not parse gives none; a capture time without a readable offset is a
// wall-clock time that the caller reads in a zone of its choosing.
#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimeZone.h"

struct CaptureTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0;                  // from the sub-second field
  std::optional<int> utcOffsetSeconds;  // east of UTC is positive

  // The instant: with an offset, exact; without one, the wall clock read in
  // `localZone` (or as UTC when the zone cannot place it).
  NSDate toDate(const NSTimeZone& localZone) const;
};

// "2024:05:01 13:45:10" (also with "-" in the date, or "T" between date and
// time); an unset clock ("0000:00:00 00:00:00") gives none.
std::optional<CaptureTime> parseExifDateTime(std::string_view text);
// "+09:00", "-05:30" as seconds east of UTC.
std::optional<int> parseExifOffset(std::string_view text);
// "25" as 0.25: the digits of a sub-second field (up to nine); 0 for none.
double parseExifSubSeconds(std::string_view text);

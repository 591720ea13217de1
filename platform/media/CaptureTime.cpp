/*
 * Parses EXIF date-time, offset and sub-second texts and turns a CaptureTime into an instant. Each
 * parser trims padding and checks fixed positions and ranges. It gives none, or 0 for sub-seconds,
 * when a check fails. toDate counts days with a civil-calendar formula, then applies the offset or
 * asks the zone.
 */
#include "platform/media/CaptureTime.h"

#include <cctype>
#include <cstdint>

namespace {

// Drops trailing NUL bytes and spaces, then leading spaces; an all-padding text becomes empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::optional<int> digits(std::string_view text, size_t at, size_t count) {
  // Spans past the end and any non-digit give none; the counts used here are 2 or 4, so the value
  // cannot overflow.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int month, int day) {
  // Shifts the year to start in March so that a leap day falls last: January and February count as
  // months 10 and 11 (from 0) of the year before.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Example: (1970, 3, 1) gives era 4, yearOfEra 370, dayOfYear 0 and dayOfEra 135139, and 4 ×
  // 146097 + 135139 − 719468 = 59.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

NSDate CaptureTime::toDate(const NSTimeZone& localZone) const {
  const int64_t wallSeconds = daysFromCivil(year, month, day) * 86400 +
                              int64_t{hour} * 3600 + minute * 60 + second;
  // With an offset, wall time minus offset is UTC: 13:00 at +09:00 (32400 seconds) lands at 04:00
  // UTC.
  if (utcOffsetSeconds) {
    return NSDate::dateWithTimeIntervalSince1970(
        static_cast<double>(wallSeconds - *utcOffsetSeconds) + fraction);
  }
  if (const std::optional<NSDate> local =
          localZone.dateFromWallClock({year, month, day, hour, minute, second})) {
    return local->dateByAddingTimeInterval(fraction);
  }
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(wallSeconds) + fraction);
}

std::optional<CaptureTime> parseExifDateTime(std::string_view text) {
  text = trimmed(text);
  // "YYYY:MM:DD HH:MM:SS"; some writers use "-" in the date part.
  if (text.size() < 19) return std::nullopt;
  const bool separatorsOk = (text[4] == ':' || text[4] == '-') && text[7] == text[4] &&
                            (text[10] == ' ' || text[10] == 'T') && text[13] == ':' &&
                            text[16] == ':';
  if (!separatorsOk) return std::nullopt;
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2),
             hour = digits(text, 11, 2), minute = digits(text, 14, 2),
             second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;  // includes the "0000:00:00 00:00:00" of unset clocks
  }
  CaptureTime time;
  time.year = *year;
  time.month = *month;
  time.day = *day;
  time.hour = *hour;
  time.minute = *minute;
  time.second = *second;
  return time;
}

std::optional<int> parseExifOffset(std::string_view text) {
  text = trimmed(text);
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  const auto hours = digits(text, 1, 2), minutes = digits(text, 4, 2);
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const int seconds = *hours * 3600 + *minutes * 60;
  return text[0] == '-' ? -seconds : seconds;
}

double parseExifSubSeconds(std::string_view text) {
  text = trimmed(text);
  double fraction = 0, scale = 0.1;
  // Each digit is worth a tenth of the one before: "25" gives 0.2 + 0.05. Reading stops at the
  // first non-digit or after nine digits.
  for (size_t i = 0; i < text.size() && i < 9 && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    fraction += (text[i] - '0') * scale;
    scale /= 10;
  }
  return fraction;
}

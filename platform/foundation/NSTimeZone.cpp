/*
 * Wraps a detected zone in a shared immutable holder; dateFromWallClock builds a fresh Gregorian
 * calendar from it on every call.
 */
#include "platform/foundation/NSTimeZone.h"

#include <unicode/gregocal.h>

#include "platform/foundation/HostTimeZone.h"

struct NSTimeZone::Zone {
  std::unique_ptr<const icu::TimeZone> timeZone;
};

NSTimeZone NSTimeZone::systemTimeZone() {
  std::unique_ptr<icu::TimeZone> detected = detectCurrentTimeZone();
  // Failed detection still yields a value, and its dateFromWallClock always answers nullopt.
  if (!detected) return NSTimeZone(nullptr);
  auto zone = std::make_shared<Zone>();
  zone->timeZone = std::move(detected);
  return NSTimeZone(std::move(zone));
}

std::optional<NSDate> NSTimeZone::dateFromWallClock(const NSWallClockTime& time) const {
  if (!zone_) return std::nullopt;
  // The calendar takes a copy of the zone, so concurrent callers share the
  // zone only for reading.
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(*zone_->timeZone, status);
  if (U_FAILURE(status)) return std::nullopt;
  // Clears the current time the calendar starts with, so fields not set below, such as
  // milliseconds, are zero.
  calendar.clear();
  // The calendar counts months from 0.
  calendar.set(time.year, time.month - 1, time.day, time.hour, time.minute, time.second);
  const UDate milliseconds = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return NSDate::dateWithTimeIntervalSince1970(milliseconds / 1000.0);
}

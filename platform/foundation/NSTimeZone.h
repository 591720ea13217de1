// NSTimeZone: a time zone as a value, for services outside foundation that
// need to read a wall-clock time (a photo's capture time without an offset)
// in the zone in force at some moment.
//
// systemTimeZone() detects the host's zone (TZ, else /etc/localtime) through
// the same locked detection as the date formatters and calendars, so callers
// on any thread never reach the date library's unlocked detection. The value
// keeps the zone it was made with: a later change of TZ does not move it.
//
// Ownership: a cheap copyable value; copies share one immutable zone.
// Thread safety: every method may be called from any thread, also at once on
// the same value. Errors: a zone the date library cannot place, or a wall
// clock it cannot read, gives no date (nullopt); nothing throws.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NSDate.h"

// Fields of a Gregorian wall clock: month 1-12, day 1-31, hour 0-23.
struct NSWallClockTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class NSTimeZone {
 public:
  // The host's zone as it is now.
  static NSTimeZone systemTimeZone();

  // The instant at which this zone's clocks show `time`. A time skipped by a
  // change to daylight-saving time is read with the offset in force before
  // the change (02:30 in a gap from 02:00 to 03:00 gives 03:30); a time that
  // the change back repeats is read as its later occurrence.
  std::optional<NSDate> dateFromWallClock(const NSWallClockTime& time) const;

  struct Zone;  // defined with the implementation

 private:
  explicit NSTimeZone(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
  std::shared_ptr<const Zone> zone_;  // null when detection failed
};

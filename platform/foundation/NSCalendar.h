// NSCalendar: calendar arithmetic on dates. Only the Gregorian calendar and
// the day difference of two dates are offered.
//
// The difference counts calendar-day steps on the wall clock of the time zone
// that was current when the calendar was made: the largest n, toward zero,
// for which the start plus n days has not passed the end (so 23 hours across
// midnight is 0 days, and across a spring-forward change 23 hours can be 1).
// It is negative when `to` is earlier than `from`. No option changes a
// difference, so `options` is accepted and not read.
//
// Ownership: shared handle (NSCalendarPtr); a calendar never changes once made.
// Thread safety: components() may be called from several threads at once.
// Cost: each thread keeps an ICU calendar of its own for each of the few
// NSCalendars it used last, so a difference costs ICU's arithmetic alone,
// not the making of a calendar; the answers are those of a fresh calendar.
// Errors: an unknown identifier gives a null handle; a unit other than the day,
// or dates the calendar cannot place (not finite, out of range), leave the
// component NSDateComponentUndefined.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/foundation/NSDate.h"

using NSCalendarIdentifier = std::string_view;
inline constexpr NSCalendarIdentifier NSCalendarIdentifierGregorian = "gregorian";

using NSCalendarUnit = uint64_t;
inline constexpr NSCalendarUnit NSCalendarUnitDay = 16;

using NSCalendarOptions = uint64_t;

inline constexpr int64_t NSDateComponentUndefined = std::numeric_limits<int64_t>::max();

struct NSDateComponents {
  int64_t day = NSDateComponentUndefined;
};

class NSCalendar;
using NSCalendarPtr = std::shared_ptr<const NSCalendar>;

class NSCalendar {
 public:
  static NSCalendarPtr calendarWithIdentifier(NSCalendarIdentifier identifier);

  NSDateComponents components(NSCalendarUnit units, const NSDate& from, const NSDate& to,
                              NSCalendarOptions options = 0) const;

  // The time zone the calendar counts in (defined with the implementation).
  struct Zone;
  explicit NSCalendar(std::unique_ptr<const Zone> zone);
  ~NSCalendar();

 private:
  std::unique_ptr<const Zone> zone_;
};

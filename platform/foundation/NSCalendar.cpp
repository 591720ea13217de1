#include "platform/foundation/NSCalendar.h"

#include <cmath>
#include <unicode/gregocal.h>

#include "platform/foundation/HostTimeZone.h"

struct NSCalendar::Zone {
  std::unique_ptr<icu::TimeZone> timeZone;
};

NSCalendar::NSCalendar(std::unique_ptr<const Zone> zone) : zone_(std::move(zone)) {}

NSCalendar::~NSCalendar() = default;

NSCalendarPtr NSCalendar::calendarWithIdentifier(NSCalendarIdentifier identifier) {
  if (identifier != NSCalendarIdentifierGregorian) return nullptr;
  auto zone = std::make_unique<Zone>();
  zone->timeZone = detectCurrentTimeZone();
  if (!zone->timeZone) return nullptr;
  return std::make_shared<const NSCalendar>(std::move(zone));
}

NSDateComponents NSCalendar::components(NSCalendarUnit units, const NSDate& from, const NSDate& to,
                                        NSCalendarOptions /*options*/) const {
  NSDateComponents components;
  if ((units & NSCalendarUnitDay) == 0) return components;
  const double fromMilliseconds = from.timeIntervalSince1970() * 1000.0;
  const double toMilliseconds = to.timeIntervalSince1970() * 1000.0;
  if (!std::isfinite(fromMilliseconds) || !std::isfinite(toMilliseconds)) return components;

  // fieldDifference moves the calendar it is asked on, so every question gets
  // a calendar of its own; that also keeps concurrent callers apart (the
  // shared zone is only read, through clone()).
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zone_->timeZone->clone(), status);
  if (U_FAILURE(status)) return components;
  calendar.setTime(fromMilliseconds, status);
  const int32_t days = calendar.fieldDifference(toMilliseconds, UCAL_DATE, status);
  if (U_FAILURE(status)) return components;
  components.day = days;
  return components;
}

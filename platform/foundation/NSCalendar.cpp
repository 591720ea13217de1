#include "platform/foundation/NSCalendar.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <unicode/gregocal.h>

#include "platform/foundation/HostTimeZone.h"

struct NSCalendar::Zone {
  std::unique_ptr<icu::TimeZone> timeZone;
  // Tells this calendar's ICU calendars apart from any other's, including
  // those of a calendar that once lived at the same address.
  uint64_t serial = 0;
};

namespace {

std::atomic<uint64_t> gNextSerial{1};

// The ICU calendars of one thread, most recently used first. Making an ICU
// calendar costs far more than a difference does, and fieldDifference moves
// the calendar, so each thread keeps one per NSCalendar and sets it to the
// start instant before every difference. A scan uses one NSCalendar at a
// time, so a few places are plenty; calendars of NSCalendars that are gone
// simply fall out.
class ThreadCalendars {
 public:
  icu::GregorianCalendar* calendarFor(const NSCalendar::Zone& zone) {
    for (size_t k = 0; k < kPlaces; ++k) {
      if (places_[k].serial == zone.serial && places_[k].calendar) {
        std::rotate(places_.begin(), places_.begin() + static_cast<ptrdiff_t>(k),
                    places_.begin() + static_cast<ptrdiff_t>(k) + 1);
        return places_[0].calendar.get();
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.timeZone->clone(), status);
    if (U_FAILURE(status)) return nullptr;
    std::rotate(places_.begin(), places_.end() - 1, places_.end());
    places_[0] = {zone.serial, std::move(calendar)};
    return places_[0].calendar.get();
  }

 private:
  static constexpr size_t kPlaces = 4;
  struct Place {
    uint64_t serial = 0;
    std::unique_ptr<icu::GregorianCalendar> calendar;
  };
  std::array<Place, kPlaces> places_;
};

}  // namespace

NSCalendar::NSCalendar(std::unique_ptr<const Zone> zone) : zone_(std::move(zone)) {}

NSCalendar::~NSCalendar() = default;

NSCalendarPtr NSCalendar::calendarWithIdentifier(NSCalendarIdentifier identifier) {
  if (identifier != NSCalendarIdentifierGregorian) return nullptr;
  auto zone = std::make_unique<Zone>();
  zone->timeZone = detectCurrentTimeZone();
  if (!zone->timeZone) return nullptr;
  zone->serial = gNextSerial.fetch_add(1);
  return std::make_shared<const NSCalendar>(std::move(zone));
}

NSDateComponents NSCalendar::components(NSCalendarUnit units, const NSDate& from, const NSDate& to,
                                        NSCalendarOptions /*options*/) const {
  NSDateComponents components;
  if ((units & NSCalendarUnitDay) == 0) return components;
  const double fromMilliseconds = from.timeIntervalSince1970() * 1000.0;
  const double toMilliseconds = to.timeIntervalSince1970() * 1000.0;
  if (!std::isfinite(fromMilliseconds) || !std::isfinite(toMilliseconds)) return components;

  // The calendar belongs to this thread and this NSCalendar alone; the shared
  // zone is only read, through clone(), when it is made.
  thread_local ThreadCalendars calendars;
  icu::GregorianCalendar* calendar = calendars.calendarFor(*zone_);
  if (!calendar) return components;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(fromMilliseconds, status);
  const int32_t days = calendar->fieldDifference(toMilliseconds, UCAL_DATE, status);
  if (U_FAILURE(status)) return components;
  components.day = days;
  return components;
}

// The time zone in force on the host right now, for the date services.
//
// ICU caches its default zone on first use, so a change of TZ later in the
// process would go unseen; the date services instead ask for the host zone
// afresh whenever a formatter, calendar or NSTimeZone is made, as the
// platform's own "current time zone" follows the device.
//
// Internal to the foundation library, the only place that includes ICU:
// every detection of the host zone goes through this function's lock. Code
// outside foundation takes the zone as a value, NSTimeZone::systemTimeZone().
//
// Thread-safe. Null when ICU cannot make the zone.
#pragma once

#include <memory>
#include <unicode/timezone.h>

std::unique_ptr<icu::TimeZone> detectCurrentTimeZone();

// The time zone in force on the host right now, for the date services.
//
// ICU caches its default zone on first use, so a change of TZ later in the
// process would go unseen; the date services instead ask for the host zone
// afresh whenever a formatter or calendar is made, as the platform's own
// "current time zone" follows the device.
//
// Thread-safe. Internal to the foundation library.
#pragma once

#include <memory>
#include <unicode/timezone.h>

std::unique_ptr<icu::TimeZone> detectCurrentTimeZone();

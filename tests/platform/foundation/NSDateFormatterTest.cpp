/*
 * Checks NSDateFormatter. A formatter writes a date as wall-clock time in the zone in force when
 * the formatter is made, one formatter serves many dates, and an absent or NaN date gives no text.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <cmath>
#include <gtest/gtest.h>

#include "tests/support/ScopedTimeZone.h"

namespace {

// 2024-03-15 12:34:56 UTC.
const NSDate kInstant = NSDate::dateWithTimeIntervalSince1970(1710506096);

// Builds a new formatter on every call, so each call sees the zone that is current at that moment.
std::optional<std::string> localText(const std::optional<NSDate>& date) {
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
  return formatter.stringFromDate(date);
}

}  // namespace

TEST(NSDateFormatterTest, WritesWallClockTimeOfTheZoneInForceWhenMade) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(localText(kInstant), "2024-03-15 12:34:56");
  // A change of zone within the process is seen by the next formatter made.
  ScopedTimeZone::set("Europe/Berlin");
  EXPECT_EQ(localText(kInstant), "2024-03-15 13:34:56");
  ScopedTimeZone::set("America/New_York");
  EXPECT_EQ(localText(kInstant), "2024-03-15 08:34:56");
}

TEST(NSDateFormatterTest, OneFormatterServesManyDates) {
  ScopedTimeZone zone("UTC");
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(formatter.stringFromDate(kInstant), "2024-03-15 12:34:56");
  // 86400.75 seconds is one day plus 0.75 s; the expected text keeps :56, so the fraction is
  // dropped rather than rounded up to :57.
  EXPECT_EQ(formatter.stringFromDate(kInstant.dateByAddingTimeInterval(86400.75)),
            "2024-03-16 12:34:56");
}

TEST(NSDateFormatterTest, NoDateGivesNoText) {
  EXPECT_EQ(localText(std::nullopt), std::nullopt);
  EXPECT_EQ(localText(NSDate::dateWithTimeIntervalSince1970(std::nan(""))), std::nullopt);
}

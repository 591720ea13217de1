#include "platform/foundation/NSCalendar.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

#include "platform/foundation/DispatchQueue.h"
#include "tests/platform/foundation/ScopedTimeZone.h"

namespace {

constexpr double kHour = 3600;
constexpr double kDay = 24 * kHour;

int64_t dayDifference(double fromSeconds, double toSeconds) {
  const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  return calendar
      ->components(NSCalendarUnitDay, NSDate::dateWithTimeIntervalSince1970(fromSeconds),
                   NSDate::dateWithTimeIntervalSince1970(toSeconds))
      .day;
}

}  // namespace

TEST(NSCalendarTest, CountsWholeDaysTowardZero) {
  ScopedTimeZone zone("UTC");
  const double lateEvening = 1704924000;  // 2024-01-10 22:00
  struct Case {
    const char* what;
    double from, to;
    int64_t days;
  } cases[] = {
      {"same instant", lateEvening, lateEvening, 0},
      {"23 hours across midnight", lateEvening, lateEvening + 23 * kHour, 0},
      {"one day exactly", lateEvening, lateEvening + kDay, 1},
      {"2 days 23 hours", lateEvening, lateEvening + 2 * kDay + 23 * kHour, 2},
      {"3 days", lateEvening, lateEvening + 3 * kDay, 3},
      {"3 days back", lateEvening, lateEvening - 3 * kDay, -3},
      {"2 days 23 hours back", lateEvening, lateEvening - 2 * kDay - 23 * kHour, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(dayDifference(c.from, c.to), c.days) << c.what;
}

TEST(NSCalendarTest, CountsOnTheWallClockAcrossDaylightSaving) {
  // Noon to noon across the spring-forward night of 2024-03-31 in Berlin:
  // 23 hours of elapsed time, one step on the calendar.
  const double saturdayNoon = 1711796400;  // 2024-03-30 12:00 CET
  const double sundayNoon = 1711879200;    // 2024-03-31 12:00 CEST
  {
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(dayDifference(saturdayNoon, sundayNoon), 1);
    EXPECT_EQ(dayDifference(sundayNoon, saturdayNoon), -1);
  }
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(dayDifference(saturdayNoon, sundayNoon), 0);
}

TEST(NSCalendarTest, RefusesWhatItCannotAnswer) {
  EXPECT_EQ(NSCalendar::calendarWithIdentifier("hebrew"), nullptr);
  const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  const NSDate now = NSDate::dateWithTimeIntervalSince1970(1704924000);
  const NSDate notADate = NSDate::dateWithTimeIntervalSince1970(std::nan(""));
  EXPECT_EQ(calendar->components(NSCalendarUnitDay, now, notADate).day, NSDateComponentUndefined);
  EXPECT_EQ(calendar->components(0, now, now).day, NSDateComponentUndefined);
}

TEST(NSCalendarTest, OneCalendarAnswersSeveralThreadsAtOnce) {
  ScopedTimeZone zone("Europe/Berlin");
  const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  const NSDate start = NSDate::dateWithTimeIntervalSince1970(1704924000);
  std::atomic<int> wrong{0};
  ConcurrentDispatchQueue queue(4);
  dispatch_apply(400, queue, [&](size_t i) {
    const int64_t days = static_cast<int64_t>(i % 9) - 4;
    const NSDate end = start.dateByAddingTimeInterval(static_cast<double>(days) * kDay);
    if (calendar->components(NSCalendarUnitDay, start, end).day != days) ++wrong;
  });
  EXPECT_EQ(wrong.load(), 0);
}

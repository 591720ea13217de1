/*
 * Checks day differences from the Gregorian calendar. components with the day unit counts whole
 * days between two instants, truncated toward zero, on the wall clock of the zone in force when
 * the calendar was made, so a day across a daylight-saving change may be 23 or 25 hours long.
 * Questions it cannot answer, such as an unsupported identifier, a NaN or unplaceable date, or no
 * units, give a null calendar or NSDateComponentUndefined. One calendar serves several threads at
 * once, and calendars of different zones keep apart on one thread.
 */
#include "platform/foundation/NSCalendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "tests/support/ScopedTimeZone.h"

namespace {

constexpr double kHour = 3600;
constexpr double kDay = 24 * kHour;

// Makes a new calendar on each call, so it counts in whatever zone is in force at that call.
int64_t dayDifference(double fromSeconds, double toSeconds) {
  const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  return calendar
      ->components(NSCalendarUnitDay, NSDate::dateWithTimeIntervalSince1970(fromSeconds),
                   NSDate::dateWithTimeIntervalSince1970(toSeconds))
      .day;
}

}  // namespace

// Starting late in the evening makes 23 hours cross midnight and still count 0, so the count is of
// whole elapsed days, not of dates crossed; 2 days 23 hours back giving -2 rather than -3 shows
// truncation toward zero.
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
    // In Berlin these instants are noon and noon on the wall clock, so one whole day; in UTC they
    // are 23 hours apart at a fixed offset, so zero.
    EXPECT_EQ(dayDifference(saturdayNoon, sundayNoon), 1);
    EXPECT_EQ(dayDifference(sundayNoon, saturdayNoon), -1);
  }
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(dayDifference(saturdayNoon, sundayNoon), 0);
}

TEST(NSCalendarTest, RefusesWhatItCannotAnswer) {
  // An identifier the calendar does not support gives a null pointer rather than a calendar.
  EXPECT_EQ(NSCalendar::calendarWithIdentifier("hebrew"), nullptr);
  const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  const NSDate now = NSDate::dateWithTimeIntervalSince1970(1704924000);
  const NSDate notADate = NSDate::dateWithTimeIntervalSince1970(std::nan(""));
  EXPECT_EQ(calendar->components(NSCalendarUnitDay, now, notADate).day, NSDateComponentUndefined);
  // A unit mask of 0 asks for no fields, so day stays undefined even for two equal dates.
  EXPECT_EQ(calendar->components(0, now, now).day, NSDateComponentUndefined);
}

TEST(NSCalendarTest, OneCalendarAnswersSeveralThreadsAtOnce) {
  ScopedTimeZone zone("Europe/Berlin");
  const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  const NSDate start = NSDate::dateWithTimeIntervalSince1970(1704924000);
  std::atomic<int> wrong{0};
  ConcurrentDispatchQueue queue(4);
  dispatch_apply(400, queue, [&](size_t i) {
    // i % 9 - 4 ranges over -4..4, each value repeated many times in 400 iterations; for example i
    // = 13 gives 4 - 4 = 0 days.
    const int64_t days = static_cast<int64_t>(i % 9) - 4;
    const NSDate end = start.dateByAddingTimeInterval(static_cast<double>(days) * kDay);
    if (calendar->components(NSCalendarUnitDay, start, end).day != days) ++wrong;
  });
  EXPECT_EQ(wrong.load(), 0);
}

namespace {

// One row: the zone, a label, the two instants in seconds since 1970, and the expected whole-day
// count.
struct ZonedPair {
  const char* zone;
  const char* what;
  double from, to;
  int64_t days;
};

// Local times in each case's zone; the numbers are the instants.
const ZonedPair kZonedPairs[] = {
    {"Europe/Berlin", "spring forward: 23 hours are one day", 1711796400, 1711879200, 1},
    {"Europe/Berlin", "spring forward, back", 1711879200, 1711796400, -1},
    {"Europe/Berlin", "spring forward: 22.5 hours", 1711796400, 1711877400, 0},
    {"Europe/Berlin", "fall back: 24.5 hours are no day", 1729936800, 1730025000, 0},
    {"Europe/Berlin", "fall back, back", 1730025000, 1729936800, 0},
    {"Europe/Berlin", "fall back: 25 hours", 1729936800, 1730026800, 1},
    {"Europe/Berlin", "two minutes across midnight", 1704927540, 1704927660, 0},
    {"America/New_York", "into the skipped hour", 1709969400, 1710054000, 0},
    {"America/New_York", "onto the skipped hour's end", 1709969400, 1710055800, 1},
    {"America/New_York", "into the repeated hour, first pass", 1730525400, 1730611800, 1},
    {"America/New_York", "into the repeated hour, second pass", 1730525400, 1730615400, 1},
    {"America/New_York", "out of the repeated hour, back", 1730615400, 1730525400, -1},
    {"America/New_York", "47.5 hours across the change", 1730525400, 1730700000, 1},
    {"Australia/Lord_Howe", "half-hour change: 23.75 hours", 1712365200, 1712452500, 0},
    {"Australia/Lord_Howe", "half-hour change: 24.5 hours", 1712365200, 1712453400, 1},
    {"Asia/Kolkata", "an hour across midnight", 1704909600, 1704913200, 0},
    {"Asia/Kolkata", "47 hours", 1704913200, 1705082400, 1},
    {"Asia/Kolkata", "two days back", 1705082400, 1704909600, -2},
    {"Pacific/Apia", "over the skipped day", 1325196000, 1325282400, 1},
    {"Pacific/Apia", "over the skipped day, an hour short", 1325196000, 1325278800, 0},
    {"UTC", "spring forward elsewhere", 1711796400, 1711879200, 0},
};

}  // namespace

// One calendar answers a zone's pairs in any order, also after a question it
// could not answer: every difference starts from its own start instant.
TEST(NSCalendarTest, DifferencesAcrossDaylightSavingAndMidnightInSeveralZones) {
  // -1e15 seconds lies far outside what the calendar can place. Asking it between the real pairs
  // checks that a failed question leaves nothing behind that spoils the next answer.
  const NSDate unplaceable = NSDate::dateWithTimeIntervalSince1970(-1e15);
  // Grouped from the table itself, so a row of a new zone is never left out.
  std::map<std::string_view, std::vector<const ZonedPair*>> pairsByZone;
  // The pointers point into the static table, and each map key views one of the table's string
  // literals, so both stay valid; std::map orders the groups by zone name.
  for (const ZonedPair& c : kZonedPairs) pairsByZone[c.zone].push_back(&c);
  for (auto& [zoneName, pairs] : pairsByZone) {
    // Every row in a group has the same zone, so the first row's name serves for the group.
    ScopedTimeZone zone(pairs.front()->zone);
    const NSCalendarPtr calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    // The second round runs the group reversed, so each pair is asked both after and before its
    // neighbours.
    for (int round = 0; round < 2; ++round) {
      for (const ZonedPair* c : pairs) {
        const NSDate from = NSDate::dateWithTimeIntervalSince1970(c->from);
        const NSDate to = NSDate::dateWithTimeIntervalSince1970(c->to);
        EXPECT_EQ(calendar->components(NSCalendarUnitDay, from, to).day, c->days) << c->zone << ": " << c->what;
        EXPECT_EQ(calendar->components(NSCalendarUnitDay, from, unplaceable).day, NSDateComponentUndefined);
      }
      std::reverse(pairs.begin(), pairs.end());
    }
  }
}

// Each calendar counts in the zone it was made in, also when calendars of
// other zones are used on the same thread in between, and when a new one
// takes the place in memory of one that is gone.
TEST(NSCalendarTest, CalendarsOfDifferentZonesStayApartOnOneThread) {
  const NSDate saturdayNoon = NSDate::dateWithTimeIntervalSince1970(1711796400);  // Berlin, before the change
  const NSDate sundayNoon = NSDate::dateWithTimeIntervalSince1970(1711879200);    // 23 hours later
  // Each calendar is made inside its own zone scope and used after that scope has ended, which
  // shows the zone is fixed when the calendar is made, not read at each call.
  NSCalendarPtr berlin, utc;
  {
    ScopedTimeZone zone("Europe/Berlin");
    berlin = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  }
  {
    ScopedTimeZone zone("UTC");
    utc = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
  }
  // Alternating between the two calendars three times checks that using one never changes the
  // other's answer.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(berlin->components(NSCalendarUnitDay, saturdayNoon, sundayNoon).day, 1);
    EXPECT_EQ(utc->components(NSCalendarUnitDay, saturdayNoon, sundayNoon).day, 0);
  }
  // Each call makes and frees its own calendar, so calendars of alternating zones may reuse one
  // address; each must still count in its own zone, 1 in Berlin and 0 in UTC.
  for (const char* zoneName : {"Europe/Berlin", "UTC", "Europe/Berlin", "UTC"}) {
    ScopedTimeZone zone(zoneName);
    const int64_t expected = std::string_view(zoneName) == "UTC" ? 0 : 1;
    EXPECT_EQ(dayDifference(1711796400, 1711879200), expected) << zoneName;
  }
}

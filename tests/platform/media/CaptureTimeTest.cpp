/*
 * Checks the EXIF text parsers for date-time, UTC offset and sub-seconds against accepted and
 * rejected forms. It also checks how CaptureTime::toDate combines the wall-clock fields, the
 * fraction and an optional offset with a time zone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <array>
#include <string>

using namespace std::string_literals;

#include "platform/media/CaptureTime.h"
#include "tests/support/ScopedTimeZone.h"

TEST(CaptureTimeTest, ParsesTheTextsCamerasWrite) {
  // Each row pairs a text with whether parseExifDateTime must accept it. The "s" suffix builds a
  // std::string that keeps the trailing NULs, which a plain literal would drop at the first NUL.
  const struct {
    std::string text;
    bool parses;
  } dateTimes[] = {
      {"2024:05:01 13:45:10", true},
      {"2024-05-01 13:45:10", true},
      {"2024:05:01T13:45:10", true},
      {" 2024:05:01 13:45:10\0\0"s, true},  // padding as some writers leave it
      {"2024:05-01 13:45:10", false},       // mixed separators
      {"0000:00:00 00:00:00", false},       // an unset clock
      {"2024:13:01 13:45:10", false},
      {"2024:05:01 24:00:00", false},
      {"2024:05:01 13:45", false},
      {"", false},
  };
  for (const auto& c : dateTimes) EXPECT_EQ(parseExifDateTime(c.text).has_value(), c.parses) << c.text;
  const std::optional<CaptureTime> time = parseExifDateTime("2024:05:01 13:45:10");
  ASSERT_TRUE(time);
  EXPECT_EQ((std::array{time->year, time->month, time->day, time->hour, time->minute, time->second}),
            (std::array{2024, 5, 1, 13, 45, 10}));

  // Offsets are seconds east of UTC: "-05:30" gives -(5*3600 + 1800) = -19800. An hour of 15, a
  // missing sign and a one-digit hour are all rejected.
  const struct {
    std::string text;
    std::optional<int> seconds;
  } offsets[] = {
      {"+09:00", 9 * 3600}, {"-05:30", -(5 * 3600 + 1800)}, {"+00:00", 0}, {"+09:00\0"s, 9 * 3600},
      {"+15:00", std::nullopt}, {"09:00", std::nullopt}, {"+9:00", std::nullopt}, {"garbage", std::nullopt},
  };
  for (const auto& c : offsets) EXPECT_EQ(parseExifOffset(c.text), c.seconds) << c.text;

  // The digits are read as a decimal fraction: "25" is 0.25, "007 " with its trailing space is
  // 0.007, and text with no digits gives 0.
  EXPECT_DOUBLE_EQ(parseExifSubSeconds("25"), 0.25);
  EXPECT_DOUBLE_EQ(parseExifSubSeconds("007 "), 0.007);
  EXPECT_DOUBLE_EQ(parseExifSubSeconds("x"), 0.0);
}

TEST(CaptureTimeTest, WallClockTimesAreReadInTheGivenZone) {
  constexpr double kTenUtc = 1714557600.0;  // 2024-05-01 10:00:00 UTC
  CaptureTime time = *parseExifDateTime("2024:05:01 10:00:00");
  time.fraction = 0.5;

  // The zone is captured inside the inner scope and used after that scope has ended. This checks
  // that an NSTimeZone value does not follow later changes of the system zone.
  std::optional<NSTimeZone> tokyo;
  {
    ScopedTimeZone zone("Asia/Tokyo");
    tokyo = NSTimeZone::systemTimeZone();
  }
  ScopedTimeZone now("America/New_York");  // the value keeps the zone it was made in
  // Tokyo is 9 hours ahead, so 10:00 there is 01:00 UTC. New York is at UTC-4 on this date, so
  // 10:00 there is 14:00 UTC. Both results add the 0.5 fraction.
  EXPECT_EQ(time.toDate(*tokyo).timeIntervalSince1970(), kTenUtc - 9 * 3600 + 0.5);
  EXPECT_EQ(time.toDate(NSTimeZone::systemTimeZone()).timeIntervalSince1970(), kTenUtc + 4 * 3600 + 0.5);
  time.utcOffsetSeconds = -5 * 3600;  // an offset wins over any zone
  // With an offset of -5 hours, 10:00 reads as 15:00 UTC, and the Tokyo zone passed in is ignored.
  EXPECT_EQ(time.toDate(*tokyo).timeIntervalSince1970(), kTenUtc + 5 * 3600 + 0.5);
}

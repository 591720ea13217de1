// NSDate: an instant, as seconds since 1970-01-01 00:00:00 UTC (a double).
//
// A plain value type. NSDate::date() reads the platform clock, which tests
// may replace (PlatformSettings::clock, through ScopedClockOverride) to make
// time controllable.
#pragma once

#include <compare>

class NSDate {
 public:
  NSDate() = default;
  static NSDate date();
  static NSDate dateWithTimeIntervalSince1970(double seconds) { return NSDate(seconds); }

  double timeIntervalSince1970() const { return seconds_; }
  // Seconds from `other` to this date (positive when this date is later).
  double timeIntervalSinceDate(const NSDate& other) const { return seconds_ - other.seconds_; }
  NSDate dateByAddingTimeInterval(double seconds) const { return NSDate(seconds_ + seconds); }

  friend auto operator<=>(const NSDate&, const NSDate&) = default;

 private:
  explicit NSDate(double seconds) : seconds_(seconds) {}
  double seconds_ = 0;
};

// ScopedTimeZone: sets TZ for its lifetime and puts the previous value (or its
// absence) back; the C library and the date services both read it.
//
// TZ is process-wide: use from the test's thread while no other thread reads
// dates or times.
#pragma once

#include <optional>
#include <string>

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Changes TZ within the scope of a guard, which still puts back the value
  // from before it.
  static void set(const char* zone);

 private:
  std::optional<std::string> previous_;
};

/*
 * Swaps the TZ variable and calls tzset after every change, so the C library's time functions see
 * it.
 */
#include "tests/support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // Copied, because setenv may invalidate getenv's pointer.
  if (const char* previous = std::getenv("TZ")) previous_ = previous;
  set(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    set(previous_->c_str());
  } else {
    ::unsetenv("TZ");
    ::tzset();
  }
}

void ScopedTimeZone::set(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}

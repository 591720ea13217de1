/*
 * Gives the current instant: a clock set in the platform settings wins; otherwise the system
 * clock, as double seconds.
 */
#include "platform/foundation/NSDate.h"

#include <chrono>

#include "platform/foundation/PlatformSettings.h"

NSDate NSDate::date() {
  if (const std::function<NSDate()> clock = PlatformSettings::clock()) return clock();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return NSDate(std::chrono::duration<double>(now).count());
}

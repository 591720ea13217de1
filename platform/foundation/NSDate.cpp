#include "platform/foundation/NSDate.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace {

std::mutex& clockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<NSDate()>& clockOverride() {
  static std::function<NSDate()> clock;
  return clock;
}

}  // namespace

NSDate NSDate::date() {
  {
    std::lock_guard lock(clockMutex());
    if (clockOverride()) return clockOverride()();
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return NSDate(std::chrono::duration<double>(now).count());
}

ScopedClockOverride::ScopedClockOverride(std::function<NSDate()> clock) {
  std::lock_guard lock(clockMutex());
  previous_ = std::exchange(clockOverride(), std::move(clock));
}

ScopedClockOverride::~ScopedClockOverride() {
  std::lock_guard lock(clockMutex());
  clockOverride() = std::move(previous_);
}

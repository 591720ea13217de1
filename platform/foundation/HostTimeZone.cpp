#include "platform/foundation/HostTimeZone.h"

#include <mutex>

std::unique_ptr<icu::TimeZone> detectCurrentTimeZone() {
  // ICU reads TZ and /etc/localtime into process-wide buffers (tzset and a
  // cached link target) without a lock of its own.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

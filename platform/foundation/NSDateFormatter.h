// NSDateFormatter: writes dates as text by a Unicode date pattern (UTS #35,
// e.g. "yyyy-MM-dd HH:mm:ss"), in the locale, calendar and time zone that are
// current when the formatter is made (the locale from the C locale variables,
// the zone from TZ or /etc/localtime, read afresh for every formatter).
//
// Ownership: a plain object owned by its maker; not copyable.
// Thread safety: one thread at a time (the platform's formatters are the same).
// Errors: stringFromDate gives no text for an absent date, or when the
// pattern is one the date library refuses.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"

class NSDateFormatter {
 public:
  NSDateFormatter();
  ~NSDateFormatter();
  NSDateFormatter(const NSDateFormatter&) = delete;
  NSDateFormatter& operator=(const NSDateFormatter&) = delete;

  void setDateFormat(std::string pattern);
  const std::string& dateFormat() const { return pattern_; }

  std::optional<std::string> stringFromDate(const std::optional<NSDate>& date) const;

 private:
  struct Format;
  std::string pattern_;
  std::unique_ptr<Format> format_;
};

/*
 * Formats instants as text through the date library. The constructor fixes the host's time zone
 * once, and each setDateFormat builds a new library formatter for the pattern in the default
 * locale with that zone. stringFromDate then hands that formatter milliseconds since 1970.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <cmath>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include "platform/foundation/HostTimeZone.h"

struct NSDateFormatter::Format {
  std::unique_ptr<icu::TimeZone> zone;
  // Null when the date library refused the pattern.
  std::unique_ptr<icu::SimpleDateFormat> pattern;
};

NSDateFormatter::NSDateFormatter() : format_(std::make_unique<Format>()) {
  format_->zone = detectCurrentTimeZone();
  setDateFormat("");
}

NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setDateFormat(std::string pattern) {
  pattern_ = std::move(pattern);
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString::fromUTF8(pattern_), icu::Locale::getDefault(), status);
  // A refused pattern also drops the previous formatter, while dateFormat() still reports the new
  // text.
  if (U_FAILURE(status)) {
    format_->pattern.reset();
    return;
  }
  if (format_->zone) format->setTimeZone(*format_->zone);
  format_->pattern = std::move(format);
}

std::optional<std::string> NSDateFormatter::stringFromDate(const std::optional<NSDate>& date) const {
  if (!date || !format_->pattern) return std::nullopt;
  // Seconds become the library's milliseconds: 1.5 becomes 1500.0.
  const double milliseconds = date->timeIntervalSince1970() * 1000.0;
  if (!std::isfinite(milliseconds)) return std::nullopt;
  icu::UnicodeString text;
  format_->pattern->format(milliseconds, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

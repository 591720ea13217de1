// NSNumber: a number that remembers whether it was made from a Boolean, a
// signed 64-bit integer or a double, so that each reaches the script as the
// kind it was made as (9999999999 stays an integer, 1.0e8 stays a double).
//
// A plain value type; copies are independent and thread-safe to read.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/foundation/Value.h"

class NSNumber {
 public:
  enum class Kind { Boolean, Integer, Double };

  static NSNumber numberWithBool(bool value) { return NSNumber(value); }
  static NSNumber numberWithLong(int64_t value) { return NSNumber(value); }
  static NSNumber numberWithDouble(double value) { return NSNumber(value); }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  double doubleValue() const;
  int64_t longLongValue() const;
  bool boolValue() const { return doubleValue() != 0.0; }

  // The script value of this number, keeping its kind.
  Value toValue() const;
  std::string description() const;

  friend bool operator==(const NSNumber&, const NSNumber&) = default;

 private:
  explicit NSNumber(bool v) : value_(v) {}
  explicit NSNumber(int64_t v) : value_(v) {}
  explicit NSNumber(double v) : value_(v) {}

  std::variant<bool, int64_t, double> value_;
};

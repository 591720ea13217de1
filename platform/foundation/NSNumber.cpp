/*
 * Converts the stored Boolean, integer or double to other kinds by casting whichever alternative
 * the variant holds.
 */
#include "platform/foundation/NSNumber.h"

#include <cstdio>

double NSNumber::doubleValue() const {
  return std::visit([](auto v) { return static_cast<double>(v); }, value_);
}

int64_t NSNumber::longLongValue() const {
  return std::visit([](auto v) { return static_cast<int64_t>(v); }, value_);
}

Value NSNumber::toValue() const {
  return std::visit([](auto v) { return Value(v); }, value_);
}

std::string NSNumber::description() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(value_) ? "1" : "0";
    case Kind::Integer: return std::to_string(std::get<int64_t>(value_));
    case Kind::Double: {
      char text[64];
      // Seventeen significant digits round-trip any double: 0.1 prints as 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", std::get<double>(value_));
      return text;
    }
  }
  return {};
}

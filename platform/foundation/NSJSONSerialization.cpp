#include "platform/foundation/NSJSONSerialization.h"

#include <cmath>
#include <string>

namespace {

// Describes the first number that JSON cannot hold (NaN or an infinity), or
// returns nothing. The JSON writer would print such a number as null, which
// would change the data silently, so it is refused instead.
std::optional<std::string> findNonFiniteNumber(const Value& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    return "a number that is not finite";
  }
  if (value.is_structured()) {
    for (const Value& member : value) {
      if (auto fault = findNonFiniteNumber(member)) return fault;
    }
  }
  return std::nullopt;
}

NSDataPtr fail(std::optional<NSError>* error, std::string why) {
  if (error) {
    *error = NSError{NSJSONSerializationErrorDomain, NSJSONWritingInvalidValueError,
                     "Invalid value for JSON writing: " + std::move(why)};
  }
  return nullptr;
}

}  // namespace

NSDataPtr NSJSONSerialization::dataWithJSONObject(const Value& object, NSJSONWritingOptions options,
                                                  std::optional<NSError>* error) {
  if (!object.is_object() && !object.is_array()) {
    return fail(error, "the top level is not an array or a dictionary");
  }
  if (auto fault = findNonFiniteNumber(object)) return fail(error, *fault);

  const int indent = (options & NSJSONWritingPrettyPrinted) ? 2 : -1;
  try {
    const std::string text = object.dump(indent);
    return NSData::dataWithBytes(text.data(), text.size());
  } catch (const nlohmann::json::exception& e) {
    // The writer throws on texts that are not well-formed UTF-8.
    return fail(error, e.what());
  }
}

// NSJSONSerialization: writes a script value as JSON text (UTF-8 bytes).
//
// Only a dictionary or an array may stand at the top; every text (key or
// value) must be well-formed UTF-8 and every number finite. Anything else is
// refused: the result is null and `error` (when given) is filled with domain
// NSJSONSerializationErrorDomain and a description of the fault. Nothing is
// thrown. With NSJSONWritingPrettyPrinted the text is indented over several
// lines; member order is kept as the value holds it (keys are not sorted).
// Other option bits are ignored.
//
// Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

using NSJSONWritingOptions = uint64_t;
inline constexpr NSJSONWritingOptions NSJSONWritingPrettyPrinted = 1;

inline constexpr const char* NSJSONSerializationErrorDomain = "NSCocoaErrorDomain";
// The code a refused value reports (the platform's "invalid value for writing").
inline constexpr int64_t NSJSONWritingInvalidValueError = 3851;

class NSJSONSerialization {
 public:
  static NSDataPtr dataWithJSONObject(const Value& object, NSJSONWritingOptions options,
                                      std::optional<NSError>* error = nullptr);
};

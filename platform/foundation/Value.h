// Value: the values that cross between native code and the script —
// dictionaries with text keys (members kept in insertion order), arrays,
// texts, numbers (Boolean, signed 64-bit integer and double kept apart) and
// null.
//
// A plain value type (nlohmann::ordered_json). "Setting an absent value
// leaves the key out" is setValueForKey below.
#pragma once

#include <optional>
#include <string>
#include <nlohmann/json.hpp>

using Value = nlohmann::ordered_json;

// Sets dictionary[key] to value, or removes the key when value is absent,
// as setValue:forKey: does on a mutable dictionary.
template <typename T>
void setValueForKey(Value& dictionary, const std::string& key, const std::optional<T>& value) {
  if (value) {
    dictionary[key] = *value;
  } else if (dictionary.is_object()) {
    dictionary.erase(key);
  }
}

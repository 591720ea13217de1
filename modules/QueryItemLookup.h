// The one lookup of a URL query item by name that both script modules offer
// as valueForKey(key, queryItems).
//
// Stateless and thread-safe; never throws apart from std::bad_alloc.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSURLComponents.h"

// The value of the first item whose name equals `key` exactly (case and
// accents count). Absent when there is no list, no item of that name, or
// when the first such item has no value: a later item of the same name is
// never looked at.
std::optional<std::string> queryItemValue(std::string_view key,
                                          const std::optional<std::vector<NSURLQueryItem>>& queryItems);

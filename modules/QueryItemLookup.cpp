/*
 * Finds a query item's value by exact name, stopping at the first match, shared by both modules'
 * valueForKey.
 */
#include "modules/QueryItemLookup.h"

#include <algorithm>

std::optional<std::string> queryItemValue(std::string_view key,
                                          const std::optional<std::vector<NSURLQueryItem>>& queryItems) {
  if (!queryItems) return std::nullopt;
  auto match = std::ranges::find_if(*queryItems, [&](const NSURLQueryItem& item) { return item.name == key; });
  if (match == queryItems->end()) return std::nullopt;
  return match->value;
}

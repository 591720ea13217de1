// NSURLComponents: a URL reference taken apart; only the query is offered,
// as its list of query items.
//
// componentsWithString accepts any valid RFC 3986 URI reference (absolute or
// relative) and refuses every other text.
//
// queryItems follows the platform's rules: no "?" gives no list (absent); an
// empty query gives an empty list; otherwise the query is split on every "&"
// and each piece at its first "=": "id" has no value, "id=" the empty value,
// and "a&&b" holds an item with the empty name between a and b. Names and
// values are percent-decoded as UTF-8 and nothing else ("+" stays "+"); a
// piece whose decoded bytes are not well-formed UTF-8 is kept as written.
//
// A plain value type; thread-safe to read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NSURLQueryItem {
  std::string name;
  std::optional<std::string> value;

  friend bool operator==(const NSURLQueryItem&, const NSURLQueryItem&) = default;
};

class NSURLComponents {
 public:
  static std::optional<NSURLComponents> componentsWithString(std::string_view text);

  std::optional<std::vector<NSURLQueryItem>> queryItems() const;

 private:
  explicit NSURLComponents(std::optional<std::string> query) : query_(std::move(query)) {}
  std::optional<std::string> query_;  // as written, without its "?"; absent without one
};

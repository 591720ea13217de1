#include "platform/foundation/NSURLComponents.h"

#include <uriparser/Uri.h>

#include "platform/foundation/NSString.h"

namespace {

// Removes percent-encoding, and nothing else, from one name or value.
std::string percentDecoded(std::string_view piece) {
  std::string decoded(piece);
  // uriUnescapeInPlaceExA writes a terminating NUL after the decoded text,
  // which is never longer than the input.
  decoded.push_back('\0');
  const char* end = uriUnescapeInPlaceExA(decoded.data(), URI_FALSE, URI_BR_DONT_TOUCH);
  decoded.resize(static_cast<size_t>(end - decoded.data()));
  if (!NSString::isValidUTF8(decoded)) return std::string(piece);
  return decoded;
}

NSURLQueryItem queryItem(std::string_view piece) {
  const size_t equals = piece.find('=');
  if (equals == std::string_view::npos) return {percentDecoded(piece), std::nullopt};
  return {percentDecoded(piece.substr(0, equals)), percentDecoded(piece.substr(equals + 1))};
}

}  // namespace

std::optional<NSURLComponents> NSURLComponents::componentsWithString(std::string_view text) {
  if (text.empty()) text = "";  // uriparser refuses a null range; "" is a valid reference
  UriUriA uri;
  const char* errorPosition = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPosition) !=
      URI_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> query;
  if (uri.query.first != nullptr) query.emplace(uri.query.first, uri.query.afterLast);
  uriFreeUriMembersA(&uri);
  return NSURLComponents(std::move(query));
}

std::optional<std::vector<NSURLQueryItem>> NSURLComponents::queryItems() const {
  if (!query_) return std::nullopt;
  std::vector<NSURLQueryItem> items;
  if (query_->empty()) return items;
  std::string_view rest = *query_;
  for (;;) {
    const size_t ampersand = rest.find('&');
    items.push_back(queryItem(rest.substr(0, ampersand)));
    if (ampersand == std::string_view::npos) break;
    rest.remove_prefix(ampersand + 1);
  }
  return items;
}

// NSString helpers: text is std::string holding UTF-8 throughout the system;
// these are the conversions the platform offers between bytes and text.
//
// Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSData.h"

using NSStringEncoding = uint64_t;
inline constexpr NSStringEncoding NSUTF8StringEncoding = 4;

namespace NSString {

// The text of `data` read in `encoding`; absent when the data are absent, the
// encoding is not UTF-8 (the only one the platform reads), or the bytes are
// not well-formed UTF-8.
std::optional<std::string> initWithData(const NSDataPtr& data, NSStringEncoding encoding);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence).
bool isValidUTF8(std::string_view bytes);

}  // namespace NSString

#include "platform/foundation/NSString.h"

namespace NSString {

bool isValidUTF8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Lead byte ranges and the allowed range of the byte after it, per the
    // well-formed sequences table of the Unicode standard (ch. 3, table 3-7).
    size_t length;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) secondLow = 0xA0;   // overlong
      if (lead == 0xED) secondHigh = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) secondLow = 0x90;   // overlong
      if (lead == 0xF4) secondHigh = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      const unsigned char low = k == 1 ? secondLow : 0x80;
      const unsigned char high = k == 1 ? secondHigh : 0xBF;
      if (c < low || c > high) return false;
    }
    i += length;
  }
  return true;
}

std::optional<std::string> initWithData(const NSDataPtr& data, NSStringEncoding encoding) {
  if (!data || encoding != NSUTF8StringEncoding) return std::nullopt;
  if (!isValidUTF8(data->view())) return std::nullopt;
  return std::string(data->view());
}

}  // namespace NSString

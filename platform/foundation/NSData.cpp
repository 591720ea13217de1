#include "platform/foundation/NSData.h"

NSDataPtr NSData::dataWithBytes(const void* bytes, size_t length) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  return std::make_shared<const NSData>(std::vector<uint8_t>(begin, begin + length));
}

NSDataPtr NSData::dataWithVector(std::vector<uint8_t> bytes) {
  return std::make_shared<const NSData>(std::move(bytes));
}

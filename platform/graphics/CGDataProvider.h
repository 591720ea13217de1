// A data provider: the bytes behind a bitmap image.
//
// Immutable; shared through CGDataProviderRef. It holds its NSData by
// reference, so images made over one provider share its bytes.
#pragma once

#include <memory>

#include "platform/foundation/NSData.h"

class CGDataProvider {
 public:
  explicit CGDataProvider(NSDataPtr data) : data_(std::move(data)) {}
  const NSDataPtr& data() const { return data_; }

 private:
  NSDataPtr data_;
};

using CGDataProviderRef = std::shared_ptr<const CGDataProvider>;

// Null when `data` is null.
inline CGDataProviderRef CGDataProviderCreateWithCFData(NSDataPtr data) {
  if (!data) return nullptr;
  return std::make_shared<const CGDataProvider>(std::move(data));
}

inline NSDataPtr CGDataProviderCopyData(const CGDataProviderRef& provider) {
  return provider ? provider->data() : nullptr;
}

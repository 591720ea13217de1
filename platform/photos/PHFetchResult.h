// PHFetchResult: the ordered assets of one fetch.
//
// A value type holding shared asset handles; the content never changes once
// made, so it may be read from any thread. Its order is the fetch's order
// (see PHFetchOptions), and range-for enumerates in that order.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/photos/PHAsset.h"

class PHFetchResult {
 public:
  PHFetchResult() = default;
  explicit PHFetchResult(std::vector<PHAssetPtr> assets) : assets_(std::move(assets)) {}

  size_t count() const { return assets_.size(); }
  // Null when the result is empty.
  PHAssetPtr firstObject() const { return assets_.empty() ? nullptr : assets_.front(); }
  PHAssetPtr lastObject() const { return assets_.empty() ? nullptr : assets_.back(); }
  // Throws std::out_of_range for an index at or past count().
  const PHAssetPtr& objectAtIndex(size_t index) const { return assets_.at(index); }

  auto begin() const { return assets_.begin(); }
  auto end() const { return assets_.end(); }

 private:
  std::vector<PHAssetPtr> assets_;
};

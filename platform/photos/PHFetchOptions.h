// PHFetchOptions: how a fetch of the photo library sorts and limits its result.
//
// A plain value type; fetches take it through a shared handle
// (PHFetchOptionsPtr), where a null handle means "no options".
//
// - sortDescriptors: applied in order, each on "creationDate" (a descriptor on
//   any other key is ignored). Assets that have no creation date sort after
//   all dated ones, in either direction. Ties, and a fetch with no sort, are
//   ordered by localIdentifier, byte-wise ascending, so every fetch is
//   deterministic.
// - fetchLimit: at most this many assets, taken after the sort; 0 is no limit.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/photos/NSSortDescriptor.h"

class PHFetchOptions {
 public:
  std::vector<NSSortDescriptor> sortDescriptors;
  size_t fetchLimit = 0;

  void setSortDescriptors(std::vector<NSSortDescriptor> descriptors) {
    sortDescriptors = std::move(descriptors);
  }
  void setFetchLimit(size_t limit) { fetchLimit = limit; }
};

using PHFetchOptionsPtr = std::shared_ptr<const PHFetchOptions>;

#include "platform/photos/FileBytesArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Blocks of every size class are distinct and keep their bytes, whatever is
// written to the blocks carved beside them and whichever blocks go first.
TEST(FileBytesArenaTest, BlocksAreDistinctAndKeepTheirBytes) {
  FileBytesArena& arena = FileBytesArena::shared();
  const std::vector<size_t> sizes = {1, 63, 64, 65, 1 << 20, FileBytesArena::kLargestSharedBlock,
                                     FileBytesArena::kLargestSharedBlock + 1, 3 << 20, 5 << 20, 7 << 20};
  std::vector<FileBytesArena::Block> blocks;
  for (size_t k = 0; k < sizes.size(); ++k) {
    blocks.push_back(arena.allocate(sizes[k]));
    ASSERT_NE(blocks.back().data, nullptr) << sizes[k];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back().data) % 64, 0u) << sizes[k];
    std::fill_n(blocks.back().data, sizes[k], static_cast<uint8_t>(k + 1));
  }
  for (size_t k = 0; k < sizes.size(); k += 2) blocks[k] = {};  // every other one goes
  for (size_t k = 1; k < sizes.size(); k += 2) {
    const uint8_t* data = blocks[k].data;
    EXPECT_EQ(std::count(data, data + sizes[k], static_cast<uint8_t>(k + 1)), static_cast<ptrdiff_t>(sizes[k]))
        << sizes[k];
  }
  EXPECT_EQ(arena.allocate(0).data, nullptr);
}

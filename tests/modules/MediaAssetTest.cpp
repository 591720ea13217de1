#include <gtest/gtest.h>

#include "modules/MediaAsset.h"

namespace {

TEST(MediaAssetTest, KeepsTheVeryTextsGivenAndLetsThemGo) {
  MediaAsset asset;
  EXPECT_EQ(asset.fileSize(), nullptr);
  EXPECT_EQ(asset.path(), nullptr);

  auto size = std::make_shared<const std::string>("1024");
  auto path = std::make_shared<const std::string>("2024/IMG_0001.JPG");
  std::weak_ptr<const std::string> watchedSize = size;
  asset.setFileSize(size);
  asset.setPath(path);
  EXPECT_EQ(asset.fileSize(), size);  // the same object, not a copy
  EXPECT_EQ(asset.path(), path);

  size.reset();
  EXPECT_FALSE(watchedSize.expired());  // the record shares ownership
  asset.setFileSize(std::make_shared<const std::string>("2048"));
  EXPECT_TRUE(watchedSize.expired());   // replaced: the old text is let go
  asset.setPath(nullptr);
  EXPECT_EQ(asset.path(), nullptr);
  EXPECT_EQ(path.use_count(), 1);       // cleared: released as well
}

}  // namespace

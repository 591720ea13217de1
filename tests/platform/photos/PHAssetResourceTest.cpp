/*
 * Checks that each asset, whether a picture, a movie or a zero-byte "photo", has exactly one
 * resource. Its fileSize matches the file on disk, both from the accessor and as an integer Value
 * from valueForKey, and an unknown key yields nullopt. The movie's resource has the video type,
 * the original filename is the last path component, and a null asset gets no resources.
 */
#include <gtest/gtest.h>

#include "platform/photos/PHAssetResource.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

TEST_F(PhotoLibraryTest, EachAssetHasOneResourceWithTheFileSize) {
  writeBytes("2024/photo.png", encodePng(drawSamplePicture(1, 16, 16)));
  writeBytes("clip.mp4", makeMovie(MovieKind::Mpeg4, 0));
  writeText("empty.jpg", "");
  for (const char* name : {"2024/photo.png", "clip.mp4", "empty.jpg"}) {
    const PHAssetPtr asset = assetNamed(name);
    ASSERT_NE(asset, nullptr) << name;
    const auto resources = PHAssetResource::assetResourcesForAsset(asset);
    ASSERT_EQ(resources.size(), 1u) << name;
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path(name)));
    EXPECT_EQ(resources[0]->fileSize(), size) << name;
    const std::optional<Value> value = resources[0]->valueForKey("fileSize");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->is_number_integer());
    EXPECT_EQ(value->get<int64_t>(), size);
    EXPECT_EQ(resources[0]->valueForKey("noSuchKey"), std::nullopt);
  }
  EXPECT_EQ(PHAssetResource::assetResourcesForAsset(assetNamed("clip.mp4"))[0]->type(),
            PHAssetResourceTypeVideo);
  EXPECT_EQ(PHAssetResource::assetResourcesForAsset(assetNamed("2024/photo.png"))[0]
                ->originalFilename(),
            "photo.png");
  EXPECT_TRUE(PHAssetResource::assetResourcesForAsset(nullptr).empty());
}

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "platform/photos/PHAssetResource.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"
#include "tools/samplelib/SampleLibrary.h"

namespace {

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// The generated sample library is what the app shows by default; it must
// read back as the photos, duplicates and videos it claims to hold.
TEST_F(PhotoLibraryTest, SampleLibraryReadsBackAsGenerated) {
  const SampleLibraryOptions options{12, 5, 64, 48, 3, 90};
  const SampleLibrarySummary summary = makeSampleLibrary(folder_, options);
  EXPECT_EQ(summary.exactDuplicates, 2);
  EXPECT_EQ(summary.nearDuplicates, 4);

  const PHFetchResult photos = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  const PHFetchResult videos = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeVideo);
  EXPECT_EQ(photos.count(), size_t(summary.photos + summary.exactDuplicates +
                                   summary.nearDuplicates + summary.otherPhotos));
  EXPECT_EQ(videos.count(), size_t(summary.videos));
  EXPECT_EQ(PHAsset::fetchAssetsWithLocalIdentifiers({"notes.txt", "album.json"}).count(), 0u);

  // Dated from inside the files: JPEGs by EXIF, two of the movies by their
  // header; the PNG and the movie with an unset time by their file time,
  // which is moved to now here so that the two cannot be mistaken.
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
    if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), now);
  }
  const double marchFirst2024 = 1709251200, juneFirst2024 = 1717200000;
  for (const PHAssetPtr& asset : PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)) {
    const double date = asset->creationDate()->timeIntervalSince1970();
    const bool fromInside = asset->file().format == MediaFormat::Jpeg;
    EXPECT_EQ(date > marchFirst2024 && date < juneFirst2024, fromInside) << asset->localIdentifier();
  }
  for (const PHAssetPtr& asset : PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeVideo)) {
    const double date = asset->creationDate()->timeIntervalSince1970();
    const bool fromInside = asset->localIdentifier() != "Videos/VID_0003.M4V";
    EXPECT_EQ(date > marchFirst2024 && date < juneFirst2024, fromInside) << asset->localIdentifier();
  }
  EXPECT_EQ(contentsOf(path("2024-03/IMG_0005.JPG")), contentsOf(path("2024-03/IMG_0005 (1).JPG")));
}

TEST_F(PhotoLibraryTest, SampleLibraryIsTheSameForTheSameSeed) {
  const auto fingerprint = [&](uint64_t seed, const std::string& sub) {
    const std::filesystem::path where = root_ / sub;
    makeSampleLibrary(where, {6, seed, 32, 24, 2, 90});
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(where)) {
      if (entry.is_regular_file()) all += entry.path().filename().string() + contentsOf(entry.path());
    }
    return all;
  };
  EXPECT_EQ(fingerprint(1, "one"), fingerprint(1, "again"));
  EXPECT_NE(fingerprint(1, "one-more"), fingerprint(2, "other"));
}

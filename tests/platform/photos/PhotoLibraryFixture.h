// Helpers for the photo library's tests: a scratch library folder that opens
// as the shared library, and writers for the files a test needs.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "platform/foundation/PlatformSettings.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/ScratchFolder.h"
#include "tools/samplelib/SampleMedia.h"

class PhotoLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder_);
    reopen();
  }
  void TearDown() override { scope_.reset(); }

  // Opens a new shared library over the folder (as at a new app launch).
  void reopen() {
    scope_.reset();
    scope_.emplace(folder_);
  }

  std::filesystem::path path(const std::string& relative) const { return folder_ / relative; }

  // A small JPEG of its own content (by seed), stamped with `stamp`.
  void writeJpeg(const std::string& relative, const ExifStamp& stamp = {}, uint64_t seed = 1,
                 std::optional<int64_t> mtime = std::nullopt) {
    writeSampleFile(path(relative), withExif(encodeJpeg(drawSamplePicture(seed, 32, 24), 90), stamp),
                    mtime);
  }
  void writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes,
                  std::optional<int64_t> mtime = std::nullopt) {
    writeSampleFile(path(relative), bytes, mtime);
  }
  void writeText(const std::string& relative, const std::string& text,
                 std::optional<int64_t> mtime = std::nullopt) {
    writeSampleFile(path(relative), text, mtime);
  }

  static std::vector<std::string> identifiersOf(const PHFetchResult& result) {
    std::vector<std::string> identifiers;
    for (const PHAssetPtr& asset : result) identifiers.push_back(asset->localIdentifier());
    return identifiers;
  }

  static PHAssetPtr assetNamed(const std::string& identifier) {
    return PHAsset::fetchAssetsWithLocalIdentifiers({identifier}).firstObject();
  }

  ScratchFolder scratch_{"qv-photos"};
  const std::filesystem::path root_ = scratch_.path();  // scratch space, also outside the library
  const std::filesystem::path folder_ = root_ / "library";  // the library folder, inside root_
  std::optional<ScopedPhotoLibraryFolder> scope_;
};

// Helpers for the photo library's tests: a scratch library folder that opens
// as the shared library, writers for the files a test needs, and a time zone
// override.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <time.h>

#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "tools/samplelib/SampleMedia.h"

// Sets TZ for its lifetime (libc and ICU both read it).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

class PhotoLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-photos-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "library";
    std::filesystem::create_directory(folder_);
    reopen();
  }
  void TearDown() override {
    scope_.reset();
    std::filesystem::remove_all(root_);
  }

  // Opens a new shared library over the folder (as at a new app launch).
  void reopen() {
    scope_.reset();
    scope_.emplace(folder_.string());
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

  std::filesystem::path root_;    // scratch space, also outside the library
  std::filesystem::path folder_;  // the library folder, inside root_
  std::optional<ScopedPhotoLibraryFolder> scope_;
};

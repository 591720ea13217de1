// Writes a sample photo library: dated JPEG photos in bursts over several
// days, exact and near duplicates, photos with EXIF orientation tags, a PNG,
// a few minimal movies and a few files that are no media.
//
// Deterministic for given options. Throws std::runtime_error when a file
// cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>

struct SampleLibraryOptions {
  int photos = 40;     // originals; duplicates and near duplicates come on top
  uint64_t seed = 1;
  int width = 320;
  int height = 240;
  int videos = 3;
  int quality = 90;    // JPEG quality of the originals
};

struct SampleLibrarySummary {
  int photos = 0;
  int exactDuplicates = 0;
  int nearDuplicates = 0;
  int otherPhotos = 0;  // the PNG
  int videos = 0;
  int otherFiles = 0;
};

SampleLibrarySummary makeSampleLibrary(const std::filesystem::path& folder,
                                       const SampleLibraryOptions& options);

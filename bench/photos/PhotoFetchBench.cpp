// The cost of listing a photo library with file sizes (every image asset,
// its resources and each first resource's "fileSize"), over a generated
// library of 10 000 small files: cold (metadata never read by this library
// instance) and warm (metadata cached, files unchanged).
//
// Run: build with -DQV_BUILD_BENCH=ON, then bench/photos/photos_bench.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>

#include "platform/foundation/PlatformSettings.h"
#include "platform/photos/PHAssetResource.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

constexpr int kFiles = 10'000;

std::filesystem::path& libraryFolder() {
  static std::filesystem::path folder;
  return folder;
}

// 90% dated JPEGs, then movies, PNGs and text files, in 100 folders.
void makeLibrary(const std::filesystem::path& folder) {
  const std::vector<uint8_t> jpeg = encodeJpeg(drawSamplePicture(7, 32, 24), 85);
  const std::vector<uint8_t> png = encodePng(drawSamplePicture(8, 16, 16));
  for (int i = 0; i < kFiles; ++i) {
    char name[64];
    const std::filesystem::path sub = folder / ("folder" + std::to_string(i % 100));
    const int64_t when = 1'700'000'000 + int64_t{i} * 3607;
    if (i % 100 < 90) {
      const time_t t = when;
      std::tm fields{};
      gmtime_r(&t, &fields);
      char date[32];
      std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &fields);
      std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
      writeSampleFile(sub / name, withExif(jpeg, {date, {}, {}, {}}));
    } else if (i % 100 < 95) {
      std::snprintf(name, sizeof name, "VID_%05d.MP4", i);
      writeSampleFile(sub / name, makeMovie(MovieKind::Mpeg4, secondsSince1904(when)));
    } else if (i % 100 < 98) {
      std::snprintf(name, sizeof name, "Screen_%05d.png", i);
      writeSampleFile(sub / name, png, when);
    } else {
      std::snprintf(name, sizeof name, "note_%05d.txt", i);
      writeSampleFile(sub / name, std::string("note"), when);
    }
  }
}

// What a listing with sizes does with the photo library.
int64_t fetchImagesWithSizes() {
  int64_t total = 0;
  for (const PHAssetPtr& asset : PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)) {
    const auto resources = PHAssetResource::assetResourcesForAsset(asset);
    if (!resources.empty()) {
      if (auto size = resources.front()->valueForKey("fileSize")) total += size->get<int64_t>();
    }
    benchmark::DoNotOptimize(asset->creationDate());
  }
  return total;
}

void BM_FetchImagesWithSizesCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ScopedPhotoLibraryFolder library(libraryFolder());  // a fresh, empty cache
    PHPhotoLibrary::sharedPhotoLibrary();                // opened (the last one let go) untimed
    state.ResumeTiming();
    benchmark::DoNotOptimize(fetchImagesWithSizes());
  }
  state.counters["files"] = kFiles;
}
BENCHMARK(BM_FetchImagesWithSizesCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FetchImagesWithSizesWarm(benchmark::State& state) {
  ScopedPhotoLibraryFolder library(libraryFolder());
  fetchImagesWithSizes();
  for (auto _ : state) benchmark::DoNotOptimize(fetchImagesWithSizes());
  state.counters["files"] = kFiles;
}
BENCHMARK(BM_FetchImagesWithSizesWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-photos-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  libraryFolder() = pattern;
  makeLibrary(libraryFolder());

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::filesystem::remove_all(libraryFolder());
  return 0;
}

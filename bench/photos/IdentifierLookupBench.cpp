// The cost of one fetch by identifier (what the modules do for every photo
// they name) on a library of 10 files and on one of 20 000 files, warm: the
// library has been listed once, so the metadata of the file is cached and the
// lookup only has to find the file as it is now. The two times should be
// about the same; a lookup that lists the library grows with its size.
//
// Run: build with -DQV_BUILD_BENCH=ON, then bench/photos/photos_lookup_bench.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdlib.h>
#include <string>

#include "platform/foundation/PlatformSettings.h"
#include "platform/photos/PHFetchResult.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

constexpr int kFolders = 100;
// Present in both libraries, so both benchmarks make the same lookup.
constexpr const char* kIdentifier = "folder7/IMG_00007.JPG";

std::filesystem::path& scratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

// `files` dated JPEGs spread over up to 100 folders, file i in folder i % 100.
std::filesystem::path makeLibrary(int files) {
  const std::filesystem::path folder = scratchFolder() / ("library" + std::to_string(files));
  const std::vector<uint8_t> jpeg = encodeJpeg(drawSamplePicture(7, 32, 24), 85);
  for (int i = 0; i < files; ++i) {
    const time_t when = 1'700'000'000 + int64_t{i} * 3607;
    std::tm fields{};
    gmtime_r(&when, &fields);
    char date[32];
    std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &fields);
    char name[64];
    std::snprintf(name, sizeof name, "folder%d/IMG_%05d.JPG", i % kFolders, i);
    writeSampleFile(folder / name, withExif(jpeg, {date, {}, {}, {}}));
  }
  return folder;
}

void BM_LookUpOneIdentifierWarm(benchmark::State& state) {
  static std::map<int, std::filesystem::path> libraries;
  const int files = static_cast<int>(state.range(0));
  if (!libraries.contains(files)) libraries[files] = makeLibrary(files);
  ScopedPhotoLibraryFolder library(libraries[files]);
  PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);  // lists once: metadata cached
  if (!PHAsset::fetchAssetsWithLocalIdentifiers({kIdentifier}).firstObject()) {
    state.SkipWithError("the identifier names no asset");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PHAsset::fetchAssetsWithLocalIdentifiers({kIdentifier}).firstObject());
  }
  state.counters["files"] = files;
}
BENCHMARK(BM_LookUpOneIdentifierWarm)
    ->Arg(10)
    ->Arg(20'000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-lookup-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  scratchFolder() = pattern;

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::filesystem::remove_all(scratchFolder());
  return 0;
}

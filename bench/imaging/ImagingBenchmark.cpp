// Decoding and scoring two 12-megapixel photos: imageWithData with the
// first use that decodes its pixels, the first similarity of freshly decoded
// images, and repeated ones (with the
// decoded-bitmap cache on, and off so that each drawing decodes anew).
//
// Yardsticks: one cv::norm(NORM_L2) over two ready 12-megapixel RGB matrices
// (a repeated score of upright photos reads the bitmaps directly and should
// stay within twice that), the same pair with every image drawn, and a pair
// of portrait photos stored landscape with EXIF orientation 6, which must be
// drawn stretched.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <random>
#include <vector>

#include "imaging/CVWrapper.h"
#include "imaging/SimilarityScore.h"
#include "imaging/UIImageOpenCV.h"
#include "platform/foundation/PlatformSettings.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A smooth gradient with noise, so the JPEG is as costly as a photo.
NSDataPtr makePhoto(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, (x + y) * 255 / (kWidth + kHeight)};
      for (int c = 0; c < 3; ++c) rgb[i++] = static_cast<uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
    }
  }
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
  NSDataPtr data = NSData::dataWithBytes(jpeg, size);
  tjFree(jpeg);
  tjDestroy(handle);
  return data;
}

const NSDataPtr& photo(int which) {
  static const NSDataPtr photos[2] = {makePhoto(1), makePhoto(2)};
  return photos[which];
}

// `jpeg` tagged with an EXIF orientation.
NSDataPtr withExifOrientation(const NSDataPtr& jpeg, int orientation) {
  const std::vector<uint8_t> bytes(jpeg->bytes(), jpeg->bytes() + jpeg->length());
  return NSData::dataWithVector(withExif(bytes, {.orientation = orientation}));
}

const NSDataPtr& portraitPhoto(int which) {
  static const NSDataPtr photos[2] = {withExifOrientation(photo(0), 6),
                                      withExifOrientation(photo(1), 6)};
  return photos[which];
}

void BM_NormOfReadyRgbMatrices(benchmark::State& state) {
  const cv::Mat first = CVMat3(*UIImage::imageWithData(photo(0)));
  const cv::Mat second = CVMat3(*UIImage::imageWithData(photo(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(cv::norm(first, second, cv::NORM_L2));
  }
}
BENCHMARK(BM_NormOfReadyRgbMatrices)->Unit(benchmark::kMillisecond);

void BM_ImageWithData(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(UIImage::imageWithData(photo(0))->CGImage());
  }
}
BENCHMARK(BM_ImageWithData)->Unit(benchmark::kMillisecond);

void BM_FirstCalculateSimilarity(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const UIImagePtr first = UIImage::imageWithData(photo(0));
    const UIImagePtr second = UIImage::imageWithData(photo(1));
    benchmark::DoNotOptimize(first->CGImage());
    benchmark::DoNotOptimize(second->CGImage());
    state.ResumeTiming();
    benchmark::DoNotOptimize(CVWrapper::calculateSimilarity(first, second));
  }
}
BENCHMARK(BM_FirstCalculateSimilarity)->Unit(benchmark::kMillisecond);

void BM_RepeatedCalculateSimilarity(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  ScopedBitmapCacheBudget budget(cached ? PlatformSettings::defaultBitmapCacheByteBudget() : 0);
  const UIImagePtr first = UIImage::imageWithData(photo(0));
  const UIImagePtr second = UIImage::imageWithData(photo(1));
  benchmark::DoNotOptimize(CVWrapper::calculateSimilarity(first, second));
  for (auto _ : state) {
    benchmark::DoNotOptimize(CVWrapper::calculateSimilarity(first, second));
  }
}
BENCHMARK(BM_RepeatedCalculateSimilarity)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMillisecond);

// The score as drawing, converting and cv::norm give it, with fresh
// matrices each time: what every call cost before bitmaps were read directly.
void BM_RepeatedScoreByDrawingConvertingAndNorm(benchmark::State& state) {
  const UIImagePtr first = UIImage::imageWithData(photo(0));
  const UIImagePtr second = UIImage::imageWithData(photo(1));
  for (auto _ : state) {
    const cv::Mat a = CVMat3(*first);
    const cv::Mat b = CVMat3(*second);
    benchmark::DoNotOptimize(cv::norm(a, b, cv::NORM_L2) / (double(a.rows) * double(a.cols)));
  }
}
BENCHMARK(BM_RepeatedScoreByDrawingConvertingAndNorm)->Unit(benchmark::kMillisecond);

void BM_RepeatedScoreDrawingEveryImage(benchmark::State& state) {
  const UIImagePtr first = UIImage::imageWithData(photo(0));
  const UIImagePtr second = UIImage::imageWithData(photo(1));
  benchmark::DoNotOptimize(similarityScore(first, second, ScorePath::DrawEveryImage));
  for (auto _ : state) {
    benchmark::DoNotOptimize(similarityScore(first, second, ScorePath::DrawEveryImage));
  }
}
BENCHMARK(BM_RepeatedScoreDrawingEveryImage)->Unit(benchmark::kMillisecond);

// Portrait photos stored landscape, drawn stretched: a band of rows at a
// time (the score's own way), and whole, as the reference path draws them.
// On one thread and on eight at once, where memory traffic counts.
void BM_RepeatedPortraitScore(benchmark::State& state) {
  const ScorePath path = state.range(0) != 0 ? ScorePath::ReadBitmapsWherePossible : ScorePath::DrawEveryImage;
  const UIImagePtr first = UIImage::imageWithData(portraitPhoto(0));
  const UIImagePtr second = UIImage::imageWithData(portraitPhoto(1));
  if (first->imageOrientation() != UIImageOrientationRight) state.SkipWithError("not tagged");
  benchmark::DoNotOptimize(similarityScore(first, second, path));
  for (auto _ : state) {
    benchmark::DoNotOptimize(similarityScore(first, second, path));
  }
}
BENCHMARK(BM_RepeatedPortraitScore)
    ->ArgName("banded")
    ->Arg(1)
    ->Arg(0)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

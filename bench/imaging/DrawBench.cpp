// Drawing a 12-megapixel photo tagged as a portrait (EXIF 6: stored
// landscape, shown turned) into its matrix, where it is stretched rather
// than copied. "resize" is the opaque photo as decoded; "composited_warp"
// is the same pixels carrying an alpha of 255, which takes the warp of
// colour, alpha and coverage planes that every resampled drawing took
// before. Both run with OpenCV's threads off, as the graphics layer sets.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "imaging/UIImageOpenCV.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

enum class Alpha { None, Opaque255 };

UIImagePtr taggedPhoto(Alpha alpha) {
  std::mt19937 random(1);
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels[i++] = static_cast<uint8_t>(x * 255 / kWidth + random() % 8);
      pixels[i++] = static_cast<uint8_t>(y * 255 / kHeight + random() % 8);
      pixels[i++] = static_cast<uint8_t>((x + y) * 255 / (kWidth + kHeight));
      pixels[i++] = 255;
    }
  }
  const CGImageRef bitmap = CGImageCreate(
      kWidth, kHeight, 8, 32, kWidth * 4, CGColorSpaceCreateSRGB(),
      alpha == Alpha::None ? kCGImageAlphaNoneSkipLast : kCGImageAlphaPremultipliedLast,
      CGDataProviderCreateWithCFData(NSData::dataWithVector(std::move(pixels))), nullptr, false,
      kCGRenderingIntentDefault);
  return UIImage::initWithCGImage(bitmap, 1, UIImageOrientationRight);
}

void BM_DrawTaggedPhotoIntoMatrix(benchmark::State& state) {
  const UIImagePtr photo = taggedPhoto(state.range(0) == 0 ? Alpha::None : Alpha::Opaque255);
  for (auto _ : state) benchmark::DoNotOptimize(CVMat(*photo));
  state.SetLabel(state.range(0) == 0 ? "resize" : "composited_warp");
}
BENCHMARK(BM_DrawTaggedPhotoIntoMatrix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

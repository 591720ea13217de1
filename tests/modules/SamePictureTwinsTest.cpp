// Files that store one picture in different ways (another bit depth, a
// colour chunk that only describes the samples, another container) are the
// same photo to the script: calculateSimilarity2 scores each pair 0.
#include <png.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "tests/platform/uikit/ImageFixtures.h"
#include "tests/platform/uikit/PngFixtures.h"
#include "tests/platform/uikit/TiffFixtures.h"
#include "tests/support/ModuleTestSupport.h"

namespace {

// Every picture is 16 by 8 pixels, so every sample vector holds 128 times its channel count.
constexpr int kWidth = 16, kHeight = 8;

// Samples that differ from pixel to pixel and channel to channel, at 8 bits.
std::vector<uint16_t> samples8(int channels) {
  std::vector<uint16_t> samples;
  // For example, i = 0 gives 11, i = 1 gives 48 and i = 7 gives 270 % 256 = 14; since 37 is odd,
  // any 256 consecutive samples are all different.
  for (int i = 0; i < kWidth * kHeight * channels; ++i) samples.push_back(static_cast<uint16_t>((i * 37 + 11) % 256));
  return samples;
}

std::vector<uint16_t> widened(std::vector<uint16_t> samples) {
  // Multiplying by 257 turns an 8-bit value v into v * 256 + v, so 0 stays 0 and 255 becomes
  // 65535; the high byte equals v, so both depths hold one picture.
  for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample * 257);
  return samples;
}

fixtures::PngPicture pngPicture(int colourType, int bitDepth, std::vector<uint16_t> samples) {
  return {.width = kWidth, .height = kHeight, .colourType = colourType, .bitDepth = bitDepth,
          .samples = std::move(samples)};
}

// The picture is taken by value, so the change edits a copy and the const base pictures can be
// reused for both twins.
NSDataPtr pngOf(fixtures::PngPicture picture, void (*change)(fixtures::PngPicture&) = nullptr) {
  if (change) change(picture);
  return fixtures::png(picture);
}

// The samples of `samples8(4)` with each colour premultiplied by its alpha,
// rounded, as associated alpha stores them.
std::vector<uint16_t> premultiplied(std::vector<uint16_t> rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // This rounds to the nearest value: a colour of 200 with alpha 100 gives (20000 + 127) / 255 =
    // 78, and 200 * 100 / 255 is 78.4.
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint16_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
  }
  return rgba;
}

NSDataPtr rgbaTiff(int bitsPerSample, uint16_t alphaKind, std::vector<uint16_t> samples) {
  return fixtures::tiff({.width = kWidth, .height = kHeight, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 4,
                         .bitsPerSample = bitsPerSample, .extraSample = alphaKind, .samples = std::move(samples)});
}

// The length is passed explicitly, so zero bytes inside the encoded file are kept.
std::string textOf(const NSDataPtr& data) {
  return std::string(reinterpret_cast<const char*>(data->bytes()), data->length());
}

struct Twins {
  const char* name;
  NSDataPtr first;
  NSDataPtr second;
  // The TIFF and WebP pairs override this; only the associated-alpha TIFF pair overrides the
  // second extension too.
  const char* extension = ".png";  // the first file's
  const char* secondExtension = ".png";
};

}  // namespace

class SamePictureTwinsTest : public ModuleTest {};

TEST_F(SamePictureTwinsTest, EachPairScoresZero) {
  const auto rgb16 = pngPicture(PNG_COLOR_TYPE_RGB, 16, widened(samples8(3)));
  const auto gray16 = pngPicture(PNG_COLOR_TYPE_GRAY, 16, widened(samples8(1)));
  const auto rgb8 = pngPicture(PNG_COLOR_TYPE_RGB, 8, samples8(3));
  const std::vector<uint16_t> rgbaSamples = samples8(4);
  // Every sample is below 256, so narrowing them to bytes for the WebP encoder loses nothing.
  const std::vector<uint8_t> rgba8(rgbaSamples.begin(), rgbaSamples.end());
  const std::vector<Twins> twins = {
      {"16-bit PNG, and with sRGB", pngOf(rgb16), pngOf(rgb16, [](auto& p) { p.sRGB = true; })},
      {"16-bit gray PNG, and with an ICC profile", pngOf(gray16),
       pngOf(gray16, [](auto& p) { p.iccProfile = fixtures::iccProfile("GRAY"); })},
      {"8-bit PNG and its 16-bit widening", pngOf(rgb8), pngOf(rgb16)},
      {"8-bit PNG, and with cHRM", pngOf(rgb8), pngOf(rgb8, [](auto& p) { p.chromaticities = true; })},
      {"TIFF with unassociated alpha, and with associated alpha", rgbaTiff(8, EXTRASAMPLE_UNASSALPHA, samples8(4)),
       rgbaTiff(8, EXTRASAMPLE_ASSOCALPHA, premultiplied(samples8(4))), ".tif", ".tif"},
      {"TIFF with unassociated alpha, and PNG with alpha", rgbaTiff(8, EXTRASAMPLE_UNASSALPHA, samples8(4)),
       pngOf(pngPicture(PNG_COLOR_TYPE_RGB_ALPHA, 8, samples8(4))), ".tif"},
      {"TIFF with associated alpha, and PNG with alpha", rgbaTiff(8, EXTRASAMPLE_ASSOCALPHA, premultiplied(samples8(4))),
       pngOf(pngPicture(PNG_COLOR_TYPE_RGB_ALPHA, 8, samples8(4))), ".tif"},
      {"16-bit TIFF with unassociated alpha, and 16-bit PNG with alpha",
       rgbaTiff(16, EXTRASAMPLE_UNASSALPHA, widened(samples8(4))),
       pngOf(pngPicture(PNG_COLOR_TYPE_RGB_ALPHA, 16, widened(samples8(4)))), ".tif"},
      {"WebP with alpha, and PNG with alpha",
       fixtures::webpLossless(rgba8, kWidth, kHeight),
       pngOf(pngPicture(PNG_COLOR_TYPE_RGB_ALPHA, 8, samples8(4))), ".webp"},
  };

  std::string script = "const M = NativeModules.OpenCvModule;\n(async () => {\n";
  std::vector<std::string> expected;
  for (size_t i = 0; i < twins.size(); ++i) {
    // The index in each name keeps every file distinct, so no pair overwrites another pair's
    // files.
    const std::string first = "twin" + std::to_string(i) + "-a" + twins[i].extension;
    const std::string second = "twin" + std::to_string(i) + "-b" + twins[i].secondExtension;
    writeFile(first, textOf(twins[i].first));
    writeFile(second, textOf(twins[i].second));
    // Each comparison is awaited before the next one starts, so the console lines come out in
    // index order.
    script += "  console.log('" + std::to_string(i) + "', await M.calculateSimilarity2('" + first + "', '" + second +
              "'));\n";
    expected.push_back(std::to_string(i) + " 0");
  }
  // A rejection prints a "rejected" line and ends the loop, so the size or content checks below
  // fail.
  script += "})().catch((e) => console.log('rejected', e.message));\n";

  const ScriptRun run = runScript(script);
  ASSERT_FALSE(run.error) << *run.error;
  // The size is asserted first so that indexing the console below stays in range.
  ASSERT_EQ(run.console.size(), twins.size());
  for (size_t i = 0; i < twins.size(); ++i) EXPECT_EQ(run.console[i], expected[i]) << twins[i].name;
}

// HEIF and AVIF photos keep their coded picture, cropped to its clean
// aperture, and carry their rotation and mirror boxes as the tag, as a JPEG
// carries its EXIF orientation. libheif's own turned decode is the
// reference for how the file shows.
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <array>
#include <memory>
#include <optional>

#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/BitmapBytes.h"
#include "tests/platform/uikit/HeifFixtures.h"
#include "tests/platform/uikit/ImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::HeifCodec;

// Flat quadrants (red, green over blue, yellow), so that every turn and
// mirror shows and the codec keeps the colours away from the edges.
Bytes quadrants(int width, int height) {
  constexpr std::array<std::array<uint8_t, 3>, 4> kColours{{{220, 30, 30}, {30, 200, 40}, {20, 40, 220}, {230, 220, 30}}};
  Bytes rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The quadrant index is (top ? 0 : 2) + (left ? 0 : 1); for 64 × 32, pixel (40, 20) lies
      // bottom right, index 3, yellow. Rows are packed RGB, three bytes a pixel.
      const auto& colour = kColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
  }
  return rgb;
}

// The defaulted equality compares width, height and every byte, so a picture turned the wrong way,
// with its sides swapped, fails even when its bytes match.
struct RgbPicture {
  int width = 0;
  int height = 0;
  Bytes rgb;
  friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

// How libheif shows the file: its decode with every transformation applied.
RgbPicture libheifShows(const NSDataPtr& file) {
  const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_context_read_from_memory_without_copy(context.get(), file->bytes(), file->length(), nullptr);
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(context.get(), &handle);
  heif_image* image = nullptr;
  heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  RgbPicture shown{heif_image_get_width(image, heif_channel_interleaved),
                   heif_image_get_height(image, heif_channel_interleaved), {}};
  // Each row is copied as width × 3 bytes from its stride offset, dropping any padding libheif
  // leaves at row ends, so the rows sit back to back as in `quadrants`.
  for (int y = 0; y < shown.height; ++y) shown.rgb.insert(shown.rgb.end(), plane + y * stride, plane + y * stride + shown.width * 3);
  heif_image_release(image);
  heif_image_handle_release(handle);
  return shown;
}

// The image's stored bitmap turned as its tag says, the way a viewer shows
// it: EXIF orientation `exif` maps each shown pixel (u, v) to a stored one.
RgbPicture shownByTag(const CGImageRef& bitmap, int exif) {
  const int w = static_cast<int>(bitmap->width()), h = static_cast<int>(bitmap->height());
  // Orientations 5 to 8 swap axes, so the shown picture takes the stored height as its width.
  RgbPicture shown{exif >= 5 ? h : w, exif >= 5 ? w : h, {}};
  for (int v = 0; v < shown.height; ++v) {
    for (int u = 0; u < shown.width; ++u) {
      const std::array<std::pair<int, int>, 8> stored = {{{u, v},
                                                          {w - 1 - u, v},
                                                          {w - 1 - u, h - 1 - v},
                                                          {u, h - 1 - v},
                                                          {v, u},
                                                          {v, h - 1 - u},
                                                          {w - 1 - v, h - 1 - u},
                                                          {w - 1 - v, u}}};
      // Example, EXIF 6 on a 64 × 32 bitmap: the shown picture is 32 × 64, and shown (0, 0) reads
      // stored (0, 31), the bottom left, so the stored picture appears turned a quarter clockwise.
      // `exif` must be 1 to 8 to index the table.
      const auto [x, y] = stored[exif - 1];
      // The bitmap is read at four bytes a pixel, and only the first three are kept, to compare
      // against libheif's RGB.
      const uint8_t* pixel = bitmap->bytes() + y * bitmap->bytesPerRow() + x * 4;
      shown.rgb.insert(shown.rgb.end(), pixel, pixel + 3);
    }
  }
  return shown;
}

int exifOf(UIImageOrientation tag) {
  // Indexed by the tag's enum value, giving the EXIF number for that tag.
  constexpr int kExifByTag[] = {1, 3, 8, 6, 2, 4, 5, 7};
  return kExifByTag[tag];
}

}  // namespace

// Each orientation is written as boxes over the same coded 64 × 32 picture. A JPEG carrying that
// EXIF orientation is the yardstick for tag and size, and the bitmap itself must stay the unturned
// coded picture.
TEST(HeifDecodingTest, RotationAndMirrorBoxesBecomeTheTagOverTheCodedPicture) {
  const int w = 64, h = 32;
  const Bytes coded = quadrants(w, h);
  const NSDataPtr jpeg = fixtures::jpegRgb(coded, w, h);
  for (const HeifCodec codec : {HeifCodec::Hevc, HeifCodec::Av1}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(codec == HeifCodec::Hevc ? "HEIC" : "AVIF") + " orientation " +
                   std::to_string(orientation));
      const NSDataPtr file =
          fixtures::heif({.width = w, .height = h, .pixels = coded, .codec = codec, .orientation = orientation});
      // GTEST_SKIP returns from the whole test, so a codec without an encoder also ends the
      // remaining orientations and any later codec.
      if (!file) GTEST_SKIP() << "libheif has no encoder for this codec here";
      const UIImagePtr image = UIImage::imageWithData(file);
      const UIImagePtr sameJpeg = UIImage::imageWithData(fixtures::withExifOrientation(jpeg, orientation));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->imageOrientation(), sameJpeg->imageOrientation());
      EXPECT_EQ(image->size(), sameJpeg->size());
      const CGImageRef bitmap = image->CGImage();
      ASSERT_NE(bitmap, nullptr);
      // The bitmap keeps the stored w × h whatever the orientation; only the tag carries the turn.
      ASSERT_EQ(CGSizeMake(bitmap->width(), bitmap->height()), CGSizeMake(w, h));
      // The sample points sit at quadrant centres, away from the edges where lossy coding bleeds
      // between colours; a tolerance of 12 per channel absorbs the rest.
      for (const auto& [x, y] : {std::pair{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(bitmap->bytes()[y * bitmap->bytesPerRow() + x * 4 + c], coded[(y * w + x) * 3 + c], 12)
              << "at " << x << ", " << y;
        }
      }
      EXPECT_TRUE(shownByTag(bitmap, exifOf(image->imageOrientation())) == libheifShows(file));
    }
  }
}

TEST(HeifDecodingTest, TheCleanApertureStillCropsTheCodedPicture) {
  // A size the HEVC encoder cannot code exactly, so it writes a clean
  // aperture around a padded picture.
  const int w = 61, h = 33;
  // No turn, a half turn and three axis-swapping orientations, so the crop is checked with and
  // without a swap.
  for (const int orientation : {1, 3, 5, 6, 8}) {
    SCOPED_TRACE(orientation);
    const NSDataPtr file = fixtures::heif({.width = w, .height = h, .pixels = quadrants(w, h),
                                           .orientation = orientation, .crop = fixtures::HeifCrop::CleanAperture});
    if (!file) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const UIImagePtr image = UIImage::imageWithData(file);
    ASSERT_NE(image, nullptr);
    // From 5 on the reported size swaps to 33 × 61 while the bitmap below stays 61 × 33, so the
    // crop is applied to the coded picture before the tag turns it.
    EXPECT_EQ(image->size(), orientation >= 5 ? CGSizeMake(h, w) : CGSizeMake(w, h));
    const CGImageRef bitmap = image->CGImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(CGSizeMake(bitmap->width(), bitmap->height()), CGSizeMake(w, h));
    EXPECT_TRUE(shownByTag(bitmap, exifOf(image->imageOrientation())) == libheifShows(file));
  }
}

TEST(HeifDecodingTest, TheBoxesWinOverAnExifOrientation) {
  const Bytes coded = quadrants(64, 32);
  struct Case {
    const char* name;
    int boxes;
    int exif;
    UIImageOrientation expected;
  };
  // The third case writes no turn in the boxes but an EXIF 6, and expects Up, so the EXIF
  // orientation is ignored there.
  const Case cases[] = {
      {"boxes and EXIF that agree", 6, 6, UIImageOrientationRight},
      {"boxes and EXIF that disagree", 6, 3, UIImageOrientationRight},
      {"EXIF without boxes", 1, 6, UIImageOrientationUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NSDataPtr file = fixtures::heif({.width = 64, .height = 32, .pixels = coded, .orientation = c.boxes,
                                           .exif = fixtures::exifBlockWithOrientation(c.exif)});
    if (!file) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const UIImagePtr image = UIImage::imageWithData(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->imageOrientation(), c.expected);
  }
}

// Gray keeps a lossless file exact through the codec's colour conversion,
// so the expected pixels can be stated exactly.
TEST(HeifDecodingTest, DeeperSamplesAreScaledToEightBitsAndAlphaIsPremultipliedOnce) {
  const int w = 64, h = 64;
  // Builds a w × h gray picture from four quadrant values, with the same value in all three colour
  // samples. `alpha` is appended as a fourth sample only when `channels` is 4, so the 10-bit case
  // can pass none.
  const auto quarters = [&](std::array<uint16_t, 4> values, int channels, std::optional<uint16_t> alpha) {
    std::vector<uint16_t> samples;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint16_t value = values[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
        for (int c = 0; c < 3; ++c) samples.push_back(value);
        if (channels == 4) samples.push_back(*alpha);
      }
    }
    return samples;
  };
  // Casts each 16-bit sample to a byte; the 8-bit cases keep every value under 256, so nothing is
  // lost.
  const auto narrow = [](const std::vector<uint16_t>& samples) { return Bytes(samples.begin(), samples.end()); };
  struct Case {
    const char* name;
    fixtures::HeifPicture picture;
    CGImageAlphaInfo alpha;
    std::array<uint8_t, 4> expected;  // the top left quarter's pixel
    std::array<uint8_t, 4> expectedLast;  // the bottom right quarter's
  };
  // Worked numbers: 10-bit 7 scaled by 255/1023 is 1.74, the expected 2, where dropping the low
  // two bits would give 1; 1021 gives 254.5, expected 255. Straight 200 at alpha 128 premultiplies
  // to 100.4, so 100. An already premultiplied 100 stays 100, where premultiplying again would
  // give 50.
  const Case cases[] = {
      {"10-bit", {.width = w, .height = h, .bitDepth = 10, .deepPixels = quarters({7, 11, 514, 1021}, 3, {}),
                  .lossless = true},
       kCGImageAlphaNoneSkipLast, {2, 2, 2, 255}, {255, 255, 255, 255}},
      {"straight alpha", {.width = w, .height = h, .pixels = narrow(quarters({200, 200, 200, 200}, 4, 128)),
                          .alpha = true, .lossless = true},
       kCGImageAlphaPremultipliedLast, {100, 100, 100, 128}, {100, 100, 100, 128}},
      {"premultiplied alpha", {.width = w, .height = h, .pixels = narrow(quarters({100, 100, 100, 100}, 4, 128)),
                               .alpha = true, .premultiplied = true, .lossless = true},
       kCGImageAlphaPremultipliedLast, {100, 100, 100, 128}, {100, 100, 100, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NSDataPtr file = fixtures::heif(c.picture);
    if (!file) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const UIImagePtr image = UIImage::imageWithData(file);
    ASSERT_NE(image, nullptr);
    const CGImageRef bitmap = image->CGImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(CGImageGetAlphaInfo(bitmap), c.alpha);
    // The quarter points (16, 16) and (48, 48) fall inside the top left and bottom right
    // quadrants, at four bytes a pixel.
    const uint8_t* first = bitmap->bytes() + (h / 4) * bitmap->bytesPerRow() + (w / 4) * 4;
    const uint8_t* last = bitmap->bytes() + (3 * h / 4) * bitmap->bytesPerRow() + (3 * w / 4) * 4;
    EXPECT_EQ(Bytes(first, first + 4), Bytes(c.expected.begin(), c.expected.end()));
    EXPECT_EQ(Bytes(last, last + 4), Bytes(c.expectedLast.begin(), c.expectedLast.end()));
  }
}

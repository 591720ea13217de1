// HEIF and AVIF through libheif, which assembles grid images and converts
// YCbCr to RGB by the file's colour description.
//
// Where libheif's defaults break the rule that the stored bitmap holds the
// coded picture unturned, with its orientation as the tag:
//  - By default it turns the picture by the primary item's rotation and
//    mirror boxes (irot, imir) and crops it to its clean aperture (clap).
//    Decoding with ignore_transformations keeps the picture unturned, but
//    drops the crop too, and libheif 1.15 tells neither the crop nor the
//    turns. So the boxes are read here (HeifTransforms), the crop applied
//    to the decoded picture, and the turns become the tag (ImageMetadata).
//  - Its handle's size is the turned, cropped size; the size read turns it
//    back, so that it is the size of the bitmap decoded here.
//  - Asked for 8-bit RGB from a deeper file, it drops the low bits (a
//    10-bit 7 becomes 1); such files are decoded at their depth and scaled
//    to 8 bits here by rounding (7 becomes 2), as deeper samples are
//    everywhere else.
//  - Its alpha comes as the file stores it, premultiplied or not; it says
//    which, and only straight alpha is premultiplied here.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/media/HeifTransforms.h"
#include "platform/uikit/ImageDecoding.h"

namespace {

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using ImageHandle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// The file's primary image, read from its boxes without decoding anything.
struct PrimaryImage {
  Context context{nullptr, heif_context_free};
  ImageHandle handle{nullptr, heif_image_handle_release};
  std::vector<HeifTransform> transforms;
  PixelSize storedSize;  // cropped, unturned
};

std::optional<PrimaryImage> readPrimaryImage(const NSData& data, size_t maxPixels) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { heif_init(nullptr); });

  PrimaryImage primary;
  primary.context.reset(heif_context_alloc());
  if (!primary.context ||
      heif_context_read_from_memory_without_copy(primary.context.get(), data.bytes(), data.length(), nullptr)
              .code != heif_error_Ok) {
    return std::nullopt;
  }
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(primary.context.get(), &rawHandle).code != heif_error_Ok) {
    return std::nullopt;
  }
  primary.handle.reset(rawHandle);
  primary.transforms = readHeifPrimaryTransforms(data.span());
  const bool quarterTurn = heifExifOrientation(primary.transforms) >= 5;
  const int shownWidth = heif_image_handle_get_width(rawHandle);
  const int shownHeight = heif_image_handle_get_height(rawHandle);
  const auto size = quarterTurn ? sizeWithinLimit(shownHeight, shownWidth, maxPixels)
                                : sizeWithinLimit(shownWidth, shownHeight, maxPixels);
  if (!size) return std::nullopt;
  primary.storedSize = *size;
  return primary;
}

struct DecodingOptions {
  std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options{heif_decoding_options_alloc(),
                                                                                   heif_decoding_options_free};
  DecodingOptions() {
    if (!options) throw std::bad_alloc();
    options->ignore_transformations = 1;
  }
};

}  // namespace

std::optional<PixelSize> readHEIFSize(const NSData& data, size_t maxPixels) {
  const auto primary = readPrimaryImage(data, maxPixels);
  if (!primary) return std::nullopt;
  return primary->storedSize;
}

std::optional<DecodedPixels> decodeHEIF(const NSData& data, size_t maxPixels) {
  const auto primary = readPrimaryImage(data, maxPixels);
  if (!primary) return std::nullopt;
  heif_image_handle* const handle = primary->handle.get();

  const bool hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
  const heif_chroma chroma = deep ? (hasAlpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  const DecodingOptions decoding;
  heif_image* rawImage = nullptr;
  const heif_error decoded =
      heif_decode_image(handle, &rawImage, heif_colorspace_RGB, chroma, decoding.options.get());
  // Memory that could not be had says nothing about the data.
  if (decoded.code == heif_error_Memory_allocation_error) throw std::bad_alloc();
  if (decoded.code != heif_error_Ok) return std::nullopt;
  const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int codedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int codedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  const int bits = deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
  if (!plane || codedWidth <= 0 || codedHeight <= 0 || bits < 8 || bits > 16) return std::nullopt;
  const auto crop = heifCrop(primary->transforms, codedWidth, codedHeight);
  if (!crop || crop->x < 0 || crop->y < 0 || crop->x + crop->width > codedWidth ||
      crop->y + crop->height > codedHeight || !withinPixelLimit(crop->width, crop->height, maxPixels)) {
    return std::nullopt;
  }

  DecodedPixels pixels;
  pixels.kind = hasAlpha ? DecodedPixels::Kind::PremultipliedRGBA : DecodedPixels::Kind::RGBX;
  pixels.width = static_cast<size_t>(crop->width);
  pixels.height = static_cast<size_t>(crop->height);
  pixels.bytes.resizeForOverwrite(pixels.width * pixels.height * 4);  // every byte is written below
  const size_t channels = hasAlpha ? 4 : 3;
  const size_t bytesPerSample = deep ? 2 : 1;
  const uint32_t largest = (1u << bits) - 1;
  for (size_t row = 0; row < pixels.height; ++row) {
    const uint8_t* in = plane + (static_cast<size_t>(crop->y) + row) * static_cast<size_t>(stride) +
                        static_cast<size_t>(crop->x) * channels * bytesPerSample;
    uint8_t* out = pixels.bytes.data() + row * pixels.width * 4;
    for (size_t col = 0; col < pixels.width; ++col, out += 4) {
      for (size_t c = 0; c < channels; ++c, in += bytesPerSample) {
        if (!deep) {
          out[c] = in[0];
          continue;
        }
        const uint32_t sample = std::min<uint32_t>(in[0] | uint32_t{in[1]} << 8, largest);
        out[c] = static_cast<uint8_t>((sample * 255 + largest / 2) / largest);
      }
      if (!hasAlpha) out[3] = 255;
    }
  }
  if (hasAlpha && !heif_image_is_premultiplied_alpha(image.get())) premultiplyRGBA(pixels.bytes.span());

  if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_prof) {
    std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
    if (!profile.empty() &&
        heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok) {
      pixels.iccProfile = NSData::dataWithVector(std::move(profile));
    }
  }
  return pixels;
}

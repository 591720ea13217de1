#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/uikit/ImageDecoding.h"

// libheif turns the picture by its own rotation and mirror boxes while it
// decodes, as the platform's HEIF decoder does; HEIF images therefore come
// out upright and are tagged upright.
namespace {

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using ImageHandle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// The file's primary image, read from its boxes without decoding anything.
struct PrimaryImage {
  Context context{nullptr, heif_context_free};
  ImageHandle handle{nullptr, heif_image_handle_release};
  int width = 0;
  int height = 0;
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
  primary.width = heif_image_handle_get_width(rawHandle);
  primary.height = heif_image_handle_get_height(rawHandle);
  if (!withinPixelLimit(primary.width, primary.height, maxPixels)) return std::nullopt;
  return primary;
}

}  // namespace

std::optional<PixelSize> readHEIFSize(const NSData& data, size_t maxPixels) {
  const auto primary = readPrimaryImage(data, maxPixels);
  if (!primary) return std::nullopt;
  return PixelSize{static_cast<size_t>(primary->width), static_cast<size_t>(primary->height)};
}

std::optional<DecodedPixels> decodeHEIF(const NSData& data, size_t maxPixels) {
  const auto primary = readPrimaryImage(data, maxPixels);
  if (!primary) return std::nullopt;
  heif_image_handle* const handle = primary->handle.get();

  const bool hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
  heif_image* rawImage = nullptr;
  const heif_error decoded =
      heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                        hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
  // Memory that could not be had says nothing about the data.
  if (decoded.code == heif_error_Memory_allocation_error) throw std::bad_alloc();
  if (decoded.code != heif_error_Ok) return std::nullopt;
  const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane || !withinPixelLimit(width, height, maxPixels)) return std::nullopt;

  DecodedPixels pixels;
  pixels.kind = hasAlpha ? DecodedPixels::Kind::PremultipliedRGBA : DecodedPixels::Kind::RGBX;
  pixels.width = static_cast<size_t>(width);
  pixels.height = static_cast<size_t>(height);
  pixels.bytes.resize(pixels.width * pixels.height * 4);
  for (size_t row = 0; row < pixels.height; ++row) {
    const uint8_t* in = plane + row * static_cast<size_t>(stride);
    uint8_t* out = pixels.bytes.data() + row * pixels.width * 4;
    if (hasAlpha) {
      std::memcpy(out, in, pixels.width * 4);
      continue;
    }
    for (size_t col = 0; col < pixels.width; ++col, in += 3, out += 4) {
      out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
    }
  }
  if (hasAlpha) premultiplyRGBA(pixels.bytes.span());

  if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_prof) {
    std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
    if (!profile.empty() &&
        heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok) {
      pixels.iccProfile = NSData::dataWithVector(std::move(profile));
    }
  }
  return pixels;
}

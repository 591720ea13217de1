/*
 * Encodes a HeifPicture into HEIF bytes with libheif. It finds an encoder for the chosen codec,
 * answering null when there is none, and copies the samples into an interleaved RGB or RGBA image
 * of 8 or more bits. It then encodes that image with the orientation and crop options, attaches
 * any EXIF block to the resulting handle, and writes the file through a callback that appends to a
 * vector. Every other libheif failure throws std::runtime_error with libheif's message.
 */
#include "tests/platform/uikit/HeifFixtures.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace fixtures {
namespace {

void check(heif_error error) {
  if (error.code != heif_error_Ok) throw std::runtime_error(error.message);
}

// The writer callback appends each chunk libheif hands it and always reports success, so a failed
// write can come only from libheif itself.
heif_error appendTo(heif_context*, const void* data, size_t size, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

NSDataPtr heif(const HeifPicture& picture) {
  const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  const heif_compression_format format =
      picture.codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1;
  // Only this failure answers null; every later libheif error goes through check and throws.
  if (heif_context_get_encoder_for_format(context.get(), format, &rawEncoder).code != heif_error_Ok) {
    return nullptr;  // no encoder for this codec here
  }
  const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
  check(heif_encoder_set_lossy_quality(encoder.get(), picture.quality));
  if (picture.lossless) check(heif_encoder_set_lossless(encoder.get(), 1));

  heif_image* rawImage = nullptr;
  const int channels = picture.alpha ? 4 : 3;
  const bool deep = picture.bitDepth > 8;
  const heif_chroma chroma =
      deep ? (picture.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (picture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  check(heif_image_create(picture.width, picture.height, heif_colorspace_RGB, chroma, &rawImage));
  const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  // The plane takes the picture's own bit depth, 8 or for example 10; the deep chromas store each
  // sample in two bytes.
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width, picture.height, picture.bitDepth));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  const size_t samplesPerRow = static_cast<size_t>(picture.width) * channels;
  for (int y = 0; y < picture.height; ++y) {
    // Rows start at `stride`, which may exceed the packed row length, while the source is read
    // packed at y × samplesPerRow.
    uint8_t* row = plane + y * stride;
    for (size_t i = 0; i < samplesPerRow; ++i) {
      if (!deep) {
        row[i] = picture.pixels[y * samplesPerRow + i];
        continue;
      }
      const uint16_t sample = picture.deepPixels[y * samplesPerRow + i];
      // Deep samples go little-endian to match the _LE chroma: 1021 (0x3FD) is written as 0xFD,
      // then 0x03.
      row[2 * i] = static_cast<uint8_t>(sample), row[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
  }
  if (picture.premultiplied) heif_image_set_premultiplied_alpha(image.get(), 1);

  const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
      heif_encoding_options_alloc(), heif_encoding_options_free);
  options->image_orientation = static_cast<heif_orientation>(picture.orientation);
  // Turning the grid wrapper off leaves a clean aperture box to trim the padded picture.
  options->macOS_compatibility_workaround = picture.crop == HeifCrop::GridWrapper;
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle));
  const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle,
                                                                                     heif_image_handle_release);
  // The EXIF block attaches to the encoded image's handle, so it must follow the encode.
  if (!picture.exif.empty()) {
    check(heif_context_add_exif_metadata(context.get(), handle.get(), picture.exif.data(),
                                         static_cast<int>(picture.exif.size())));
  }
  std::vector<uint8_t> bytes;
  // 1 is the writer interface version this struct follows.
  heif_writer writer{1, appendTo};
  check(heif_context_write(context.get(), &writer, &bytes));
  return NSData::dataWithVector(std::move(bytes));
}

std::vector<uint8_t> exifBlockWithOrientation(int orientation) {
  return {'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,  // little-endian TIFF, IFD at 8
          0x01, 0x00,                                     // one entry
          0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,  // Orientation, SHORT, 1
          static_cast<uint8_t>(orientation), 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00};  // no next IFD
}

}  // namespace fixtures

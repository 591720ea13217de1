/*
 * Builds image fixtures with the encoders at hand: TurboJPEG for JPEG, OpenCV for other formats,
 * libwebp for lossless WebP, giflib for a one-frame GIF, and libheif through heif for HEIC. It
 * also edits finished files byte by byte: it inserts an EXIF orientation, drops quantisation
 * tables, and rewrites a GIF screen size, an ISO media major brand or a PNG's declared size. Pixel
 * input is packed rows with no padding, in RGB, gray, CMYK or RGBA as each function names.
 * Failures in the TurboJPEG and OpenCV paths throw std::runtime_error.
 */
#include "tests/platform/uikit/ImageFixtures.h"

#include <gif_lib.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "tests/platform/uikit/HeifFixtures.h"

namespace fixtures {
namespace {

NSDataPtr compress(const std::vector<uint8_t>& pixels, int width, int height, int format,
                   int subsampling, int quality) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 tells TurboJPEG the rows are packed, width × pixel size apart. The JPEG buffer it
  // allocates is copied into NSData and then freed with tjFree.
  if (tjCompress2(handle, pixels.data(), width, 0, height, format, &jpeg, &size, subsampling, quality,
                  0) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle));
  }
  auto data = NSData::dataWithBytes(jpeg, size);
  tjFree(jpeg);
  tjDestroy(handle);
  return data;
}

}  // namespace

std::vector<uint8_t> twoToneRgb(int width, int height, std::array<uint8_t, 3> left,
                                std::array<uint8_t, 3> right) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The left half is x < width / 2, so an odd width gives the extra column to `right`: width 5
      // puts columns 0 and 1 left and 2 to 4 right.
      const auto& c = x < width / 2 ? left : right;
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
  }
  return rgb;
}

NSDataPtr jpegRgb(const std::vector<uint8_t>& rgb, int width, int height, int quality) {
  return compress(rgb, width, height, TJPF_RGB, TJSAMP_444, quality);
}
NSDataPtr jpegGray(const std::vector<uint8_t>& gray, int width, int height) {
  return compress(gray, width, height, TJPF_GRAY, TJSAMP_GRAY, 95);
}
NSDataPtr jpegCmyk(const std::vector<uint8_t>& cmyk, int width, int height) {
  // TurboJPEG writes Adobe's APP14 segment, which says the samples are
  // stored inverted, and stores what it is given.
  std::vector<uint8_t> inverted(cmyk.size());
  for (size_t i = 0; i < cmyk.size(); ++i) inverted[i] = static_cast<uint8_t>(255 - cmyk[i]);
  return compress(inverted, width, height, TJPF_CMYK, TJSAMP_444, 95);
}

// Same as compress with 4:4:4 sampling and quality 95, plus the progressive flag.
NSDataPtr jpegProgressive(const std::vector<uint8_t>& rgb, int width, int height) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95,
                  TJFLAG_PROGRESSIVE) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle));
  }
  auto data = NSData::dataWithBytes(jpeg, size);
  tjFree(jpeg);
  tjDestroy(handle);
  return data;
}

NSDataPtr withExifOrientation(const NSDataPtr& jpeg, int orientation) {
  const uint8_t segment[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                             'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,  // little-endian TIFF
                             0x01, 0x00,
                             0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
                             static_cast<uint8_t>(orientation), 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00};
  // The EXIF APP1 segment goes right after the first two bytes, the SOI marker, ahead of every
  // existing segment. The orientation fills one byte, so values up to 255 fit.
  std::vector<uint8_t> bytes(jpeg->bytes(), jpeg->bytes() + 2);
  bytes.insert(bytes.end(), std::begin(segment), std::end(segment));
  bytes.insert(bytes.end(), jpeg->bytes() + 2, jpeg->bytes() + jpeg->length());
  return NSData::dataWithVector(std::move(bytes));
}

NSDataPtr withoutQuantisationTables(const NSDataPtr& jpeg) {
  const uint8_t* bytes = jpeg->bytes();
  std::vector<uint8_t> kept(bytes, bytes + 2);  // SOI
  size_t at = 2;
  // Segments up to the scan; each is FF, its marker, and a big-endian
  // length that counts itself.
  while (at + 4 <= jpeg->length() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA) {
    // Example: length bytes 00 43 give 67, plus the 2 marker bytes, so 69 bytes from `at` are kept
    // or skipped as one segment.
    const size_t length = 2 + (size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
    if (bytes[at + 1] != 0xDB) kept.insert(kept.end(), bytes + at, bytes + at + length);
    at += length;
  }
  // The loop stops at the scan marker, at a byte that is not FF, or within four bytes of the end;
  // everything from there on is copied unchanged.
  kept.insert(kept.end(), bytes + at, bytes + jpeg->length());
  return NSData::dataWithVector(std::move(kept));
}

NSDataPtr encodeWithOpenCV(const char* extension, const std::vector<uint8_t>& pixels, int width,
                           int height, int channels) {
  // The Mat wraps the caller's pixels without copying; the const_cast only satisfies Mat's
  // constructor, since conversion and encoding read the pixels.
  cv::Mat image(height, width, CV_8UC(channels), const_cast<uint8_t*>(pixels.data()));
  cv::Mat bgr;
  // OpenCV expects BGR channel order, so RGB and RGBA input is swapped; one-channel input is
  // encoded as it is.
  if (channels == 3) cv::cvtColor(image, bgr, cv::COLOR_RGB2BGR);
  else if (channels == 4) cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGRA);
  else bgr = image;
  std::vector<uint8_t> encoded;
  if (!cv::imencode(extension, bgr, encoded)) throw std::runtime_error("imencode failed");
  return NSData::dataWithVector(std::move(encoded));
}

NSDataPtr webpLossless(const std::vector<uint8_t>& rgba, int width, int height) {
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  auto data = NSData::dataWithBytes(out, size);
  WebPFree(out);
  return data;
}

NSDataPtr gifIndexed(const std::vector<uint8_t>& indices, int width, int height,
                     const std::vector<std::array<uint8_t, 3>>& palette, int transparentIndex) {
  std::vector<uint8_t> bytes;
  const auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, write, &error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), nullptr);
  for (size_t i = 0; i < palette.size(); ++i) {
    map->Colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
  }
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  // A graphics control extension, with a delay of 0, is written only for a transparent index of 0
  // or more.
  if (transparentIndex >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
  }
  // The single frame covers the whole screen at (0, 0) with no local table, so it draws from the
  // global palette.
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    // Each row is copied into a non-const buffer because EGifPutLine takes a mutable pointer.
    std::copy_n(indices.begin() + y * width, width, row.begin());
    EGifPutLine(gif, row.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return NSData::dataWithVector(std::move(bytes));
}

NSDataPtr withGifScreen(const NSDataPtr& gif, uint16_t width, uint16_t height) {
  std::vector<uint8_t> bytes(gif->bytes(), gif->bytes() + gif->length());
  // The logical screen descriptor follows the 6-byte signature, little endian.
  bytes[6] = static_cast<uint8_t>(width), bytes[7] = static_cast<uint8_t>(width >> 8);
  bytes[8] = static_cast<uint8_t>(height), bytes[9] = static_cast<uint8_t>(height >> 8);
  return NSData::dataWithVector(std::move(bytes));
}

NSDataPtr heic(const std::vector<uint8_t>& rgb, int width, int height) {
  // HEVC, no turn and libheif's grid wrapper, all from HeifPicture's defaults.
  return heif({.width = width, .height = height, .pixels = rgb});
}

NSDataPtr withMajorBrand(const NSDataPtr& isoMedia, std::string_view brand) {
  std::vector<uint8_t> bytes(isoMedia->bytes(), isoMedia->bytes() + isoMedia->length());
  // The first box must be ftyp, with its type at bytes 4 to 7 after the 4-byte size and the major
  // brand at 8. Anything else, or a brand that is not exactly four bytes, answers null.
  if (bytes.size() < 12 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0 || brand.size() != 4) return nullptr;
  std::memcpy(bytes.data() + 8, brand.data(), 4);
  return NSData::dataWithVector(std::move(bytes));
}

NSDataPtr pngDeclaring(uint32_t width, uint32_t height) {
  // A 4 × 4 all-zero gray PNG serves as the base; its pixel data is left as is, so only the header
  // claims the new size.
  const auto png = encodeWithOpenCV(".png", std::vector<uint8_t>(4 * 4, 0), 4, 4, 1);
  std::vector<uint8_t> bytes(png->bytes(), png->bytes() + png->length());
  // IHDR data starts at 16: width, height (big endian), then its CRC at 29
  // over the chunk type and data.
  const auto putBigEndian = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  putBigEndian(16, width);
  putBigEndian(20, height);
  // The CRC covers 17 bytes from offset 12, the four type bytes and thirteen bytes of IHDR data,
  // and is recomputed because the size changed.
  putBigEndian(29, static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17)));
  return NSData::dataWithVector(std::move(bytes));
}

}  // namespace fixtures

// The HEVC encoder behind the HEIC fixture keeps one small allocation for
// the life of the process; LeakSanitizer is told so by library, here, since
// only test binaries encode HEIC.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }

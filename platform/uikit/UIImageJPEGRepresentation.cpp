/*
 * Encodes an image's bitmap as JPEG with libjpeg-turbo. The bitmap is first drawn into an 8-bit
 * gray or RGBX context, so the compressor always gets one known layout whatever the source. After
 * compression, an orientation tag other than Up is written into an EXIF APP1 segment, which is
 * spliced in right after the start-of-image marker.
 */
#include "platform/uikit/UIImageJPEGRepresentation.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/graphics/CGContext.h"

namespace {

// The EXIF orientation value for a tag (the inverse of the decoding map).
int exifOrientationFor(UIImageOrientation tag) {
  // The table is indexed by tag: Right (3) gives EXIF 6, and LeftMirrored (6) gives EXIF 5. Tags
  // outside 0 to 7 give 1, which writes no segment.
  static constexpr int kExifByTag[] = {1, 3, 8, 6, 2, 4, 5, 7};
  return tag >= 0 && tag <= 7 ? kExifByTag[tag] : 1;
}

// An APP1 segment holding a minimal EXIF block with one orientation field.
std::vector<uint8_t> exifOrientationSegment(int orientation) {
  // The length counts itself and everything after the marker: 2 + 6 + 8 + 2 + 12 + 4 = 34. The
  // SHORT value fills the first two of its four value bytes big-endian, so the orientation sits in
  // the second byte.
  return {0xFF, 0xE1, 0x00, 0x22,                      // APP1, length 34
          'E', 'x', 'i', 'f', 0, 0,                    //
          'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,  // big-endian TIFF, IFD at 8
          0x00, 0x01,                                  // one entry
          0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,  // Orientation, SHORT, 1
          0x00, static_cast<uint8_t>(orientation), 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00};                     // no next IFD
}

}  // namespace

NSDataPtr UIImageJPEGRepresentation(const UIImagePtr& image, CGFloat quality) {
  if (!image) return nullptr;
  const CGImageRef bitmap = image->CGImage();
  if (!bitmap) return nullptr;

  // Only monochrome sources stay gray; every other colour model is drawn into RGB with the last
  // byte skipped.
  const bool gray = bitmap->layout().model == kCGColorSpaceModelMonochrome;
  const size_t width = bitmap->width(), height = bitmap->height();
  const CGContextRef context =
      gray ? CGBitmapContextCreate(nullptr, width, height, 8, width, CGColorSpaceCreateDeviceGray(),
                                   kCGImageAlphaNone)
           : CGBitmapContextCreate(nullptr, width, height, 8, width * 4,
                                   CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNoneSkipLast);
  if (!context) return nullptr;
  CGContextDrawImage(context, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
                     bitmap);

  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle) return nullptr;
  // Example: quality 0.85 gives 85. Zero and negatives clamp to 1, and values above 1 clamp to
  // 100; NaN or infinity gives 100.
  const int libjpegQuality =
      std::isfinite(quality) ? std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100) : 100;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  if (tjCompress2(handle.get(), static_cast<const unsigned char*>(CGBitmapContextGetData(context)),
                  static_cast<int>(width), static_cast<int>(CGBitmapContextGetBytesPerRow(context)),
                  static_cast<int>(height), gray ? TJPF_GRAY : TJPF_RGBX, &jpeg, &jpegSize,
                  gray ? TJSAMP_GRAY : TJSAMP_420, libjpegQuality, 0) != 0) {
    // The output buffer is allocated by tjCompress2 itself, so it is freed on this path as well as
    // after copying.
    tjFree(jpeg);
    return nullptr;
  }
  std::vector<uint8_t> bytes(jpeg, jpeg + jpegSize);
  tjFree(jpeg);
  if (const int orientation = exifOrientationFor(image->imageOrientation()); orientation != 1) {
    const auto segment = exifOrientationSegment(orientation);
    // A JPEG starts with the two-byte SOI marker, so offset 2 makes this APP1 segment the first
    // one.
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());  // right after SOI
  }
  return NSData::dataWithVector(std::move(bytes));
}

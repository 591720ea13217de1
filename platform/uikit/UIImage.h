// UIImage: a picture for display: a stored bitmap, a scale (pixels per
// point) and an orientation tag.
//
// Ownership: images are immutable and shared through UIImagePtr; a null
// handle is "no image". Thread-safe: any method may be called from any
// thread, also at once on the same image.
//
// Images made from data (imageWithData) read only what tells the picture
// (format, pixel size, EXIF orientation, embedded profile) and keep the
// encoded bytes; data whose header does not read, or that declares more
// than kMaxPixelCount pixels, gives no image. The pixels are decoded at
// their first use (CGImage(), which every drawing, score and encoding goes
// through), once even when several threads ask at once: the later ones wait
// for that decode. A body that does not decode to a bitmap of the header's
// size is remembered, and every later use answers as for no image (CGImage()
// null); memory that cannot be had is not remembered, so the next use tries
// again. The decoded bitmap stays while anyone holds it and, beside that, in
// the process-wide DecodedBitmapCache, which keeps what was drawn lately;
// once both let go, the next use decodes again. The stored bitmap is never
// turned by the EXIF orientation; the orientation becomes the tag (EXIF 1-8
// -> Up, UpMirrored, Down, DownMirrored, LeftMirrored, Right, RightMirrored,
// Left). HEIF and AVIF take theirs from the primary item's rotation and
// mirror boxes instead, and their bitmap is the coded picture cropped to its
// clean aperture. Images made from data have scale 1.
//
// Decoded layouts, 8 bits per component whatever the file's depth: RGB
// photos 32 bits per pixel with the last byte skipped, photos with alpha
// premultiplied last (once, whether the file stores it premultiplied or
// not), gray photos 8 bits without alpha, CMYK photos as ink amounts in a
// CMYK space; the colour space is the embedded ICC profile's where there is
// one that fits, sRGB otherwise. The profile is attached, not applied; the
// one conversion a decoder makes is a PNG gAMA chunk's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIImageOrientation.h"

class UIImage;
using UIImagePtr = std::shared_ptr<UIImage>;

class UIImage {
 public:
  // Larger pictures are refused rather than decoded (about 400 MB of pixels).
  static constexpr size_t kMaxPixelCount = 100'000'000;

  // JPEG, PNG, WebP, HEIC/HEIF, TIFF, GIF (first frame) or BMP; null when
  // the data is absent, of no known format, has a header that does not read
  // or declares a picture that is too large. Decodes nothing.
  static UIImagePtr imageWithData(const NSDataPtr& data);
  // Scale 1, upright. Null when `bitmap` is null.
  static UIImagePtr imageWithCGImage(const CGImageRef& bitmap);
  // Over `bitmap`, shared and not copied. Null when `bitmap` is null. A scale
  // that is not a positive finite number is taken as 1, so that sizes stay
  // finite; the tag is kept as given, whatever its number.
  static UIImagePtr initWithCGImage(const CGImageRef& bitmap, CGFloat scale,
                                    UIImageOrientation orientation);

  virtual ~UIImage();

  // The stored bitmap, decoded now if it must be; null for an image made
  // from data whose body does not decode, or while memory for it cannot be
  // had.
  CGImageRef CGImage() const;
  CGFloat scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  // The bitmap's size divided by the scale, width and height exchanged for
  // the quarter-turn tags (Left, Right, LeftMirrored, RightMirrored).
  CGSize size() const;
  // The bytes the image was made from, or null.
  const NSDataPtr& encodedData() const { return encoded_; }
  // "<UIImage: 0x...> size {w, h} scale s orientation n", for logs.
  std::string description() const;

  // How many times images made from data have decoded their pixels so far,
  // process-wide; benchmarks and tests count decodes per photo with it.
  static uint64_t decodeCount();

 protected:
  UIImage(CGImageRef bitmap, CGFloat scale, UIImageOrientation orientation);

 private:
  struct DecodeRecipe;
  UIImage(NSDataPtr encoded, DecodeRecipe recipe, size_t pixelWidth, size_t pixelHeight,
          UIImageOrientation orientation);
  // CGImage() of an image made from data.
  CGImageRef decodedBitmap() const;

  const CGImageRef bitmap_;  // images made over a bitmap; null for data-made
  const NSDataPtr encoded_;  // images made from data
  const std::unique_ptr<const DecodeRecipe> recipe_;  // images made from data
  const size_t pixelWidth_;
  const size_t pixelHeight_;
  const CGFloat scale_;
  const UIImageOrientation orientation_;

  // Held while decoding, so that draws that run at once share one decode.
  mutable std::mutex decodedMutex_;
  mutable std::weak_ptr<const ::CGImage> decoded_;  // guarded by decodedMutex_
  mutable bool bodyRefused_ = false;                 // guarded by decodedMutex_
};

/*
 * Makes images either over a ready bitmap or from encoded data. For data-made images, the pixels
 * are decoded lazily under a per-image mutex the first time CGImage() is asked. The image holds
 * the decoded bitmap only weakly, so the process-wide DecodedBitmapCache and callers keep it
 * alive, and the destructor drops it from that cache. A process-wide counter tallies each lazy
 * decode.
 */
#include "platform/uikit/UIImage.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/media/ExifOrientation.h"
#include "platform/uikit/DecodedBitmapCache.h"
#include "platform/uikit/ImageDecoding.h"
#include "platform/uikit/ImageMetadata.h"

namespace {

// Relaxed ordering is enough, because the count is only a tally and orders no other memory.
std::atomic<uint64_t> decodes{0};

CGImageRef countedDecode(const NSData& data, ImageFormat format, const NSDataPtr& iccProfile) {
  decodes.fetch_add(1, std::memory_order_relaxed);
  return decodeBitmap(data, format, iccProfile, UIImage::kMaxPixelCount);
}

}  // namespace

uint64_t UIImage::decodeCount() { return decodes.load(std::memory_order_relaxed); }

UIImageOrientation UIImageOrientationFromExif(int exifOrientation) {
  return static_cast<UIImageOrientation>(imageOrientationForExif(exifOrientation));
}

// What it takes to decode an image made from data.
struct UIImage::DecodeRecipe {
  ImageFormat format;
  NSDataPtr iccProfile;
};

UIImage::UIImage(CGImageRef bitmap, CGFloat scale, UIImageOrientation orientation)
    : bitmap_(std::move(bitmap)),
      pixelWidth_(CGImageGetWidth(bitmap_)),
      pixelHeight_(CGImageGetHeight(bitmap_)),
      scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0),
      orientation_(orientation) {}

UIImage::UIImage(NSDataPtr encoded, DecodeRecipe recipe, size_t pixelWidth, size_t pixelHeight,
                 UIImageOrientation orientation)
    : encoded_(std::move(encoded)),
      recipe_(std::make_unique<const DecodeRecipe>(std::move(recipe))),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      scale_(1.0),
      orientation_(orientation) {}

UIImage::~UIImage() {
  // Nothing else can draw this image's decoded bitmap again, so the cache
  // must not keep it.
  if (const CGImageRef decoded = decoded_.lock()) DecodedBitmapCache::shared().forget(decoded.get());
}

UIImagePtr UIImage::imageWithData(const NSDataPtr& data) {
  if (!data) return nullptr;
  const auto format = sniffImageFormat(*data);
  if (!format) return nullptr;
  // The pixel cap is applied to the header's size, so oversize pictures are refused before any
  // pixels are decoded. The size read here is later checked against the decoded bitmap.
  const auto size = readPixelSize(*data, *format, kMaxPixelCount);
  if (!size) return nullptr;
  ImageMetadata metadata = readImageMetadata(*data, *format);
  return UIImagePtr(new UIImage(data, DecodeRecipe{*format, std::move(metadata.iccProfile)}, size->width,
                                size->height, UIImageOrientationFromExif(metadata.exifOrientation)));
}

UIImagePtr UIImage::imageWithCGImage(const CGImageRef& bitmap) {
  return initWithCGImage(bitmap, 1.0, UIImageOrientationUp);
}

UIImagePtr UIImage::initWithCGImage(const CGImageRef& bitmap, CGFloat scale,
                                    UIImageOrientation orientation) {
  if (!bitmap) return nullptr;
  return UIImagePtr(new UIImage(bitmap, scale, orientation));
}

CGImageRef UIImage::CGImage() const { return bitmap_ ? bitmap_ : decodedBitmap(); }

CGImageRef UIImage::decodedBitmap() const {
  std::lock_guard lock(decodedMutex_);
  // A body that failed once fails at once every later time, without decoding again.
  if (bodyRefused_) return nullptr;
  // The weak pointer yields the bitmap while the cache or some caller still holds it; otherwise
  // the body is decoded again.
  CGImageRef decoded = decoded_.lock();
  if (!decoded) {
    try {
      decoded = countedDecode(*encoded_, recipe_->format, recipe_->iccProfile);
    } catch (const std::bad_alloc&) {
      return nullptr;  // not the data's fault: the next use tries again
    }
    // The size was promised when the image was made; a bitmap of another
    // size would break every caller that sized its matrices by it.
    if (!decoded || decoded->width() != pixelWidth_ || decoded->height() != pixelHeight_) {
      bodyRefused_ = true;
      return nullptr;
    }
    decoded_ = decoded;
  }
  // The bitmap is handed to the cache on every use, not only after a decode, so the cache sees
  // what was drawn lately.
  DecodedBitmapCache::shared().keep(decoded);
  return decoded;
}

CGSize UIImage::size() const {
  // Example: 3000x2000 pixels at scale 2 give 1500x1000 points; tagged Right, the result becomes
  // 1000x1500.
  const CGFloat width = static_cast<CGFloat>(pixelWidth_) / scale_;
  const CGFloat height = static_cast<CGFloat>(pixelHeight_) / scale_;
  switch (orientation_) {
    case UIImageOrientationLeft:
    case UIImageOrientationRight:
    case UIImageOrientationLeftMirrored:
    case UIImageOrientationRightMirrored:
      return {height, width};
    // Any other tag, including numbers outside 0 to 7, keeps width and height as they are.
    default:
      return {width, height};
  }
}

std::string UIImage::description() const {
  const CGSize points = size();
  char text[160];
  // snprintf cuts text longer than the buffer rather than writing past it.
  std::snprintf(text, sizeof text, "<UIImage: %p> size {%g, %g} scale %g orientation %lld",
                static_cast<const void*>(this), points.width, points.height, scale_,
                static_cast<long long>(orientation_));
  return text;
}

/*
 * Stands a photo's bitmap upright by redrawing it through the turn and mirror that its orientation
 * tag names. It can also retag a bitmap without touching its pixels. uprightTransform builds the
 * transform in two switches: first the turn of Down, Left or Right, then the flip of any Mirrored
 * tag. rotateToImageOrientation applies that transform to a new bitmap context of the image's size
 * and draws the stored bitmap into it. rotateBitmapToOrientation retags first and then redraws, so
 * the given tag decides the turn.
 */
#include "imaging/UIImageRotation.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/CGContext.h"

namespace {

bool isQuarterTurn(int64_t tag) {
  return tag == UIImageOrientationLeft || tag == UIImageOrientationRight ||
         tag == UIImageOrientationLeftMirrored || tag == UIImageOrientationRightMirrored;
}

// The transform that stands a bitmap tagged `tag` upright in a context of
// w x h points.
CGAffineTransform uprightTransform(int64_t tag, CGFloat w, CGFloat h) {
  // Tags Up and UpMirrored, and any unknown tag, skip the first switch and keep the identity here.
  CGAffineTransform transform = CGAffineTransformIdentity;
  switch (tag) {
    case UIImageOrientationDown:
    case UIImageOrientationDownMirrored:
      transform = CGAffineTransformTranslate(transform, w, h);
      transform = CGAffineTransformRotate(transform, std::numbers::pi);
      break;
    case UIImageOrientationLeft:
    case UIImageOrientationLeftMirrored:
      // Worked example for Left with w = 300 and h = 400. The rotation is applied first and the
      // translation after, so a point (x, y) maps to (300 − y, x). The drawn 400 by 300 rectangle
      // then lands exactly on 0..300 by 0..400.
      transform = CGAffineTransformTranslate(transform, w, 0);
      transform = CGAffineTransformRotate(transform, std::numbers::pi / 2);
      break;
    case UIImageOrientationRight:
    case UIImageOrientationRightMirrored:
      transform = CGAffineTransformTranslate(transform, 0, h);
      transform = CGAffineTransformRotate(transform, -std::numbers::pi / 2);
      break;
    default:
      break;
  }
  switch (tag) {
    case UIImageOrientationUpMirrored:
    case UIImageOrientationDownMirrored:
      // The flip is applied to points before the turn, so (x, y) becomes (w − x, y) and only then
      // turns.
      transform = CGAffineTransformTranslate(transform, w, 0);
      transform = CGAffineTransformScale(transform, -1, 1);
      break;
    case UIImageOrientationLeftMirrored:
    case UIImageOrientationRightMirrored:
      // The mirror of a turned picture runs along its height.
      transform = CGAffineTransformTranslate(transform, h, 0);
      transform = CGAffineTransformScale(transform, -1, 1);
      break;
    default:
      break;
  }
  return transform;
}

}  // namespace

UIImagePtr rotateToImageOrientation(const UIImagePtr& image) {
  if (!image) return nullptr;
  const int64_t tag = image->imageOrientation();
  // The same shared image is returned, so callers can get the input back.
  if (tag == UIImageOrientationUp) return image;

  const CGSize size = image->size();
  const CGFloat w = size.width, h = size.height;
  const CGImageRef bitmap = image->CGImage();
  // A bytes-per-row of 0 lets the context choose the row length. Fractional sizes are cut, so
  // 300.7 points gives 300 pixels.
  const CGContextRef context = CGBitmapContextCreate(
      nullptr, static_cast<size_t>(std::trunc(w)), static_cast<size_t>(std::trunc(h)),
      CGImageGetBitsPerComponent(bitmap), 0, CGImageGetColorSpace(bitmap),
      CGImageGetBitmapInfo(bitmap));
  // A context refused for the bitmap's layout or size yields null, not the unturned image.
  if (!context) return nullptr;
  CGContextConcatCTM(context, uprightTransform(tag, w, h));
  // The bitmap is drawn in its stored shape; the transform turns it.
  const CGRect rect = isQuarterTurn(tag) ? CGRectMake(0, 0, h, w) : CGRectMake(0, 0, w, h);
  CGContextDrawImage(context, rect, bitmap);
  return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context));
}

UIImagePtr rotateExifToOrientation(const UIImagePtr& image, int64_t orientation) {
  if (!image) return nullptr;
  return UIImage::initWithCGImage(image->CGImage(), image->scale(),
                                  static_cast<UIImageOrientation>(orientation));
}

UIImagePtr rotateBitmapToOrientation(const UIImagePtr& image, int64_t orientation) {
  // A null image stays null through both steps.
  return rotateToImageOrientation(rotateExifToOrientation(image, orientation));
}

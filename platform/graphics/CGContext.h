// Bitmap contexts: a drawing surface over a grid of pixels.
//
// Ownership: a context is shared through CGContextRef; letting the last
// handle go releases it. A context made over a caller's buffer borrows it
// (the buffer must outlive the context); one made without a buffer owns
// zero-filled pixels of its own. Not thread-safe: one thread draws into a
// context at a time; different contexts may be used on different threads.
//
// Drawing model: origin at the lower left corner, x to the right, y upward,
// one unit per pixel. The current transform (CTM) carries drawing
// coordinates to those pixel coordinates; CGContextConcatCTM puts a transform
// in front of it. Row 0 of the buffer is the row at the largest y.
//
// Accepted layouts (8 bits per component only): RGB at 32 bits per pixel
// with a skipped byte (first or last) or premultiplied alpha (first or
// last); gray and CMYK without alpha. Anything else, an indexed colour space,
// a zero width or height, or a row length shorter than the pixels gives a
// null context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGImage.h"

class CGContext;
using CGContextRef = std::shared_ptr<CGContext>;

class CGContext {
 public:
  size_t width() const { return width_; }
  size_t height() const { return height_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  const CGColorSpaceRef& colorSpace() const { return space_; }
  CGBitmapInfo bitmapInfo() const { return bitmapInfo_; }
  const PixelLayout& layout() const { return layout_; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  const CGAffineTransform& ctm() const { return ctm_; }
  void concatCTM(const CGAffineTransform& transform);

  CGContext(uint8_t* data, std::vector<uint8_t> ownedPixels, size_t width, size_t height,
            size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo info, PixelLayout layout);

 private:
  std::vector<uint8_t> ownedPixels_;  // empty when drawing into a caller's buffer
  uint8_t* data_;
  size_t width_;
  size_t height_;
  size_t bytesPerRow_;
  CGColorSpaceRef space_;
  CGBitmapInfo bitmapInfo_;
  PixelLayout layout_;
  CGAffineTransform ctm_ = CGAffineTransformIdentity;
};

// With `data` null the context allocates zeroed pixels; with `bytesPerRow` 0
// it chooses the row length (rows padded to 16 bytes).
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);

void CGContextConcatCTM(const CGContextRef& context, const CGAffineTransform& transform);
CGAffineTransform CGContextGetCTM(const CGContextRef& context);

// Draws the whole of `image`, scaled to `rect` (its top row along the
// rectangle's upper edge), through the CTM, composited over what the context
// holds (source alpha over destination; an image without alpha replaces the
// pixels it covers). What falls outside the context is cut off. Colour values
// are never converted between RGB spaces; between models they convert as:
//   gray from RGB:  Y = 0.299 R + 0.587 G + 0.114 B (rounded)
//   RGB from gray:  R = G = B = Y
//   RGB from CMYK:  R = (255 - C)(255 - K) / 255, likewise G from M, B from Y
//   CMYK from RGB:  K = 255 - max(R, G, B), C = (255 - R - K) * 255 / (255 - K), ...
// A mapping that moves whole pixels (scale 1, quarter turns, mirrors, whole
// offsets) copies them exactly; any other is resampled bilinearly, in one of
// two ways:
// - An opaque image whose mapping keeps the axes (stretched, scaled, turned
//   by quarter turns or mirrored, with its top left edge half a pixel before
//   a whole pixel index: a photo tagged with a quarter-turn orientation
//   drawn into its matrix, or an image of scale 2) is resized (cv::resize):
//   it replaces exactly the pixels whose centres lie inside the mapped
//   rectangle (left and top edges included), with no alpha or coverage
//   planes. Its colours may differ from the other way's by a few levels.
// - Any other image is warped (cv::warpAffine) in colour and alpha, and
//   composited where a nearest-neighbour coverage plane says the picture
//   reaches. Images with a side of 32 767 pixels or more, beyond what one
//   warp accepts, are warped in tiles, each from the source region it reads
//   plus a margin for the filter.
// Edge pixels repeat outward in both ways, so the border never fades toward
// black. A null context or image, or an empty rectangle, draws nothing.
void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image);

// Our own extension, not a CoreGraphics call: true only when
// CGContextDrawImage(context, rect, image), with the context's CTM as it is
// now, would set every byte of every pixel of the context from the picture
// alone, so that what the context held before cannot show through. A caller
// that would otherwise clear a reused buffer first may then skip the clear.
// That holds for an image without alpha whose drawn pixels cover the whole
// context, copied as whole pixels or resized along the axes (stretched,
// scaled, quarter-turned, mirrored). It is false wherever the draw
// composites (an image with alpha; any other mapping, such as a rotation by
// another angle, which warps and may leave edge pixels undrawn), where the
// picture leaves some pixel uncovered, and for a null context or image or
// an empty rectangle. The answer is the draw's own choice of path, worked
// out without reading or writing any pixel.
bool CGContextDrawImageReplacesEveryPixel(const CGContextRef& context, CGRect rect,
                                          const CGImageRef& image);

// Our own extension, not a CoreGraphics call: true when
// CGContextDrawImage(context, rect, image), with the context's CTM as it is
// now, works on the rows of the picture that the context shows and not on
// the whole picture, so that a picture drawn in bands of rows (a context per
// band, the picture moved by whole rows) costs about one whole drawing and
// gives, band by band, the rows of the whole drawing. That holds for an
// opaque picture resized unturned and unmirrored straight into the context,
// where its band of rows can be resized apart from the rest (see the
// drawing model above), and for a picture the context shows whole. It is
// false for moved whole pixels, the composited warp and a null context or
// image. Reads no pixel of the image.
bool CGContextDrawImageDrawsOnlyVisibleRows(const CGContextRef& context, CGRect rect,
                                            const CGImageRef& image);

// A new image of the context's pixels, in its layout; its top row is the
// context's row at the largest y. Null for a null context.
CGImageRef CGBitmapContextCreateImage(const CGContextRef& context);

void* CGBitmapContextGetData(const CGContextRef& context);
size_t CGBitmapContextGetWidth(const CGContextRef& context);
size_t CGBitmapContextGetHeight(const CGContextRef& context);
size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context);

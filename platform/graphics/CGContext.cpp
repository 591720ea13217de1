/*
 * Implements bitmap contexts. CGBitmapContextCreate checks the layout, the size and the row
 * stride, then wraps the caller's buffer or allocates zeroed storage of its own. Drawing and its
 * queries build an ImageCompositor over the context, and concatCTM accumulates the current
 * transform. CGBitmapContextCreateImage copies the pixels out tightly packed. Each function that
 * takes a context treats a null one as a no-op or returns an empty value.
 */
#include "platform/graphics/CGContext.h"

#include "platform/graphics/ContextPixels.h"
#include "platform/graphics/HugePageMatAllocator.h"
#include "platform/graphics/ImageCompositor.h"
#include "platform/graphics/OpenCvThreads.h"

namespace {

// Every process that draws gets huge-page pixel storage for its matrices,
// set while static initialisation still runs on one thread.
const bool kHugePagePixelStorage = HugePageMatAllocator::installAsDefault();

// The platform's queues are the only level of parallelism: OpenCV's own
// threads stay out of every drawing (see OpenCvThreads.h).
const bool kSerialPixelWork = OpenCvThreads::confineToCallingThreads();

// Larger contexts are refused rather than allocated: nothing in the system
// draws beyond a photo's size, and a bogus size must not exhaust memory.
constexpr size_t kMaxOwnedContextBytes = size_t{1} << 32;

// RGB is drawable only with a fourth byte that is skipped or holds premultiplied alpha. Gray and
// CMYK need no extra byte. Any other layout, including unpremultiplied alpha or an indexed space,
// is refused at creation.
bool isDrawableLayout(const PixelLayout& layout) {
  using Extra = PixelLayout::Extra;
  switch (layout.model) {
    case kCGColorSpaceModelRGB:
      return layout.extra == Extra::SkipLast || layout.extra == Extra::SkipFirst ||
             (layout.hasAlpha() && layout.premultiplied);
    case kCGColorSpaceModelMonochrome:
    case kCGColorSpaceModelCMYK:
      return layout.extra == Extra::None;
    default:
      return false;
  }
}

}  // namespace

CGContext::CGContext(uint8_t* data, std::vector<uint8_t> ownedPixels, size_t width,
                     size_t height, size_t bytesPerRow, CGColorSpaceRef space,
                     CGBitmapInfo info, PixelLayout layout)
    : ownedPixels_(std::move(ownedPixels)),
      data_(ownedPixels_.empty() ? data : ownedPixels_.data()),
      width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      space_(std::move(space)),
      bitmapInfo_(info),
      layout_(layout) {}

void CGContext::concatCTM(const CGAffineTransform& transform) {
  // The new transform applies before the existing CTM, so the latest concatenation acts on drawing
  // coordinates first.
  ctm_ = CGAffineTransformConcat(transform, ctm_);
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo) {
  if (width == 0 || height == 0 || !space) return nullptr;
  // One byte per component, plus one when alpha or a skipped byte is present. RGB with
  // kCGImageAlphaNoneSkipLast gives 8 * (3 + 1) = 32.
  const size_t bitsPerPixel = 8 * (space->numberOfComponents() +
                                   ((bitmapInfo & kCGBitmapAlphaInfoMask) == kCGImageAlphaNone ? 0 : 1));
  const auto layout = PixelLayout::describe(space, bitsPerComponent, bitsPerPixel, bitmapInfo);
  if (!layout || !isDrawableLayout(*layout)) return nullptr;

  const size_t pixelBytes = layout->bytesPerPixel();
  // Dividing instead of multiplying keeps width * pixelBytes from overflowing, and it bounds a row
  // at 4 GiB.
  if (width > kMaxOwnedContextBytes / pixelBytes) return nullptr;
  const size_t minimumRow = width * pixelBytes;
  // A zero stride asks for one, rounded up to a multiple of 16. For example, 101 four-byte pixels
  // use 404 bytes, which round up to 416. A caller's buffer must state its own stride.
  if (bytesPerRow == 0) {
    if (data != nullptr) return nullptr;
    bytesPerRow = (minimumRow + 15) / 16 * 16;
  }
  if (bytesPerRow < minimumRow) return nullptr;

  std::vector<uint8_t> owned;
  if (data == nullptr) {
    // Bounds the whole owned allocation at kMaxOwnedContextBytes, dividing so that height *
    // bytesPerRow cannot overflow.
    if (height > kMaxOwnedContextBytes / bytesPerRow) return nullptr;
    owned.assign(height * bytesPerRow, 0);
  }
  return std::make_shared<CGContext>(static_cast<uint8_t*>(data), std::move(owned), width,
                                     height, bytesPerRow, space, bitmapInfo, *layout);
}

void CGContextConcatCTM(const CGContextRef& context, const CGAffineTransform& transform) {
  if (context) context->concatCTM(transform);
}

CGAffineTransform CGContextGetCTM(const CGContextRef& context) {
  return context ? context->ctm() : CGAffineTransformIdentity;
}

void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image) {
  if (!context || !image) return;
  ImageCompositor(*context).draw(*image, rect);
}

bool CGContextDrawImageReplacesEveryPixel(const CGContextRef& context, CGRect rect,
                                          const CGImageRef& image) {
  if (!context || !image) return false;
  // True only when the replaced region equals the context's full bounds, so none of the earlier
  // content survives the draw.
  return ImageCompositor(*context).replacedRegion(*image, rect) == ContextPixels(*context).bounds();
}

bool CGContextDrawImageDrawsOnlyVisibleRows(const CGContextRef& context, CGRect rect,
                                            const CGImageRef& image) {
  if (!context || !image) return false;
  return ImageCompositor(*context).drawsOnlyVisibleRows(*image, rect);
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& context) {
  if (!context) return nullptr;
  // The image has no row padding, so each row is copied separately to drop the context's stride.
  // With stride 416, 404 bytes are copied per row.
  const size_t rowBytes = context->width() * context->layout().bytesPerPixel();
  std::vector<uint8_t> pixels(context->height() * rowBytes);
  for (size_t row = 0; row < context->height(); ++row) {
    const uint8_t* from = context->data() + row * context->bytesPerRow();
    std::copy(from, from + rowBytes, pixels.begin() + static_cast<ptrdiff_t>(row * rowBytes));
  }
  return CGImageCreate(context->width(), context->height(), 8,
                       8 * context->layout().bytesPerPixel(), rowBytes, context->colorSpace(),
                       context->bitmapInfo(),
                       CGDataProviderCreateWithCFData(NSData::dataWithVector(std::move(pixels))),
                       nullptr, false, kCGRenderingIntentDefault);
}

void* CGBitmapContextGetData(const CGContextRef& context) {
  return context ? context->data() : nullptr;
}
size_t CGBitmapContextGetWidth(const CGContextRef& context) {
  return context ? context->width() : 0;
}
size_t CGBitmapContextGetHeight(const CGContextRef& context) {
  return context ? context->height() : 0;
}
size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context) {
  return context ? context->bytesPerRow() : 0;
}

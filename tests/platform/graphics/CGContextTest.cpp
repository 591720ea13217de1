/*
 * Tests creation and validation in the bitmap graphics layer. It covers which colour-space and
 * alpha layouts a bitmap context accepts, and refusal of zero, short-row and oversized contexts.
 * It also covers a context's own zeroed buffer and its snapshot image, the size checks
 * CGImageCreate makes, and reading a colour space's model from an ICC profile header.
 */
#include "platform/graphics/CGContext.h"

#include <gtest/gtest.h>

#include "tests/platform/graphics/GraphicsTestSupport.h"

TEST(CGContextTest, AcceptsOnlyThePlatformsLayouts) {
  struct Case {
    const char* name;
    CGColorSpaceRef space;
    size_t bitsPerComponent;
    CGBitmapInfo info;
    bool accepted;
  };
  const auto rgb = CGColorSpaceCreateDeviceRGB();
  const auto gray = CGColorSpaceCreateDeviceGray();
  const auto cmyk = CGColorSpaceCreateDeviceCMYK();
  const auto indexed = CGColorSpaceCreateIndexed(rgb, 1, {0, 0, 0, 255, 255, 255});
  const Case cases[] = {
      {"rgb skip last", rgb, 8, kCGImageAlphaNoneSkipLast, true},
      {"rgb skip first", rgb, 8, kCGImageAlphaNoneSkipFirst, true},
      {"rgb premultiplied last", rgb, 8, kCGImageAlphaPremultipliedLast, true},
      {"rgb premultiplied first", rgb, 8, kCGImageAlphaPremultipliedFirst, true},
      {"rgb no alpha (24 bpp)", rgb, 8, kCGImageAlphaNone, false},
      {"rgb straight alpha", rgb, 8, kCGImageAlphaLast, false},
      {"rgb 16 bits", rgb, 16, kCGImageAlphaNoneSkipLast, false},
      {"gray", gray, 8, kCGImageAlphaNone, true},
      {"gray skip last", gray, 8, kCGImageAlphaNoneSkipLast, false},
      {"cmyk", cmyk, 8, kCGImageAlphaNone, true},
      {"cmyk skip last", cmyk, 8, kCGImageAlphaNoneSkipLast, false},
      {"indexed", indexed, 8, kCGImageAlphaNone, false},
      {"no colour space", nullptr, 8, kCGImageAlphaNoneSkipLast, false},
  };
  for (const Case& c : cases) {
    // Null data with bytes per row 0 leaves the buffer and row length to the context, as in the
    // tests below, so only the layout decides acceptance.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 3, c.bitsPerComponent, 0, c.space, c.info) != nullptr,
              c.accepted)
        << c.name;
  }
}

TEST(CGContextTest, RefusesBadSizes) {
  const auto rgb = CGColorSpaceCreateDeviceRGB();
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(CGBitmapContextCreate(buffer.data(), 0, 4, 8, 16, rgb, kCGImageAlphaNoneSkipLast), nullptr);
  EXPECT_EQ(CGBitmapContextCreate(buffer.data(), 4, 0, 8, 16, rgb, kCGImageAlphaNoneSkipLast), nullptr);
  // A row shorter than its pixels.
  EXPECT_EQ(CGBitmapContextCreate(buffer.data(), 4, 2, 8, 15, rgb, kCGImageAlphaNoneSkipLast), nullptr);
  EXPECT_NE(CGBitmapContextCreate(buffer.data(), 4, 2, 8, 16, rgb, kCGImageAlphaNoneSkipLast), nullptr);
  // Too large to allocate: refused, not attempted.
  EXPECT_EQ(CGBitmapContextCreate(nullptr, 100000, 100000, 8, 0, rgb, kCGImageAlphaNoneSkipLast), nullptr);
}

TEST(CGContextTest, OwnBufferIsZeroedAndImageTopRowIsLargestY) {
  const auto context = CGBitmapContextCreate(nullptr, 3, 2, 8, 0, CGColorSpaceCreateDeviceGray(),
                                             kCGImageAlphaNone);
  ASSERT_NE(context, nullptr);
  // The context may pad its own rows, so only a lower bound is checked. The snapshot image's rows
  // are expected to be exactly 3 bytes.
  EXPECT_GE(CGBitmapContextGetBytesPerRow(context), 3u);
  auto* pixels = static_cast<uint8_t*>(CGBitmapContextGetData(context));
  EXPECT_EQ(pixels[0], 0);
  // Draw a one-pixel white image into the unit square at y = 1: the top row.
  const auto white = makeImage(1, 1, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone, {255});
  // With 2 rows, y 1 to 2 is the upper row, buffer row 0, so only the first byte turns white.
  CGContextDrawImage(context, CGRectMake(0, 1, 1, 1), white);
  const auto image = CGBitmapContextCreateImage(context);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 3u);
  EXPECT_EQ(CGImageGetBytesPerRow(image), 3u);
  EXPECT_EQ(CGImageGetColorSpace(image), CGColorSpaceCreateDeviceGray());
  const uint8_t* bytes = image->bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{255, 0, 0, 0, 0, 0}));
}

TEST(CGImageTest, RefusesInconsistentBitmaps) {
  const auto rgb = CGColorSpaceCreateDeviceRGB();
  // All images below share these 24 zero bytes.
  const auto provider = CGDataProviderCreateWithCFData(NSData::dataWithVector(std::vector<uint8_t>(24)));
  const auto create = [&](size_t w, size_t h, size_t bpp, size_t row, CGBitmapInfo info) {
    return CGImageCreate(w, h, 8, bpp, row, rgb, info, provider, nullptr, false,
                         kCGRenderingIntentDefault);
  };
  // These fit: 3 rows × 8 bytes = 24, and 4 rows × 6 bytes = 24. With no alpha an RGB pixel is 24
  // bits, which is why the 32-bit no-alpha case is refused. A row of 7 bytes is shorter than 2
  // pixels × 4 bytes.
  EXPECT_NE(create(2, 3, 32, 8, kCGImageAlphaNoneSkipLast), nullptr);
  EXPECT_NE(create(2, 4, 24, 6, kCGImageAlphaNone), nullptr);
  EXPECT_EQ(create(2, 4, 32, 8, kCGImageAlphaNoneSkipLast), nullptr);  // 32 bytes > 24
  EXPECT_EQ(create(2, 3, 32, 8, kCGImageAlphaNone), nullptr);          // bpp disagrees
  EXPECT_EQ(create(2, 3, 32, 7, kCGImageAlphaNoneSkipLast), nullptr);  // short row
  EXPECT_EQ(create(0, 3, 32, 8, kCGImageAlphaNoneSkipLast), nullptr);
}

TEST(CGColorSpaceTest, ModelFromIccHeader) {
  // A 128-byte ICC header with the file signature at byte 36. Each call overwrites the
  // colour-space signature at byte 16 of the same vector.
  std::vector<uint8_t> profile(128, 0);
  std::copy_n("acsp", 4, profile.begin() + 36);
  const auto withSignature = [&](const char* signature) {
    std::copy_n(signature, 4, profile.begin() + 16);
    return CGColorSpaceCreateWithICCData(NSData::dataWithVector(profile));
  };
  EXPECT_EQ(CGColorSpaceGetModel(withSignature("RGB ")), kCGColorSpaceModelRGB);
  EXPECT_EQ(CGColorSpaceGetModel(withSignature("GRAY")), kCGColorSpaceModelMonochrome);
  EXPECT_EQ(CGColorSpaceGetModel(withSignature("CMYK")), kCGColorSpaceModelCMYK);
  // A Lab signature gives no colour space. Five bytes, shorter than the 128-byte header, are
  // refused too.
  EXPECT_EQ(withSignature("Lab "), nullptr);
  EXPECT_EQ(CGColorSpaceCreateWithICCData(NSData::dataWithBytes("short", 5)), nullptr);
}

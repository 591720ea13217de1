// Bitmap layout constants, with the platform's names and values.
//
// The low five bits of a CGBitmapInfo say where alpha sits (or which byte is
// skipped); the byte-order bits say how 16/32-bit words are stored. With 8
// bits per component only the default order (and its equal, 32-bit big
// endian) is supported here.
#pragma once

#include <cstdint>

using CGBitmapInfo = uint32_t;
using CGImageAlphaInfo = uint32_t;

inline constexpr CGImageAlphaInfo kCGImageAlphaNone = 0;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedLast = 1;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGImageAlphaInfo kCGImageAlphaLast = 3;
inline constexpr CGImageAlphaInfo kCGImageAlphaFirst = 4;
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipLast = 5;
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipFirst = 6;
inline constexpr CGImageAlphaInfo kCGImageAlphaOnly = 7;

inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;

enum CGColorRenderingIntent : int32_t {
  kCGRenderingIntentDefault = 0,
  kCGRenderingIntentAbsoluteColorimetric = 1,
  kCGRenderingIntentRelativeColorimetric = 2,
  kCGRenderingIntentPerceptual = 3,
  kCGRenderingIntentSaturation = 4,
};

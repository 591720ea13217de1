// The EXIF orientation tag (1 to 8) as the platform's image orientation
// number (UIImageOrientation: 0 Up, 1 Down, 2 Left, 3 Right, 4 UpMirrored,
// 5 DownMirrored, 6 LeftMirrored, 7 RightMirrored). The photo library hands
// the number to its result handlers; UIImage tags its images with it.
//
// Pure and thread-safe. Values outside 1 to 8 give 0 (Up).
#pragma once

#include <cstdint>

constexpr int64_t imageOrientationForExif(int exifOrientation) {
  constexpr int64_t kByExif[] = {0, 4, 1, 5, 6, 3, 7, 2};
  return exifOrientation >= 1 && exifOrientation <= 8 ? kByExif[exifOrientation - 1] : 0;
}

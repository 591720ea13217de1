// What the photo library needs from inside a media file: the photo's capture
// time and orientation from its EXIF data, or the video's creation time from
// its container.
//
// Thread-safe; never throws. Damaged or missing metadata gives empty fields.
#pragma once

#include <optional>

#include "platform/foundation/NSDate.h"
#include "platform/media/CaptureTime.h"
#include "platform/media/MediaFormat.h"

struct MediaMetadata {
  std::optional<CaptureTime> captureTime;       // photos only
  std::optional<NSDate> containerCreationDate;  // videos only; a time of 0 gives none
  int exifOrientation = 1;                      // 1..8; 1 when absent or invalid
};

// Reads the metadata of the open file `fd`, which holds media of `format`.
MediaMetadata readMediaMetadata(int fd, MediaFormat format);

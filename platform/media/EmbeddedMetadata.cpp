/*
 * Opens a file or buffer with Exiv2, skips video containers, and collects the orientation, the
 * original capture time and, when asked, the ICC profile. The read template sets Exiv2 up first
 * and swallows any exception, so fields filled before a failure keep their values. The capture
 * time is built from three tags: the date-time must parse, and the offset and sub-seconds are
 * added only then.
 */
#include "platform/media/EmbeddedMetadata.h"

#include <exiv2/exiv2.hpp>
#include <string>

#include "platform/media/Exiv2Setup.h"

namespace {

// EXIF tags read here (all in the Photo IFD but Orientation).
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kOffsetTimeOriginalTag = 0x9011;
constexpr uint16_t kSubSecTimeOriginalTag = 0x9291;

bool isVideoContainer(int exiv2ImageType) {
  // Exiv2::ImageType values of its video readers; their headers do not all
  // compile on their own, so the values are spelt out.
  constexpr int kRiff = 20, kMatroska = 21, kQuickTime = 22, kAsf = 24;
  return exiv2ImageType == kQuickTime || exiv2ImageType == kRiff || exiv2ImageType == kMatroska ||
         exiv2ImageType == kAsf;
}

void readFrom(Exiv2::Image* image, IccProfile icc, EmbeddedMetadata& metadata) {
  if (image == nullptr || isVideoContainer(image->imageType())) return;
  image->readMetadata();
  std::optional<std::string> dateTime, offset, subSeconds;
  for (const Exiv2::Exifdatum& datum : image->exifData()) {
    const std::string group = datum.groupName();
    if (datum.tag() == kOrientationTag && group == "Image") {
      // A tag with no values counts as 1; values outside 1 to 8 leave the default.
      const long value = datum.count() > 0 ? datum.toLong() : 1;
      if (value >= 1 && value <= 8) metadata.exifOrientation = static_cast<int>(value);
    } else if (group == "Photo") {
      // If a tag occurs more than once, its last occurrence wins.
      if (datum.tag() == kDateTimeOriginalTag) dateTime = datum.toString();
      if (datum.tag() == kOffsetTimeOriginalTag) offset = datum.toString();
      if (datum.tag() == kSubSecTimeOriginalTag) subSeconds = datum.toString();
    }
  }
  if (icc == IccProfile::Read && image->iccProfileDefined()) {
    const Exiv2::DataBuf* profile = image->iccProfile();
    // A defined profile with no data is left out.
    if (profile->pData_ != nullptr && profile->size_ > 0) {
      metadata.iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
    }
  }
  if (!dateTime) return;
  std::optional<CaptureTime> time = parseExifDateTime(*dateTime);
  if (!time) return;
  // An offset that does not parse leaves the time without one, so toDate reads it as a wall clock.
  if (offset) time->utcOffsetSeconds = parseExifOffset(*offset);
  if (subSeconds) time->fraction = parseExifSubSeconds(*subSeconds);
  metadata.captureTime = time;
}

template <typename Open>
EmbeddedMetadata read(Open open, IccProfile icc) {
  prepareExiv2();
  EmbeddedMetadata metadata;
  try {
    auto image = open();
    readFrom(image.get(), icc, metadata);
  } catch (...) {
    // Damaged or unsupported metadata: what was read so far stands, the rest
    // stays at its default.
  }
  return metadata;
}

}  // namespace

EmbeddedMetadata readEmbeddedMetadata(int fd, IccProfile icc) {
  return read([fd] { return Exiv2::ImageFactory::open("/proc/self/fd/" + std::to_string(fd)); }, icc);
}

EmbeddedMetadata readEmbeddedMetadata(std::span<const uint8_t> bytes, IccProfile icc) {
  return read([bytes] {
    return Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
  }, icc);
}

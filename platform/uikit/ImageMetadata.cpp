#include "platform/uikit/ImageMetadata.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

ImageMetadata readImageMetadata(const NSData& data, ImageFormat format) {
  ImageMetadata metadata;
  // GIF and BMP carry no EXIF; HEIF pictures come out of libheif already
  // turned by their own boxes (see DecodeHEIF.cpp).
  if (format == ImageFormat::GIF || format == ImageFormat::BMP || format == ImageFormat::HEIF) {
    return metadata;
  }
  static std::once_flag initialised;
  std::call_once(initialised, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
  try {
    auto image = Exiv2::ImageFactory::open(data.bytes(), static_cast<long>(data.length()));
    if (!image.get()) return metadata;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end() && orientation->count() > 0) {
      const long value = orientation->toLong();
      if (value >= 1 && value <= 8) metadata.exifOrientation = static_cast<int>(value);
    }
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* profile = image->iccProfile();
      metadata.iccProfile = NSData::dataWithBytes(profile->pData_, static_cast<size_t>(profile->size_));
    }
  } catch (const std::exception&) {
    // Damaged metadata leaves the defaults; the pixels decide whether the
    // image is usable.
  }
  return metadata;
}

#include "platform/uikit/ImageMetadata.h"

#include "platform/media/EmbeddedMetadata.h"

ImageMetadata readImageMetadata(const NSData& data, ImageFormat format) {
  ImageMetadata metadata;
  // GIF and BMP carry no EXIF; HEIF and AVIF pictures come out of libheif
  // already turned by their own boxes (see DecodeHEIF.cpp), and libheif
  // finds their profile itself.
  switch (format) {
    case MediaFormat::Jpeg:
    case MediaFormat::Png:
    case MediaFormat::WebP:
    case MediaFormat::Tiff: break;
    case MediaFormat::Heif:
    case MediaFormat::Avif:
    case MediaFormat::Gif:
    case MediaFormat::Bmp:
    case MediaFormat::Movie: return metadata;
  }
  EmbeddedMetadata embedded = readEmbeddedMetadata(data.span(), IccProfile::Read);
  metadata.exifOrientation = embedded.exifOrientation;
  if (!embedded.iccProfile.empty()) metadata.iccProfile = NSData::dataWithVector(std::move(embedded.iccProfile));
  return metadata;
}

#include "platform/uikit/ImageMetadata.h"

#include "platform/media/EmbeddedMetadata.h"
#include "platform/media/HeifTransforms.h"

ImageMetadata readImageMetadata(const NSData& data, ImageFormat format) {
  ImageMetadata metadata;
  switch (format) {
    case MediaFormat::Jpeg:
    case MediaFormat::Png:
    case MediaFormat::WebP:
    case MediaFormat::Tiff: break;
    case MediaFormat::Heif:
    case MediaFormat::Avif:
      // The item's rotation and mirror boxes say how to show the coded
      // picture, and win over an EXIF orientation (phones write both, and
      // they agree); without them the picture shows as coded. libheif finds
      // the profile itself (see DecodeHEIF.cpp).
      metadata.exifOrientation = heifExifOrientation(readHeifPrimaryTransforms(data.span()));
      return metadata;
    case MediaFormat::Gif:
    case MediaFormat::Bmp:
    case MediaFormat::Movie: return metadata;  // no EXIF
  }
  EmbeddedMetadata embedded = readEmbeddedMetadata(data.span(), IccProfile::Read);
  metadata.exifOrientation = embedded.exifOrientation;
  if (!embedded.iccProfile.empty()) metadata.iccProfile = NSData::dataWithVector(std::move(embedded.iccProfile));
  return metadata;
}

/*
 * Picks where metadata comes from by format: a video's container gives its creation date, GIF and
 * BMP give nothing, and any other format gives EXIF capture time and orientation with the ICC
 * profile skipped; unset fields keep their defaults.
 */
#include "platform/media/MediaMetadata.h"

#include "platform/media/ContainerTime.h"
#include "platform/media/EmbeddedMetadata.h"

MediaMetadata readMediaMetadata(int fd, MediaFormat format) {
  MediaMetadata metadata;
  if (isVideoFormat(format)) {
    metadata.containerCreationDate = readContainerCreationDate(fd);
  } else if (format != MediaFormat::Gif && format != MediaFormat::Bmp) {  // no EXIF there
    const EmbeddedMetadata embedded = readEmbeddedMetadata(fd, IccProfile::Skip);
    metadata.captureTime = embedded.captureTime;
    metadata.exifOrientation = embedded.exifOrientation;
  }
  return metadata;
}

/*
 * Builds a dated sample library from one seeded generator: photos come in bursts of one to four
 * shots, each filed under its month with an EXIF date, and some get an exact, lower-quality or
 * brightened copy beside them. A PNG screenshot, movies spread over the photos' time span and two
 * non-media files follow. All draws come from the same generator in a fixed order, so adding or
 * moving a draw changes every file after it.
 */
#include "tools/samplelib/SampleLibrary.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "tools/samplelib/SampleMedia.h"

namespace {

// 2024-03-01 09:00:00, as a wall-clock time counted like UTC.
constexpr int64_t kFirstPhotoTime = 1709283600;

// gmtime_r leaves the wall-clock seconds unshifted by the local time zone, so the EXIF date and
// the month folder name show the same wall time.
std::string formatTime(int64_t wallSeconds, const char* pattern) {
  const time_t time = static_cast<time_t>(wallSeconds);
  std::tm fields{};
  gmtime_r(&time, &fields);
  char text[32];
  std::strftime(text, sizeof text, pattern, &fields);
  return text;
}

// Zero-pads to four digits: numbered("IMG_", 7, ".JPG") gives "IMG_0007.JPG".
std::string numbered(const char* prefix, int number, const char* suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%04d%s", prefix, number, suffix);
  return text;
}

}  // namespace

SampleLibrarySummary makeSampleLibrary(const std::filesystem::path& folder,
                                       const SampleLibraryOptions& options) {
  SampleRandom random(options.seed);
  SampleLibrarySummary summary;
  std::filesystem::create_directories(folder);

  int64_t time = kFirstPhotoTime;
  int burstLeft = 0, burstNumber = 0;
  int64_t firstTime = time, lastTime = time;
  for (int i = 1; i <= options.photos; ++i) {
    if (burstLeft == 0) {
      // Between bursts the clock jumps 4 to 60 hours plus up to an hour, while the first photo
      // keeps kFirstPhotoTime.
      if (i > 1) time += random.between(4, 60) * 3600 + random.between(0, 3599);
      burstLeft = random.between(1, 4);
      ++burstNumber;
    } else {
      time += random.between(2, 120);
    }
    --burstLeft;
    lastTime = time;

    const SamplePicture picture = drawSamplePicture(random.next(), options.width, options.height);
    ExifStamp stamp;
    stamp.dateTimeOriginal = formatTime(time, "%Y:%m:%d %H:%M:%S");
    // Bursts 3, 6, 9 and so on carry the +01:00 offset, the others none.
    if (burstNumber % 3 == 0) stamp.offsetTimeOriginal = "+01:00";
    if (i % 7 == 3) {
      static constexpr int orientations[] = {6, 3, 8, 2};
      // Photos 3, 10, 17 and 24 get orientations 6, 3, 8 and 2, and photo 31 starts over at 6.
      stamp.orientation = orientations[(i / 7) % 4];
    }
    const std::filesystem::path month = folder / formatTime(time, "%Y-%m");
    const std::vector<uint8_t> jpeg = withExif(encodeJpeg(picture, options.quality), stamp);
    writeSampleFile(month / numbered("IMG_", i, ".JPG"), jpeg, time);
    ++summary.photos;

    // With 40 photos this gives 6 exact duplicates (5, 11, ..., 35) and 14 near duplicates (2, 8,
    // ..., 38 and 4, 10, ..., 40).
    switch (i % 6) {
      case 5:  // the very same bytes under another name
        writeSampleFile(month / numbered("IMG_", i, " (1).JPG"), jpeg, time + 60);
        ++summary.exactDuplicates;
        break;
      case 2: {  // saved again at a lower quality a second later
        ExifStamp later = stamp;
        later.dateTimeOriginal = formatTime(time + 1, "%Y:%m:%d %H:%M:%S");
        writeSampleFile(month / numbered("IMG_", i, "_edit.JPG"),
                        withExif(encodeJpeg(picture, options.quality - 6), later), time + 1);
        ++summary.nearDuplicates;
        break;
      }
      case 4:  // a touch brighter
        writeSampleFile(month / numbered("IMG_", i, "_bright.JPG"),
                        withExif(encodeJpeg(brightenedPicture(picture, 2), options.quality), stamp),
                        time);
        ++summary.nearDuplicates;
        break;
      default:
        break;
    }
  }

  // A screenshot without EXIF: its date is its modification time.
  const int64_t screenshotTime = firstTime + 4 * 86400 + 1800;
  writeSampleFile(folder / "Screenshots" / "Screenshot.png",
                  encodePng(drawSamplePicture(random.next(), options.width, options.height)),
                  screenshotTime);
  ++summary.otherPhotos;

  for (int v = 1; v <= options.videos; ++v) {
    static constexpr struct {
      MovieKind kind;
      const char* extension;
      MovieHeaderVersion version;
    } kinds[] = {{MovieKind::Mpeg4, ".MP4", MovieHeaderVersion::V0},
                 {MovieKind::QuickTime, ".MOV", MovieHeaderVersion::V1},
                 {MovieKind::M4V, ".M4V", MovieHeaderVersion::V0}};
    const auto& kind = kinds[(v - 1) % 3];
    // Movies sit evenly inside the photos' span: with 3 movies they fall at a quarter, a half and
    // three quarters of it.
    const int64_t when = firstTime + (lastTime - firstTime) * v / (options.videos + 1);
    // Every third movie leaves its creation time unset (0).
    const uint64_t creation = v % 3 == 0 ? 0 : secondsSince1904(when);
    writeSampleFile(folder / "Videos" / numbered("VID_", v, kind.extension),
                    makeMovie(kind.kind, creation, kind.version), when);
    ++summary.videos;
  }

  writeSampleFile(folder / "notes.txt", std::string("Sample photo library.\n"), firstTime);
  writeSampleFile(folder / "album.json", std::string("{\"name\": \"Sample\"}\n"), firstTime);
  summary.otherFiles = 2;
  return summary;
}

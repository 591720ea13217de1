#include "platform/photos/MediaMetadata.h"

#include <array>
#include <cctype>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string>
#include <unicode/gregocal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exiv2 keeps process-wide state (the XMP toolkit, the switch for ISO media
// files such as HEIF) that must be set up once before threads read files.
void prepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();
    Exiv2::enableBMFF(true);
  });
}

// EXIF tags read here (all in the Photo IFD but Orientation).
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kOffsetTimeOriginalTag = 0x9011;
constexpr uint16_t kSubSecTimeOriginalTag = 0x9291;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::optional<int> digits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

uint64_t bigEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

bool readAt(int fd, uint64_t offset, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

struct Box {
  uint64_t start;        // offset of the box header
  uint64_t payload;      // offset of its content
  uint64_t end;          // offset just past the box
  std::array<char, 4> type;
};

// The box at `offset` that must end by `limit`, or none when the header is
// damaged or does not fit.
std::optional<Box> boxAt(int fd, uint64_t offset, uint64_t limit) {
  uint8_t header[16];
  if (offset + 8 > limit || !readAt(fd, offset, header, 8)) return std::nullopt;
  Box box{offset, offset + 8, 0, {}};
  std::memcpy(box.type.data(), header + 4, 4);
  uint64_t size = bigEndian(header, 4);
  if (size == 1) {
    if (offset + 16 > limit || !readAt(fd, offset + 8, header + 8, 8)) return std::nullopt;
    size = bigEndian(header + 8, 8);
    box.payload = offset + 16;
  } else if (size == 0) {
    size = limit - offset;  // runs to the end of its container
  }
  if (size < box.payload - offset || size > limit - offset) return std::nullopt;
  box.end = offset + size;
  return box;
}

std::optional<Box> findChild(int fd, uint64_t from, uint64_t limit, std::string_view type) {
  // A bound on the boxes looked at, so a crafted file cannot keep us busy.
  for (int i = 0; i < 4096 && from < limit; ++i) {
    const std::optional<Box> box = boxAt(fd, from, limit);
    if (!box) return std::nullopt;
    if (std::string_view(box->type.data(), 4) == type) return box;
    from = box->end;
  }
  return std::nullopt;
}

std::optional<NSDate> readMovieCreationDate(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  const uint64_t fileEnd = static_cast<uint64_t>(info.st_size);
  const std::optional<Box> moov = findChild(fd, 0, fileEnd, "moov");
  if (!moov) return std::nullopt;
  const std::optional<Box> mvhd = findChild(fd, moov->payload, moov->end, "mvhd");
  if (!mvhd) return std::nullopt;
  uint8_t content[12];
  if (mvhd->payload + 4 > mvhd->end || !readAt(fd, mvhd->payload, content, 4)) return std::nullopt;
  const size_t width = content[0] == 1 ? 8 : 4;  // version 1 has 64-bit times
  if (mvhd->payload + 4 + width > mvhd->end || !readAt(fd, mvhd->payload + 4, content, width)) {
    return std::nullopt;
  }
  const uint64_t since1904 = bigEndian(content, width);
  if (since1904 == 0) return std::nullopt;  // an unset time
  constexpr double kSeconds1904To1970 = 2082844800.0;
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(since1904) - kSeconds1904To1970);
}

// A file taken for a photo by its extension may hold a video container that
// Exiv2 recognises by content. Its video readers can spin for minutes on a
// damaged atom, and a photo's EXIF never lives there, so they are not used.
bool isVideoContainer(int exiv2ImageType) {
  // Exiv2::ImageType values of its video readers; their headers do not all
  // compile on their own, so the values are spelt out.
  constexpr int kRiff = 20, kMatroska = 21, kQuickTime = 22, kAsf = 24;
  return exiv2ImageType == kQuickTime || exiv2ImageType == kRiff || exiv2ImageType == kMatroska ||
         exiv2ImageType == kAsf;
}

void readExif(int fd, MediaMetadata& metadata) {
  prepareExiv2();
  try {
    // Exiv2 wants a path; the descriptor's own name keeps the read on the
    // very file that was opened inside the library.
    auto image = Exiv2::ImageFactory::open("/proc/self/fd/" + std::to_string(fd));
    if (image.get() == nullptr || isVideoContainer(image->imageType())) return;
    image->readMetadata();
    std::optional<std::string> dateTime, offset, subSeconds;
    for (const Exiv2::Exifdatum& datum : image->exifData()) {
      const std::string group = datum.groupName();
      if (datum.tag() == kOrientationTag && group == "Image") {
        const long value = datum.count() > 0 ? datum.toLong() : 1;
        if (value >= 1 && value <= 8) metadata.exifOrientation = static_cast<int>(value);
      } else if (group == "Photo") {
        if (datum.tag() == kDateTimeOriginalTag) dateTime = datum.toString();
        if (datum.tag() == kOffsetTimeOriginalTag) offset = datum.toString();
        if (datum.tag() == kSubSecTimeOriginalTag) subSeconds = datum.toString();
      }
    }
    if (!dateTime) return;
    std::optional<CaptureTime> time = parseExifDateTime(*dateTime);
    if (!time) return;
    if (offset) time->utcOffsetSeconds = parseExifOffset(*offset);
    if (subSeconds) {
      const std::string_view text = trimmed(*subSeconds);
      double scale = 0.1;
      for (size_t i = 0; i < text.size() && i < 9 && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        time->fraction += (text[i] - '0') * scale;
        scale /= 10;
      }
    }
    metadata.captureTime = time;
  } catch (...) {
    // Damaged or unsupported metadata: the photo simply has no capture time.
  }
}

}  // namespace

NSDate CaptureTime::toDate(const icu::TimeZone& localZone) const {
  const int64_t wallSeconds = daysFromCivil(year, month, day) * 86400 +
                              int64_t{hour} * 3600 + minute * 60 + second;
  if (utcOffsetSeconds) {
    return NSDate::dateWithTimeIntervalSince1970(
        static_cast<double>(wallSeconds - *utcOffsetSeconds) + fraction);
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(localZone, status);
  if (U_SUCCESS(status)) {
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate milliseconds = calendar.getTime(status);
    if (U_SUCCESS(status)) {
      return NSDate::dateWithTimeIntervalSince1970(milliseconds / 1000.0 + fraction);
    }
  }
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(wallSeconds) + fraction);
}

std::optional<CaptureTime> parseExifDateTime(std::string_view text) {
  text = trimmed(text);
  // "YYYY:MM:DD HH:MM:SS"; some writers use "-" in the date part.
  if (text.size() < 19) return std::nullopt;
  const bool separatorsOk = (text[4] == ':' || text[4] == '-') && text[7] == text[4] &&
                            (text[10] == ' ' || text[10] == 'T') && text[13] == ':' &&
                            text[16] == ':';
  if (!separatorsOk) return std::nullopt;
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2),
             hour = digits(text, 11, 2), minute = digits(text, 14, 2),
             second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;  // includes the "0000:00:00 00:00:00" of unset clocks
  }
  CaptureTime time;
  time.year = *year;
  time.month = *month;
  time.day = *day;
  time.hour = *hour;
  time.minute = *minute;
  time.second = *second;
  return time;
}

std::optional<int> parseExifOffset(std::string_view text) {
  text = trimmed(text);
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  const auto hours = digits(text, 1, 2), minutes = digits(text, 4, 2);
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const int seconds = *hours * 3600 + *minutes * 60;
  return text[0] == '-' ? -seconds : seconds;
}

MediaMetadata readMediaMetadata(int fd, MediaFormat format) {
  MediaMetadata metadata;
  if (isVideoFormat(format)) {
    metadata.containerCreationDate = readMovieCreationDate(fd);
  } else if (format != MediaFormat::Gif && format != MediaFormat::Bmp) {
    readExif(fd, metadata);
  }
  return metadata;
}

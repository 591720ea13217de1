/*
 * Makes the media for sample libraries: a seeded generator drives drawSamplePicture, whose pixels
 * are encoded to JPEG with libjpeg-turbo or PNG with libpng and stamped with EXIF through Exiv2.
 * Movies are built by hand from big-endian boxes around one movie header. The makers return bytes
 * in memory; only writeBytes touches the disk.
 */
#include "tools/samplelib/SampleMedia.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <sys/stat.h>
#include <turbojpeg.h>

// Advances the state by a fixed step and mixes it; the output depends only on the state, so equal
// seeds give equal sequences.
uint64_t SampleRandom::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int SampleRandom::between(int low, int high) {
  // Maps a draw onto the high - low + 1 whole numbers by remainder: between(-4, 4) gives one of
  // nine values.
  return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
}

SamplePicture drawSamplePicture(uint64_t seed, int width, int height) {
  // Uses its own generator, so the picture depends only on seed, width and height, not on the
  // caller's draws.
  SampleRandom random(seed);
  SamplePicture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  int from[3], to[3];
  for (int c = 0; c < 3; ++c) {
    from[c] = random.between(0, 255);
    to[c] = random.between(0, 255);
  }
  const bool diagonal = random.between(0, 1) == 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // t runs from 0 toward 1: in a vertical 320x240 picture row 120 has t = 0.5, halfway between
      // from and to.
      const double t = diagonal ? double(x + y) / (width + height) : double(y) / height;
      uint8_t* pixel = &picture.rgb[(size_t(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(from[c] + (to[c] - from[c]) * t);
    }
  }
  const int shapes = random.between(3, 7);
  for (int s = 0; s < shapes; ++s) {
    const bool circle = random.between(0, 1) == 1;
    const int cx = random.between(0, width - 1), cy = random.between(0, height - 1);
    // Radii lie between a sixteenth and a quarter of the side, plus one: 21 to 81 pixels for width
    // 320, never zero, so the divisions below are defined.
    const int rx = random.between(width / 16 + 1, width / 4 + 1);
    // A circle has ry equal to rx and skips points outside it; otherwise the whole clipped box is
    // filled, giving a rectangle.
    const int ry = circle ? rx : random.between(height / 16 + 1, height / 4 + 1);
    const uint8_t color[3] = {uint8_t(random.between(0, 255)), uint8_t(random.between(0, 255)),
                              uint8_t(random.between(0, 255))};
    for (int y = std::max(0, cy - ry); y < std::min(height, cy + ry); ++y) {
      for (int x = std::max(0, cx - rx); x < std::min(width, cx + rx); ++x) {
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        if (circle && dx * dx + dy * dy > 1.0) continue;
        std::memcpy(&picture.rgb[(size_t(y) * width + x) * 3], color, 3);
      }
    }
  }
  for (uint8_t& component : picture.rgb) {
    // Noise of up to four steps either way, clamped so 253 + 4 stays 255.
    component = uint8_t(std::clamp(int(component) + random.between(-4, 4), 0, 255));
  }
  return picture;
}

SamplePicture brightenedPicture(const SamplePicture& picture, int delta) {
  SamplePicture result = picture;
  for (uint8_t& component : result.rgb) {
    component = uint8_t(std::clamp(int(component) + delta, 0, 255));
  }
  return result;
}

std::vector<uint8_t> encodeJpeg(const SamplePicture& picture, int quality) {
  std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
  if (!encoder) throw std::runtime_error("cannot start the JPEG encoder");
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Pitch 0 means rows packed at width * 3 bytes; chroma is subsampled 4:2:0, and the library
  // allocates `out`, freed with tjFree.
  if (tjCompress2(encoder.get(), picture.rgb.data(), picture.width, 0, picture.height, TJPF_RGB,
                  &out, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT) != 0) {
    tjFree(out);
    throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(encoder.get()));
  }
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  return bytes;
}

std::vector<uint8_t> encodePng(const SamplePicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call, without a buffer, only reports the size needed; the second fills a buffer of
  // that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
    throw std::runtime_error("PNG encoding failed");
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
    throw std::runtime_error("PNG encoding failed");
  }
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> withExif(const std::vector<uint8_t>& jpeg, const ExifStamp& stamp) {
  auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
  // A fresh ExifData replaces whatever EXIF the JPEG held, so only the stamp's present fields end
  // up in the result.
  Exiv2::ExifData exif;
  if (stamp.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *stamp.dateTimeOriginal;
  if (stamp.offsetTimeOriginal) exif["Exif.Photo.OffsetTimeOriginal"] = *stamp.offsetTimeOriginal;
  if (stamp.subSecTimeOriginal) exif["Exif.Photo.SubSecTimeOriginal"] = *stamp.subSecTimeOriginal;
  if (stamp.orientation) exif["Exif.Image.Orientation"] = uint16_t(*stamp.orientation);
  image->setExifData(exif);
  // writeMetadata rewrites the image inside its in-memory io, so the result is read back from its
  // start.
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.seek(0, Exiv2::BasicIo::beg);
  const Exiv2::DataBuf buffer = io.read(static_cast<long>(io.size()));
  return std::vector<uint8_t>(buffer.pData_, buffer.pData_ + buffer.size_);
}

namespace {

void putBig(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  // Writes the low `bytes` bytes, most significant first; positions beyond eight are zeros, which
  // writes the 10- and 24-byte reserved runs. putBig(out, 0x0100, 2) appends 01 00.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(i < 8 ? uint8_t(value >> (8 * i)) : 0);
}

void putBox(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& payload) {
  // The size counts the 8-byte header: an empty "free" box is 00 00 00 08 then "free". `type` must
  // have four characters.
  putBig(out, payload.size() + 8, 4);
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> movieHeader(uint64_t creation, MovieHeaderVersion version) {
  std::vector<uint8_t> payload;
  // Version 1 widens both times and the duration to 8 bytes: the payload is 100 bytes for V0 and
  // 112 for V1, and V0 keeps only the low 32 bits of `creation`.
  const bool wide = version == MovieHeaderVersion::V1;
  putBig(payload, wide ? 1 : 0, 1);  // version
  putBig(payload, 0, 3);             // flags
  putBig(payload, creation, wide ? 8 : 4);
  putBig(payload, creation, wide ? 8 : 4);  // modification time
  putBig(payload, 600, 4);                  // time scale
  putBig(payload, 0, wide ? 8 : 4);         // duration
  putBig(payload, 0x00010000, 4);           // rate 1.0
  putBig(payload, 0x0100, 2);               // volume 1.0
  putBig(payload, 0, 10);                   // reserved
  const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
  for (uint32_t m : matrix) putBig(payload, m, 4);
  putBig(payload, 0, 24);  // pre-defined
  putBig(payload, 1, 4);   // next track
  return payload;
}

}  // namespace

std::vector<uint8_t> makeMovie(MovieKind kind, uint64_t creationTime1904,
                               MovieHeaderVersion version) {
  std::vector<uint8_t> ftyp;
  // The brand is written as the major brand and again as the first compatible brand, with minor
  // version 0x200 between; non-QuickTime kinds also list mp42.
  const char* brand = kind == MovieKind::QuickTime ? "qt  " : kind == MovieKind::M4V ? "M4V " : "isom";
  ftyp.insert(ftyp.end(), brand, brand + 4);
  putBig(ftyp, 0x200, 4);
  ftyp.insert(ftyp.end(), brand, brand + 4);
  if (kind != MovieKind::QuickTime) ftyp.insert(ftyp.end(), {'m', 'p', '4', '2'});
  std::vector<uint8_t> moov;
  putBox(moov, "mvhd", movieHeader(creationTime1904, version));
  std::vector<uint8_t> file;
  putBox(file, "ftyp", ftyp);
  putBox(file, "free", {});
  putBox(file, "mdat", std::vector<uint8_t>(16, 0));
  putBox(file, "moov", moov);
  return file;
}

uint64_t secondsSince1904(int64_t secondsSince1970) {
  return static_cast<uint64_t>(secondsSince1970 + 2082844800);
}

namespace {

void setModificationTime(const std::filesystem::path& path, int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

template <typename Bytes>
void writeBytes(const std::filesystem::path& path, const Bytes& bytes,
                std::optional<int64_t> modificationTime1970) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed final flush count as a failure; the time is set
  // afterwards so that writing cannot change it.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  if (modificationTime1970) setModificationTime(path, *modificationTime1970);
}

}  // namespace

void writeSampleFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     std::optional<int64_t> modificationTime1970) {
  writeBytes(path, bytes, modificationTime1970);
}

void writeSampleFile(const std::filesystem::path& path, const std::string& text,
                     std::optional<int64_t> modificationTime1970) {
  writeBytes(path, text, modificationTime1970);
}

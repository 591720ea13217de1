/*
 * Writes a seeded library of valid and damaged media files for tests that scan a folder.
 * makeOriginals encodes a fixed set of valid pictures and movies. makeBrokenLibrary walks the
 * requested count, pairing each index with an original and a kind of damage, and applies the
 * damage with a generator seeded from the seed and the index. It writes the results under ten
 * subfolders with staggered modification times and returns each file's relative path and damage.
 * writeUniformJpeg and writeBlackPng write single-colour pictures straight through libjpeg and
 * libpng.
 */
#include "tools/brokenlib/BrokenLibrary.h"

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tools/samplelib/SampleMedia.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string_view damageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::Truncated: return "truncated";
    case Damage::BitFlips: return "bit-flips";
    case Damage::SwappedExtension: return "swapped-extension";
    case Damage::ZeroLength: return "zero-length";
    case Damage::HugeDimensions: return "huge-dimensions";
    case Damage::BrokenExif: return "broken-exif";
    case Damage::Unreadable: return "unreadable";
    case Damage::ForeignContainer: return "foreign-container";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

namespace {

// Order matters: makeBrokenLibrary picks damage by its index into this table.
constexpr Damage kDamages[] = {Damage::None,           Damage::Truncated,  Damage::BitFlips,
                               Damage::SwappedExtension, Damage::ZeroLength, Damage::HugeDimensions,
                               Damage::BrokenExif,     Damage::Unreadable, Damage::ForeignContainer};

// The valid files damage starts from.
struct Original {
  Bytes bytes;
  std::string extension;  // with its dot
};

// Writes value most significant byte first, into bytes at at to at + 3, which must already exist.
void putBig32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}
// Least significant byte first, as BMP, GIF, WebP and little-endian TIFF store numbers.
void putLittle16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}
void putLittle32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}
uint16_t little16(const Bytes& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
uint32_t little32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

Bytes encodeWithOpenCV(const SamplePicture& picture, const std::string& extension,
                       const std::vector<int>& parameters = {}) {
  // The Mat wraps the picture's own buffer without copying; the const_cast is needed only because
  // Mat takes a non-const pointer, and cvtColor only reads it.
  cv::Mat rgb(picture.height, picture.width, CV_8UC3, const_cast<uint8_t*>(picture.rgb.data()));
  cv::Mat bgr;
  // OpenCV's encoders expect BGR channel order.
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  Bytes bytes;
  if (!cv::imencode(extension, bgr, bytes, parameters)) {
    throw std::runtime_error("cannot encode " + extension);
  }
  return bytes;
}

// A 2x2 GIF89a with a two-colour table.
Bytes smallGif() {
  return {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0xff,
          0x2c, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0x84, 0x1d, 0x05, 0, 0x3b};
}

// Two JPEGs and two PNGs share each picture, so that the intact files hold
// duplicates for the scan to find.
std::vector<Original> makeOriginals(uint64_t seed) {
  std::vector<Original> originals;
  for (int variant = 0; variant < 4; ++variant) {
    // variant / 2 makes variants 0 and 1 share a picture, as do 2 and 3, while each JPEG still
    // gets its own day in the EXIF date and its own last stamp field.
    const SamplePicture picture = drawSamplePicture(seed + variant / 2, 32, 24);
    const std::string date = "2024:05:0" + std::to_string(1 + variant) + " 10:00:00";
    originals.push_back({withExif(encodeJpeg(picture, 85), {date, "+02:00", {}, 1 + variant}), ".jpg"});
    originals.push_back({encodePng(picture), ".png"});
  }
  // One more picture, seeded apart from the four above, feeds the TIFF, the BMP and both WebPs.
  const SamplePicture picture = drawSamplePicture(seed + 9, 24, 16);
  originals.push_back({encodeWithOpenCV(picture, ".tiff"), ".tiff"});
  originals.push_back({encodeWithOpenCV(picture, ".bmp"), ".bmp"});
  originals.push_back({encodeWithOpenCV(picture, ".webp", {cv::IMWRITE_WEBP_QUALITY, 80}), ".webp"});
  // OpenCV treats a WebP quality above 100 as lossless, so the two WebPs are one lossy and one
  // lossless file.
  originals.push_back({encodeWithOpenCV(picture, ".webp", {cv::IMWRITE_WEBP_QUALITY, 101}), ".webp"});
  originals.push_back({smallGif(), ".gif"});
  originals.push_back({makeMovie(MovieKind::Mpeg4, secondsSince1904(1714557600)), ".mp4"});
  originals.push_back({makeMovie(MovieKind::QuickTime, secondsSince1904(1714557600), MovieHeaderVersion::V1),
                       ".mov"});
  // Fifteen originals in all: eight JPEG and PNG files, then seven more.
  return originals;
}

bool isMovie(const Original& original) {
  return original.extension == ".mp4" || original.extension == ".mov";
}

// Sets the declared size as large as the format allows, at least 60000 on a
// side where it can; the rest of the file is left as it was.
Bytes withHugeDimensions(Bytes bytes, const std::string& extension) {
  if (extension == ".jpg") {
    // Starts after SOI and stops at the first SOF0, SOF1 or SOF2 marker; i + 9 < size keeps every
    // byte written in range. After the marker and length come precision, then big-endian height
    // and width.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
      if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
        bytes[i + 5] = 0xEA, bytes[i + 6] = 0x60;  // height 60000
        bytes[i + 7] = 0xEA, bytes[i + 8] = 0x60;  // width 60000
        break;
      }
    }
  } else if (extension == ".png") {
    putBig32(bytes, 16, 60000);
    putBig32(bytes, 20, 60000);
    // The CRC covers the chunk type and the 13 data bytes, 17 bytes from offset 12, and sits right
    // after them at 29.
    putBig32(bytes, 29, static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17)));  // IHDR stays valid
  } else if (extension == ".bmp") {
    // Width and height of the BITMAPINFOHEADER, both set to 60000.
    putLittle32(bytes, 18, 60000);
    putLittle32(bytes, 22, 60000);
  } else if (extension == ".gif") {
    putLittle16(bytes, 6, 0xFFFF), putLittle16(bytes, 8, 0xFFFF);    // screen
    putLittle16(bytes, 23, 0xFFFF), putLittle16(bytes, 25, 0xFFFF);  // image
  } else if (extension == ".webp") {
    if (bytes.size() > 30 && std::string(bytes.begin() + 12, bytes.begin() + 16) == "VP8 ") {
      // Lossy streams keep 14-bit width and height after the frame tag; writing 0x3FFF leaves the
      // two scale bits at 0.
      putLittle16(bytes, 26, 0x3FFF), putLittle16(bytes, 28, 0x3FFF);  // 16383 x 16383
    } else if (bytes.size() > 25) {  // "VP8L": 14 bits of width - 1, then of height - 1
      // The top 4 bits are kept and all 28 size bits are set, making both sides 16384.
      putLittle32(bytes, 21, (little32(bytes, 21) & 0xF0000000u) | 0x0FFFFFFFu);
    }
  } else if (extension == ".tiff" && bytes.size() > 8 && bytes[0] == 'I') {
    const uint32_t ifd = little32(bytes, 4);
    const uint16_t entries = ifd + 2 <= bytes.size() ? little16(bytes, ifd) : 0;
    // Each 12-byte entry is read only when it lies wholly inside the file; a first IFD offset
    // beyond the file gives no entries.
    for (uint16_t e = 0; e < entries && ifd + 2 + 12 * (e + 1) <= bytes.size(); ++e) {
      const size_t at = ifd + 2 + 12 * e;
      const uint16_t tag = little16(bytes, at);
      if (tag != 256 && tag != 257) continue;  // ImageWidth, ImageLength
      // A SHORT value (type 3) takes 16 bits, and anything else is written as a 32-bit LONG; both
      // go in the entry's value field at offset 8.
      if (little16(bytes, at + 2) == 3) putLittle16(bytes, at + 8, 60000);
      else putLittle32(bytes, at + 8, 60000);
    }
  }
  return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A JPEG whose EXIF block is broken in one of several ways.
Bytes withBrokenExif(const Bytes& jpeg, SampleRandom& random) {
  // body is the JPEG after its SOI; most variants put a new SOI and APP1 segment in front of it.
  const Bytes body(jpeg.begin() + 2, jpeg.end());  // after SOI
  switch (random.between(0, 4)) {
    case 0:  // the first IFD far outside the block
      return concat({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x12, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0,
                     0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00},
                    body);
    case 1: {  // an IFD that claims 65535 entries
      return concat({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x16, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A,
                     0, 0, 0, 8, 0xFF, 0xFF, 0, 0x12},
                    body);
    }
    case 2: {  // random bytes after the EXIF header
      Bytes segment = {0xFF, 0xD8, 0xFF, 0xE1, 0x01, 0x08, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0};
      while (segment.size() < 4 + 0x108) segment.push_back(uint8_t(random.next()));
      return concat(segment, body);
    }
    case 3:  // a segment length running past the end of the file
      return concat({0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0},
                    Bytes(body.begin(), body.begin() + std::min<size_t>(body.size(), 40)));
    default: {  // readable EXIF holding impossible values
      const SamplePicture picture = drawSamplePicture(random.next(), 16, 16);
      const char* dates[] = {"0000:00:00 00:00:00", "9999:99:99 99:99:99", "2024:13:45 25:61:61", "garbage"};
      const char* offsets[] = {"+99:99", "-14:00", "Z", ""};
      return withExif(encodeJpeg(picture, 80),
                      {dates[random.between(0, 3)], offsets[random.between(0, 3)], "x9",
                       random.between(0, 1) ? 0 : 9});
    }
  }
}

// Movie atoms, a HEIF box with nothing behind it, or random bytes under a
// photo's name.
Bytes foreignContainer(SampleRandom& random) {
  switch (random.between(0, 2)) {
    case 0: {
      Bytes atoms = {0, 0, 0, 0x14, 'j', 'u', 'n', 'k', 'q', 't', ' ', ' ', 0, 0, 2, 0, 'q', 't', ' ', ' ',
                     0, 0, 0, 8, 'f', 'r', 'e', 'e', 0, 0, 0, 0x18, 'm', 'd', 'a', 't'};
      atoms.resize(56, 0);
      atoms = concat(atoms, {0, 0, 0, 0x80, 'm', 'o', 'o', 'v', 0xf6, 0, 0, 0x78, 'm', 'v', 'h', 'd', 1, 0, 0, 0});
      atoms.resize(559, 0);
      return atoms;
    }
    case 1: {
      Bytes heif = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                    'm', 'i', 'f', '1', 'h', 'e', 'i', 'c', 0, 0, 0, 0x40, 'm', 'e', 't', 'a'};
      for (int i = 0; i < 64; ++i) heif.push_back(uint8_t(random.next()));
      return heif;
    }
    default: {
      // Between 1 and 2048 random bytes, never empty.
      Bytes noise(static_cast<size_t>(random.between(1, 2048)));
      for (uint8_t& b : noise) b = uint8_t(random.next());
      return noise;
    }
  }
}

std::string swappedExtension(const Original& original, SampleRandom& random) {
  // A movie is renamed only to a picture extension.
  if (isMovie(original)) return random.between(0, 1) ? ".jpg" : ".png";
  const char* names[] = {".jpg", ".png", ".mp4", ".mov", ".heic", ".gif", ".webp", ".tiff"};
  // Draws until the name differs from the original's; the list always holds another one, so the
  // loop ends.
  for (;;) {
    std::string name = names[random.between(0, 7)];
    if (name != original.extension) return name;
  }
}

}  // namespace

std::vector<BrokenLibraryFile> makeBrokenLibrary(const fs::path& folder, const BrokenLibraryOptions& options) {
  const std::vector<Original> originals = makeOriginals(options.seed);
  std::vector<BrokenLibraryFile> written;
  written.reserve(options.count);
  for (size_t i = 0; i < options.count; ++i) {
    // Each file draws from its own generator, so one file's damage does not shift the choices for
    // the next.
    SampleRandom random(options.seed * 1'000'003 + i);
    const Original& original = originals[i % originals.size()];
    // With 15 originals and 9 damages, the i / 15 term shifts the damage by one every full round
    // of originals, so an original meets a different damage each time round: i = 0 gives the first
    // JPEG undamaged, and i = 15 gives it damage (1 + 15) % 9 = 7, Unreadable.
    const Damage damage = kDamages[(i / originals.size() + i) % std::size(kDamages)];
    Bytes bytes = original.bytes;
    std::string extension = original.extension;
    switch (damage) {
      case Damage::None:
      case Damage::Unreadable:
        break;
      case Damage::Truncated:
        // Keeps between 1 and size - 1 bytes, so the file is shorter but not empty.
        bytes.resize(static_cast<size_t>(random.between(1, static_cast<int>(bytes.size()) - 1)));
        break;
      case Damage::BitFlips:
        for (int flips = random.between(1, 16); flips > 0; --flips) {
          // When between(0, 3) is nonzero the flip lands in the first 1024 bytes; otherwise it can
          // land anywhere in the file.
          const size_t span = random.between(0, 3) ? std::min<size_t>(bytes.size(), 1024) : bytes.size();
          // Each flip toggles one bit of one byte; a later draw may flip the same bit back.
          bytes[random.next() % span] ^= uint8_t(1u << random.between(0, 7));
        }
        break;
      case Damage::SwappedExtension:
        extension = swappedExtension(original, random);
        break;
      case Damage::ZeroLength:
        bytes.clear();
        break;
      case Damage::HugeDimensions:
        // The extension is still the original's, so the size edit matches the format.
        bytes = withHugeDimensions(std::move(bytes), extension);
        break;
      case Damage::BrokenExif:
        // Built from the first original, a JPEG, whichever original this index maps to.
        bytes = withBrokenExif(originals[0].bytes, random);
        extension = ".jpg";
        break;
      case Damage::ForeignContainer:
        bytes = foreignContainer(random);
        // Given a picture extension, .jpg or .heic, whatever the content.
        extension = random.between(0, 1) ? ".jpg" : ".heic";
        break;
    }
    char name[64];
    // Spreads files over d00 to d09 by index; e.g. i = 12 with SwappedExtension becomes
    // d02/00012-swapped-extension plus its new extension.
    std::snprintf(name, sizeof name, "d%02zu/%05zu-%s", i % 10, i, std::string(damageName(damage)).c_str());
    const std::string relativePath = name + extension;
    // Modification times step by one hour per index.
    writeSampleFile(folder / relativePath, bytes, 1'700'000'000 + static_cast<int64_t>(i) * 3600);
    // Permissions are removed only after writing, so the bytes are intact but cannot be read.
    if (damage == Damage::Unreadable) fs::permissions(folder / relativePath, fs::perms::none);
    written.push_back({relativePath, damage});
  }
  return written;
}

namespace {

struct FileCloser {
  // Closes the file when the unique_ptr goes, including on a throw.
  void operator()(FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

UniqueFile openForWriting(const fs::path& path) {
  // Missing parent folders are made first.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  UniqueFile file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path.string());
  return file;
}

}  // namespace

void writeUniformJpeg(const fs::path& path, int width, int height) {
  UniqueFile file = openForWriting(path);
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);  // exits on error: a tool's failure
  jpeg_create_compress(&compress);
  jpeg_stdio_dest(&compress, file.get());
  compress.image_width = static_cast<JDIMENSION>(width);
  compress.image_height = static_cast<JDIMENSION>(height);
  compress.input_components = 3;
  compress.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must follow the colour settings.
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, 50, TRUE);
  jpeg_start_compress(&compress, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // Every pixel of the single row gets the same colour, and that row is written for every
  // scanline.
  for (size_t x = 0; x < row.size(); x += 3) row[x] = 40, row[x + 1] = 120, row[x + 2] = 200;
  JSAMPROW rows[1] = {row.data()};
  while (compress.next_scanline < compress.image_height) jpeg_write_scanlines(&compress, rows, 1);
  // Finishing flushes the data to the file before the compressor is destroyed; the file itself
  // closes when it leaves scope.
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
}

void writeBlackPng(const fs::path& path, int width, int height) {
  UniqueFile file = openForWriting(path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp back to this setjmp, so a failure in any later call also
  // lands in this branch, which frees the structures and throws.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Compression level 9, zlib's highest.
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  // A zeroed RGB row, written for every line, makes the picture black.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3, 0);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

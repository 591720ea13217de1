/*
 * Tells a format from leading bytes: fixed signatures first, then the brands of an ftyp box, then
 * bare QuickTime atom types; the extension is read only when detectMediaFormat finds nothing in
 * the content. Every content check sees at most kMediaSniffLength bytes, and the type identifiers
 * are a fixed switch over the formats.
 */
#include "platform/media/MediaFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace {

bool startsWith(std::span<const uint8_t> bytes, std::string_view prefix, size_t offset = 0) {
  // The length check comes before memcmp, so input too short for the prefix answers false instead
  // of reading past it.
  return bytes.size() >= offset + prefix.size() &&
         std::memcmp(bytes.data() + offset, prefix.data(), prefix.size()) == 0;
}

// Brands match exactly and case-sensitively, all four characters, trailing spaces included ("qt
// "); an unknown brand gives none so the caller moves on to the next one.
std::optional<MediaFormat> formatOfBrand(std::string_view brand) {
  static constexpr std::array<std::string_view, 10> heifBrands = {
      "heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"};
  static constexpr std::array<std::string_view, 20> movieBrands = {
      "qt  ", "isom", "iso2", "iso3", "iso4", "iso5", "iso6", "mp41", "mp42", "M4V ",
      "M4VH", "M4VP", "3gp4", "3gp5", "3gp6", "3g2a", "avc1", "f4v ", "XAVC", "MSNV"};
  if (brand == "avif" || brand == "avis") return MediaFormat::Avif;
  if (std::ranges::find(heifBrands, brand) != heifBrands.end()) return MediaFormat::Heif;
  if (std::ranges::find(movieBrands, brand) != movieBrands.end()) return MediaFormat::Movie;
  return std::nullopt;
}

// An ISO media file names its family in the "ftyp" box: the major brand
// first, then compatible brands. A HEIF photo often has major brand "mif1"
// beside "heic", so the major brand is tried before the list.
std::optional<MediaFormat> formatOfIsoMedia(std::span<const uint8_t> bytes) {
  if (!startsWith(bytes, "ftyp", 4)) return std::nullopt;
  auto brandAt = [&](size_t offset) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + offset, 4);
  };
  // startsWith already guaranteed 8 bytes; brandAt(8) needs 12.
  if (bytes.size() < 12) return std::nullopt;
  if (auto format = formatOfBrand(brandAt(8))) return format;
  // The big-endian box size keeps the scan inside the ftyp box. Bytes 12 to 15 are skipped, so
  // brands are read from 16 on. Example: a size of 24 with 64 bytes given reads the brands at 16
  // and 20; a size of 0 or 1 reads none.
  const uint32_t boxSize = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                           (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
  const size_t end = std::min<size_t>(boxSize, bytes.size());
  for (size_t offset = 16; offset + 4 <= end; offset += 4) {
    if (auto format = formatOfBrand(brandAt(offset))) return format;
  }
  return std::nullopt;
}

std::optional<MediaFormat> formatOfContent(std::span<const uint8_t> bytes) {
  // Cutting here makes every check below see the same bytes whatever length the caller passed.
  bytes = bytes.first(std::min(bytes.size(), kMediaSniffLength));
  if (startsWith(bytes, "\xFF\xD8\xFF")) return MediaFormat::Jpeg;
  if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return MediaFormat::Png;
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return MediaFormat::Gif;
  // WebP is a RIFF file whose form type sits at 8, after the 4-byte RIFF size.
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return MediaFormat::WebP;
  // Explicit lengths keep the zero byte; a plain literal would end at it.
  if (startsWith(bytes, std::string_view("II*\0", 4)) ||
      startsWith(bytes, std::string_view("MM\0*", 4))) {
    return MediaFormat::Tiff;
  }
  // "BM" alone is too common a start; a bitmap has at least its 14-byte
  // file header.
  if (startsWith(bytes, "BM") && bytes.size() >= 14) return MediaFormat::Bmp;
  if (auto format = formatOfIsoMedia(bytes)) return format;
  // Old QuickTime files start straight with one of these atoms.
  for (std::string_view atom : {"moov", "mdat", "wide", "free", "skip", "pnot"}) {
    if (startsWith(bytes, atom, 4)) return MediaFormat::Movie;
  }
  return std::nullopt;
}

std::optional<MediaFormat> formatOfExtension(std::string_view fileName) {
  // The last dot counts: "a.backup.JPG" gives "jpg"; a name ending in a dot gives an empty
  // extension, which matches nothing.
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension(fileName.substr(dot + 1));
  // tolower takes each char as unsigned char, so bytes above 127 stay in its defined range.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  struct Entry {
    std::string_view extension;
    MediaFormat format;
  };
  static constexpr std::array<Entry, 19> table = {{
      {"jpg", MediaFormat::Jpeg},   {"jpeg", MediaFormat::Jpeg},  {"jpe", MediaFormat::Jpeg},
      {"heic", MediaFormat::Heif},  {"heif", MediaFormat::Heif},  {"hif", MediaFormat::Heif},
      {"avif", MediaFormat::Avif},  {"png", MediaFormat::Png},    {"webp", MediaFormat::WebP},
      {"tif", MediaFormat::Tiff},   {"tiff", MediaFormat::Tiff},  {"gif", MediaFormat::Gif},
      {"bmp", MediaFormat::Bmp},    {"mov", MediaFormat::Movie},  {"qt", MediaFormat::Movie},
      {"mp4", MediaFormat::Movie},  {"m4v", MediaFormat::Movie},  {"3gp", MediaFormat::Movie},
      {"3g2", MediaFormat::Movie},
  }};
  for (const Entry& entry : table) {
    if (entry.extension == extension) return entry.format;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MediaFormat> mediaFormatOfContent(std::span<const uint8_t> leadingBytes) {
  return formatOfContent(leadingBytes);
}

std::optional<MediaFormat> detectMediaFormat(std::span<const uint8_t> leadingBytes,
                                             std::string_view fileName) {
  // Content wins: a PNG named "x.jpg" is Png.
  if (auto format = formatOfContent(leadingBytes)) return format;
  return formatOfExtension(fileName);
}

bool isVideoFormat(MediaFormat format) { return format == MediaFormat::Movie; }

std::string_view uniformTypeIdentifier(MediaFormat format) {
  switch (format) {
    case MediaFormat::Jpeg: return "public.jpeg";
    case MediaFormat::Heif: return "public.heic";
    case MediaFormat::Avif: return "public.avif";
    case MediaFormat::Png: return "public.png";
    case MediaFormat::WebP: return "org.webmproject.webp";
    case MediaFormat::Tiff: return "public.tiff";
    case MediaFormat::Gif: return "com.compuserve.gif";
    case MediaFormat::Bmp: return "com.microsoft.bmp";
    case MediaFormat::Movie: return "public.movie";
  }
  // Reached only for a value outside the enumerators.
  return "public.data";
}

// Makers of small media files for sample photo libraries, tests and
// benchmarks: pictures with varied content, JPEG and PNG encoding, EXIF
// stamps, and minimal movie containers.
//
// Deterministic: the same arguments give the same bytes. Functions are
// thread-safe; failures throw std::runtime_error (these are tools, not the
// app).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A small deterministic generator (SplitMix64): the same seed gives the same
// sequence on every platform, unlike the standard distributions.
class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // A whole number in [low, high].
  int between(int low, int high);

 private:
  uint64_t state_;
};

// 8-bit RGB pixels, rows top to bottom.
struct SamplePicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A picture of a gradient, a few shapes and a little noise, all drawn from
// the seed, so that pictures of different seeds differ clearly.
SamplePicture drawSamplePicture(uint64_t seed, int width, int height);
// The picture with `delta` added to every component (clamped).
SamplePicture brightenedPicture(const SamplePicture& picture, int delta);

std::vector<uint8_t> encodeJpeg(const SamplePicture& picture, int quality);
std::vector<uint8_t> encodePng(const SamplePicture& picture);

// EXIF fields to stamp into a JPEG; absent fields are not written.
struct ExifStamp {
  std::optional<std::string> dateTimeOriginal;    // "2024:05:01 10:00:00"
  std::optional<std::string> offsetTimeOriginal;  // "+02:00"
  std::optional<std::string> subSecTimeOriginal;  // "250"
  std::optional<int> orientation;                 // 1..8
};
std::vector<uint8_t> withExif(const std::vector<uint8_t>& jpeg, const ExifStamp& stamp);

// A movie container (not playable: no tracks) whose movie header holds
// `creationTime1904`, seconds since 1904-01-01 UTC (0: unset).
enum class MovieKind { Mpeg4, QuickTime, M4V };
enum class MovieHeaderVersion { V0, V1 };
std::vector<uint8_t> makeMovie(MovieKind kind, uint64_t creationTime1904,
                               MovieHeaderVersion version = MovieHeaderVersion::V0);
// Seconds since 1904 of a time given in seconds since 1970.
uint64_t secondsSince1904(int64_t secondsSince1970);

// Writes the file, making its folders; optionally sets its modification time.
void writeSampleFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     std::optional<int64_t> modificationTime1970 = std::nullopt);
void writeSampleFile(const std::filesystem::path& path, const std::string& text,
                     std::optional<int64_t> modificationTime1970 = std::nullopt);

// A photo library of damaged files, for hardening tests: every file is made
// from a small valid photo or movie and then damaged in one of the ways a
// real library gets damaged (see Damage).
//
// Deterministic: the same options give the same files. Functions are
// thread-safe; failures to write throw std::runtime_error (a tool, not the
// app).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

enum class Damage {
  None,             // intact, so that comparisons really compute (some are duplicates)
  Truncated,        // cut at a random point
  BitFlips,         // a few bits flipped, mostly in the first kilobyte
  SwappedExtension, // a photo named as a movie or another photo kind, a movie named as a photo
  ZeroLength,       // an empty file with a media extension
  HugeDimensions,   // a header declaring 60000 x 60000 (or the format's largest) pixels
  BrokenExif,       // EXIF offsets pointing outside, garbage IFDs, impossible dates and tags
  Unreadable,       // mode 000 (root still reads it)
  ForeignContainer, // movie atoms or an unfinished HEIF box under a photo's name
};

std::string_view damageName(Damage damage);

struct BrokenLibraryOptions {
  size_t count = 1000;
  uint64_t seed = 1;
};

struct BrokenLibraryFile {
  std::string relativePath;  // "/" between folders
  Damage damage = Damage::None;
};

// Writes `options.count` files below `folder` (made when missing) in a few
// subfolders, and returns what was written, in writing order.
std::vector<BrokenLibraryFile> makeBrokenLibrary(const std::filesystem::path& folder,
                                                 const BrokenLibraryOptions& options);

// A valid baseline JPEG of `width` x `height` pixels of one colour, written a
// row at a time so that pictures too large to hold in memory can be made.
void writeUniformJpeg(const std::filesystem::path& path, int width, int height);

// A valid PNG of `width` x `height` black pixels: a few hundred kilobytes
// that decode to width x height x 4 bytes (a decompression bomb). Written a
// row at a time.
void writeBlackPng(const std::filesystem::path& path, int width, int height);

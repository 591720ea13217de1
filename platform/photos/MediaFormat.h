// MediaFormat: tells which media files of the library are assets, and of
// which kind (internal to the photo library).
//
// The content decides first (magic bytes, or the brand of an ISO media
// file's "ftyp" box); a file whose first bytes say nothing known falls back to
// its extension, so that a damaged photo still shows up as a photo. Pure
// functions over bytes and names: thread-safe, never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class MediaFormat { Jpeg, Heif, Avif, Png, WebP, Tiff, Gif, Bmp, Movie };

// How many leading bytes detectMediaFormat wants to see (fewer is fine).
inline constexpr size_t kMediaSniffLength = 64;

// The format of a file with these leading bytes and this file name, or none
// when the file is not media at all.
std::optional<MediaFormat> detectMediaFormat(std::span<const uint8_t> leadingBytes,
                                             std::string_view fileName);

bool isVideoFormat(MediaFormat format);

// The uniform type identifier of a photo format ("public.jpeg", ...).
std::string_view uniformTypeIdentifier(MediaFormat format);

// MediaFormat: what kind of media a file holds, told one way for the whole
// platform: the photo library decides by it which files are assets, and
// UIImage by it which decoder reads the data.
//
// The content decides first (magic bytes, or the brands of an ISO media
// file's "ftyp" box); a file whose first bytes say nothing known falls back to
// its extension, so that a damaged photo still shows up as a photo. Only the
// first kMediaSniffLength bytes are ever looked at, so the answer for a file
// does not depend on how much of it a caller has read.
//
// Pure functions over bytes and names: thread-safe, never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class MediaFormat { Jpeg, Heif, Avif, Png, WebP, Tiff, Gif, Bmp, Movie };

// How many leading bytes the sniffer looks at (fewer is fine).
inline constexpr size_t kMediaSniffLength = 64;

// The format told by the leading bytes alone, or none when they say nothing
// known (data without a name, such as UIImage's).
std::optional<MediaFormat> mediaFormatOfContent(std::span<const uint8_t> leadingBytes);

// The format of a file with these leading bytes and this file name, or none
// when the file is not media at all.
std::optional<MediaFormat> detectMediaFormat(std::span<const uint8_t> leadingBytes,
                                             std::string_view fileName);

bool isVideoFormat(MediaFormat format);

// The uniform type identifier of a photo format ("public.jpeg", ...).
std::string_view uniformTypeIdentifier(MediaFormat format);

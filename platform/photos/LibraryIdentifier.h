// Turning a file's path below the library folder into its localIdentifier
// and back (internal to the photo library).
//
// The identifier is the path itself when the path is valid UTF-8 without
// "%"; otherwise every byte that is not part of a valid UTF-8 sequence, and
// every "%", is written as "%XX" (upper-case hex). The mapping is one-to-one,
// so two files never share an identifier, and an identifier is always valid
// UTF-8. Pure functions: thread-safe, never throw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The identifier of a relative path ("/" between folders, raw name bytes).
std::string identifierForRelativePath(std::string_view relativePath);

// The relative path whose identifier is exactly `identifier`, or none when no
// path has it: a "%" not followed by two upper-case hex digits, an escape that
// encoding would not write ("%41", "%2F", "%2E", "%ff", the escaped bytes of
// valid UTF-8), invalid UTF-8 left unescaped, or a NUL byte anywhere. Says
// nothing about the components ("..", empty ones); the caller judges those.
std::optional<std::string> relativePathForIdentifier(std::string_view identifier);

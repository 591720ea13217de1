// Finding the one file that a localIdentifier names, without listing the
// library (internal to the photo library).
//
// The identifier is decoded to a relative path, accepting only the exact
// spelling that a listing gives (see LibraryIdentifier.h). Its components are
// then taken one by one from the library folder under the walk's own rule
// (classifyWalkEntry): ".", "..", empty components (so absolute paths too),
// symbolic links at every step, anything but a folder on the way or a regular
// file at the end, and paths deeper than the walk goes all find nothing. So
// the result is a file that a walk of the folder would list at this moment,
// under the same relative path, and no text of an identifier reaches a file
// outside the folder. Each entry is stat'ed, without following links, before
// it is opened; only the folders on the way are opened, the file is not.
//
// Where a folder ignores case (a case-insensitive file system, or a folder
// marked so), a name can find an entry spelled otherwise; the lookup then
// reads that folder's entries to make sure one is spelled exactly so. That is
// the only step whose cost grows with the size of a folder, and it happens
// only on such folders; elsewhere a lookup costs a few system calls per
// component, whatever the size of the library.
//
// Thread-safe; never throws; sees the folder as it is at the call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/photos/LibraryFolderWalk.h"

// The file the walk of `libraryFolder` would list under `identifier`, with
// its stamp as the walk would take it; none when the walk would list none.
std::optional<FoundFile> resolveLocalIdentifier(const std::string& libraryFolder,
                                                std::string_view identifier);

// The two halves of the exact-spelling check, exposed for tests (a folder
// that ignores case cannot be made everywhere the tests run).
//
// Whether looking `name` up in `folderFd` may have found an entry spelled
// otherwise; `entry` is the status of what the lookup found.
bool folderMayMatchOtherSpellings(int folderFd, const std::string& name,
                                  const struct stat& entry);
// Whether `folderFd` holds an entry whose name is exactly `name`, byte for byte.
bool folderHoldsExactName(int folderFd, std::string_view name);

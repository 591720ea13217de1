// Listing the files of a library folder (internal to the photo library).
//
// The walk descends into subfolders, at most kMaxFolderLevels deep, but
// follows no symbolic link at all: links to files and links to folders are
// skipped, whether they point inside the folder or out of it, so no listed
// file lies outside the folder and no file is listed twice. Only regular
// files are listed. Unreadable subfolders are skipped. Thread-safe; never
// throws.
//
// classifyWalkEntry is the walk's rule for one directory entry; a lookup of
// one file by its path applies the same rule at each step, so that it finds
// exactly the files the walk lists.
#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/photos/ConfinedFile.h"

// Folders deeper than this below the library folder are not entered: each
// level holds one descriptor, and no photo library nests this deep. Files in
// a folder at this depth are still listed.
inline constexpr int kMaxFolderLevels = 64;

struct FoundFile {
  std::string relativePath;  // raw name bytes, folders joined by "/"
  FileStamp stamp;
};

enum class WalkEntryKind { ListedFile, Folder, Skipped };

// What the walk makes of the entry `name` of the folder `folderFd`, judged by
// what the entry itself is (a link is not followed, so it is Skipped); `info`
// receives the entry's status when there is one. "." and ".." are Skipped.
WalkEntryKind classifyWalkEntry(int folderFd, const char* name, struct stat& info);

// Every regular file below `folder`, in no particular order. Empty when the
// folder cannot be opened.
std::vector<FoundFile> listFilesBelow(const std::string& folder);

// Listing the files of a library folder, and naming them (internal to the
// photo library).
//
// The walk descends into subfolders but follows no symbolic link at all:
// links to files and links to folders are skipped, whether they point inside
// the folder or out of it, so no listed file lies outside the folder and no
// file is listed twice. Only regular files are listed. Unreadable subfolders
// are skipped. Thread-safe; never throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/photos/ConfinedFile.h"

struct FoundFile {
  std::string relativePath;  // raw name bytes, folders joined by "/"
  FileStamp stamp;
};

// Every regular file below `folder`, in no particular order. Empty when the
// folder cannot be opened.
std::vector<FoundFile> listFilesBelow(const std::string& folder);

// The identifier text of a relative path: the path itself when it is valid
// UTF-8 without "%"; otherwise every byte that is not part of a valid UTF-8
// sequence, and every "%", is written as "%XX" (upper-case hex). The mapping
// is one-to-one, so two files never share an identifier, and the result is
// always valid UTF-8.
std::string identifierForRelativePath(std::string_view relativePath);

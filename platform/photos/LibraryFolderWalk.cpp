#include "platform/photos/LibraryFolderWalk.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Folders deeper than this are not entered: each level holds one descriptor,
// and no photo library nests this deep.
constexpr int kMaxDepth = 64;

void walk(UniqueFd folderFd, const std::string& prefix, int depth, std::vector<FoundFile>& out) {
  DIR* dir = ::fdopendir(folderFd.get());
  if (dir == nullptr) return;
  folderFd.release();  // the DIR owns it now
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string relativePath = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
    if (S_ISREG(info.st_mode)) {
      out.push_back({std::move(relativePath), FileStamp::of(info)});
    } else if (S_ISDIR(info.st_mode) && depth < kMaxDepth) {
      UniqueFd child(::openat(dirFd, entry->d_name,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (child.valid()) walk(std::move(child), relativePath, depth + 1, out);
    }
  }
  ::closedir(dir);
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
size_t validSequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::vector<FoundFile> listFilesBelow(const std::string& folder) {
  std::vector<FoundFile> files;
  UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.valid()) walk(std::move(root), "", 0, files);
  return files;
}

std::string identifierForRelativePath(std::string_view relativePath) {
  std::string identifier;
  identifier.reserve(relativePath.size());
  size_t i = 0;
  while (i < relativePath.size()) {
    const size_t length = validSequenceLength(relativePath.substr(i));
    if (length > 0 && relativePath[i] != '%') {
      identifier.append(relativePath.substr(i, length));
      i += length;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(relativePath[i]));
      identifier += escaped;
      ++i;
    }
  }
  return identifier;
}

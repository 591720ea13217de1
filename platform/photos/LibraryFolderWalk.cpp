/*
 * Lists the regular files below a library folder by recursive descent over directory descriptors.
 * Each entry is classified with fstatat relative to its open folder, so no full path is ever
 * resolved and links are not followed. walk keeps its folder's DIR open while it recurses, so a
 * folder at depth d holds d+1 descriptors. listFilesBelow starts the walk at depth 0 with an empty
 * prefix.
 */
#include "platform/photos/LibraryFolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

void walk(UniqueFd folderFd, const std::string& prefix, int depth, std::vector<FoundFile>& out) {
  DIR* dir = ::fdopendir(folderFd.get());
  if (dir == nullptr) return;
  // Released only after fdopendir succeeds; on failure the descriptor stays with folderFd.
  folderFd.release();  // the DIR owns it now
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    const WalkEntryKind kind = classifyWalkEntry(dirFd, entry->d_name, info);
    if (kind == WalkEntryKind::Skipped) continue;
    const std::string_view name = entry->d_name;
    // With prefix "2023/trip" and name "a.jpg" this gives "2023/trip/a.jpg"; at the top the prefix
    // is empty, so there is no leading slash.
    std::string relativePath = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
    if (kind == WalkEntryKind::ListedFile) {
      out.push_back({std::move(relativePath), FileStamp::of(info)});
    } else if (depth < kMaxFolderLevels) {
      UniqueFd child = openSubfolderAt(dirFd, entry->d_name);
      // A subfolder that cannot be opened is skipped with everything below it.
      if (child.valid()) walk(std::move(child), relativePath, depth + 1, out);
    }
  }
  ::closedir(dir);
}

}  // namespace

WalkEntryKind classifyWalkEntry(int folderFd, const char* name, struct stat& info) {
  if (!isEntryName(name)) return WalkEntryKind::Skipped;
  // AT_SYMLINK_NOFOLLOW makes a link report itself, so it is neither regular nor a folder and
  // falls to Skipped.
  if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return WalkEntryKind::Skipped;
  if (S_ISREG(info.st_mode)) return WalkEntryKind::ListedFile;
  if (S_ISDIR(info.st_mode)) return WalkEntryKind::Folder;
  return WalkEntryKind::Skipped;
}

std::vector<FoundFile> listFilesBelow(const std::string& folder) {
  std::vector<FoundFile> files;
  UniqueFd root = openLibraryFolder(folder);
  if (root.valid()) walk(std::move(root), "", 0, files);
  return files;
}

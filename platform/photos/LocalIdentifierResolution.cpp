/*
 * Resolves one identifier to a file by decoding it to a relative path, splitting that path on "/",
 * and stepping down from the library folder one component at a time. Each step applies the walk's
 * classifyWalkEntry, then an exact-spelling check. The check first asks cheaply whether the folder
 * may fold case, through its casefold flag, its file-system type or a probe with the ASCII case
 * swapped. Only then does it read the folder's entries for a byte-exact match. The stamp comes
 * from the same non-following stat the walk uses.
 */
#include "platform/photos/LocalIdentifierResolution.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <vector>

#include "platform/photos/LibraryIdentifier.h"

namespace {

// File systems that match names without regard to case (or, for FAT, also
// under their short 8.3 aliases). Others that do, such as a FUSE mount, show
// themselves through the probe in folderMayMatchOtherSpellings.
bool foldsCaseByType(decltype(statfs::f_type) type) {
  constexpr decltype(type) kNtfsMagic = 0x5346544e;     // ntfs and ntfs3
  constexpr decltype(type) kHfsPlusMagic = 0x482b;
  switch (type) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case kNtfsMagic:
    case kHfsPlusMagic:
      return true;
    default:
      return false;
  }
}

// Swaps the case of ASCII letters only and leaves other bytes as they are: "IMG_01.jpg" gives
// "img_01.JPG".
std::string withAsciiCaseSwapped(std::string_view name) {
  std::string swapped(name);
  for (char& c : swapped) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return swapped;
}

// Keeps empty components rather than dropping them: "/x" gives "" and "x", "a//b" gives "a", ""
// and "b". The lookup then rejects those empty names at the classify step.
std::vector<std::string> componentsOf(const std::string& relativePath) {
  std::vector<std::string> components;
  size_t start = 0;
  while (true) {
    const size_t slash = relativePath.find('/', start);
    if (slash == std::string::npos) {
      components.push_back(relativePath.substr(start));
      return components;
    }
    components.push_back(relativePath.substr(start, slash - start));
    start = slash + 1;
  }
}

bool isSpelledExactly(int folderFd, const std::string& name, const struct stat& entry) {
  // The directory read happens only when the cheaper checks say another spelling may have matched.
  return !folderMayMatchOtherSpellings(folderFd, name, entry) || folderHoldsExactName(folderFd, name);
}

}  // namespace

bool folderMayMatchOtherSpellings(int folderFd, const std::string& name,
                                  const struct stat& entry) {
  int flags = 0;
  if (::ioctl(folderFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0) {
    return true;
  }
  struct statfs fileSystem {};
  if (::fstatfs(folderFd, &fileSystem) == 0 && foldsCaseByType(fileSystem.f_type)) return true;
  const std::string swapped = withAsciiCaseSwapped(name);
  // A name without ASCII letters, such as "2023", has no other case spelling to probe.
  if (swapped == name) return false;
  struct stat other {};
  // Matching inode and device means the swapped spelling reached the same entry. On a
  // case-sensitive folder, "A.jpg" and "a.jpg" are two files or only one exists, so this is false.
  return ::fstatat(folderFd, swapped.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
         other.st_ino == entry.st_ino && other.st_dev == entry.st_dev;
}

bool folderHoldsExactName(int folderFd, std::string_view name) {
  // A descriptor of its own, so that reading the entries moves no offset of
  // the caller's.
  UniqueFd own(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // An unreadable folder counts as not holding the name, so the lookup finds nothing rather than
  // trusting a spelling it could not confirm.
  if (!own.valid()) return false;
  DIR* dir = ::fdopendir(own.get());
  if (dir == nullptr) return false;
  own.release();  // the DIR owns it now
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (name == entry->d_name) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::optional<FoundFile> resolveLocalIdentifier(const std::string& libraryFolder,
                                                std::string_view identifier) {
  std::optional<std::string> relativePath = relativePathForIdentifier(identifier);
  if (!relativePath) return std::nullopt;
  const std::vector<std::string> components = componentsOf(*relativePath);
  // The walk lists files in folders down to depth kMaxFolderLevels, so its deepest path has 64
  // folders plus a file, or 65 components; longer paths could never have been listed.
  if (components.size() > static_cast<size_t>(kMaxFolderLevels) + 1) return std::nullopt;

  UniqueFd folder = openLibraryFolder(libraryFolder);
  if (!folder.valid()) return std::nullopt;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& name = components[i];
    const bool last = i + 1 == components.size();
    struct stat info {};
    const WalkEntryKind kind = classifyWalkEntry(folder.get(), name.c_str(), info);
    // Every component before the last must be a real folder and the last a regular file; a link or
    // anything else at any step ends the lookup.
    if (kind != (last ? WalkEntryKind::ListedFile : WalkEntryKind::Folder)) return std::nullopt;
    // Checked after classify, because the probe compares against the inode and device just read
    // into info.
    if (!isSpelledExactly(folder.get(), name, info)) return std::nullopt;
    if (last) return FoundFile{std::move(*relativePath), FileStamp::of(info)};
    UniqueFd next = openSubfolderAt(folder.get(), name.c_str());
    if (!next.valid()) return std::nullopt;
    folder = std::move(next);
  }
  return std::nullopt;  // not reached: a path has at least one component
}

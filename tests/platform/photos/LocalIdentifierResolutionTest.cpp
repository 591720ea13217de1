#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/photos/LibraryIdentifier.h"
#include "platform/photos/LocalIdentifierResolution.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

namespace {

using namespace std::string_literals;

// A lookup must give the very asset a listing gives, field by field.
void expectSameAsset(const PHAssetPtr& found, const PHAssetPtr& listed) {
  ASSERT_NE(found, nullptr) << listed->localIdentifier();
  EXPECT_EQ(found->localIdentifier(), listed->localIdentifier());
  EXPECT_EQ(found->creationDate(), listed->creationDate()) << listed->localIdentifier();
  EXPECT_EQ(found->mediaType(), listed->mediaType());
  EXPECT_EQ(found->file().relativePath, listed->file().relativePath);
  EXPECT_EQ(found->file().format, listed->file().format);
  EXPECT_EQ(found->file().fileSize, listed->file().fileSize);
  EXPECT_EQ(found->file().exifOrientation, listed->file().exifOrientation);
}

std::map<std::string, PHAssetPtr> listedAssets() {
  std::map<std::string, PHAssetPtr> listed;
  for (PHAssetMediaType type : {PHAssetMediaTypeImage, PHAssetMediaTypeVideo}) {
    for (const PHAssetPtr& asset : PHAsset::fetchAssetsWithMediaType(type)) {
      listed.emplace(asset->localIdentifier(), asset);
    }
  }
  return listed;
}

}  // namespace

class IdentifierLookupTest : public PhotoLibraryTest {
 protected:
  // A library with everything a walk skips beside what it lists.
  void SetUp() override {
    PhotoLibraryTest::SetUp();
    writeJpeg("photo.jpg", {"2024:05:01 10:00:00", "+02:00", {}, {}}, 1);
    writeJpeg("sub/inner.jpg", {}, 2, 1'600'000'000);
    writeJpeg("Mixed.Case.JPG", {}, 3);
    writeJpeg("bad\xFF.jpg", {}, 4);
    writeJpeg("100%.jpg", {}, 5);
    writeJpeg("caf\xC3\xA9.jpg", {}, 6);
    writeBytes("sub/clip.mp4", makeMovie(MovieKind::Mpeg4, 3'800'000'000));
    writeText("damaged.jpg", "no photo inside");  // listed by its extension
    writeText("notes.txt", "not media");
    std::filesystem::create_directory(path("empty.jpg"));  // a folder with a media name
    std::filesystem::create_symlink(path("photo.jpg"), path("link.jpg"));
    std::filesystem::create_symlink(path("photo.jpg"), path("sub/link.jpg"));
    std::filesystem::create_directory_symlink(path("sub"), path("sublink"));
    writeSampleFile(root_ / "outside.jpg", encodeJpeg(drawSamplePicture(9, 8, 8), 90));
    std::filesystem::create_directory_symlink(root_, path("out"));
    ASSERT_EQ(::mkfifo(path("fifo.jpg").c_str(), 0644), 0);
    // A socket, and (only where the test may make one) a device, named as media.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.jpg").string();
    if (socketPath.size() < sizeof address.sun_path) {
      socketPath.copy(address.sun_path, socketPath.size());
      ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ::close(sock);
    ::mknod(path("null.jpg").c_str(), S_IFCHR | 0666, ::makedev(1, 3));  // /dev/null
  }
};

// Every listed asset is found as listed; every other entry on disk, spelled
// as a listing would spell it, finds nothing.
TEST_F(IdentifierLookupTest, FindsExactlyWhatAListingLists) {
  const std::map<std::string, PHAssetPtr> listed = listedAssets();
  EXPECT_EQ(listed.size(), 8u);  // 6 photos, 1 movie, the damaged "photo"
  for (const auto& [identifier, asset] : listed) {
    expectSameAsset(PHAsset::fetchAssetsWithLocalIdentifiers({identifier}).firstObject(), asset);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
    const std::string relative = std::filesystem::relative(entry.path(), folder_).string();
    const std::string identifier = identifierForRelativePath(relative);
    if (!listed.contains(identifier)) {
      EXPECT_EQ(assetNamed(identifier), nullptr) << identifier;
    }
  }
}

TEST_F(IdentifierLookupTest, RefusesEverySpellingAListingWouldNotGive) {
  const struct {
    std::string identifier;
    const char* expected;  // the relative path found, or null
  } cases[] = {
      {"photo.jpg", "photo.jpg"},
      {"sub/inner.jpg", "sub/inner.jpg"},
      {"bad%FF.jpg", "bad\xFF.jpg"},
      {"100%25.jpg", "100%.jpg"},
      {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
      {"Mixed.Case.JPG", "Mixed.Case.JPG"},
      {"mixed.case.jpg", nullptr},
      {"MIXED.CASE.JPG", nullptr},
      {"bad%ff.jpg", nullptr},
      {"bad\xFF.jpg", nullptr},
      {"100%.jpg", nullptr},
      {"caf%C3%A9.jpg", nullptr},
      {"%70hoto.jpg", nullptr},
      {"sub%2Finner.jpg", nullptr},
      {"sub/%2E%2E/photo.jpg", nullptr},
      {"%2E%2E/outside.jpg", nullptr},
      {"photo.jpg%00", nullptr},
      {"photo.jpg\0"s, nullptr},
      {"photo.jpg\0.txt"s, nullptr},
      {"", nullptr},
      {"/photo.jpg", nullptr},
      {(folder_ / "photo.jpg").string(), nullptr},
      {"./photo.jpg", nullptr},
      {"sub/./inner.jpg", nullptr},
      {"sub/../photo.jpg", nullptr},
      {"../outside.jpg", nullptr},
      {"../library/photo.jpg", nullptr},
      {"sub//inner.jpg", nullptr},
      {"sub/inner.jpg/", nullptr},
      {"sub", nullptr},
      {"empty.jpg", nullptr},
      {"notes.txt", nullptr},
      {"link.jpg", nullptr},
      {"sub/link.jpg", nullptr},
      {"sublink/inner.jpg", nullptr},
      {"out/outside.jpg", nullptr},
      {"out/library/photo.jpg", nullptr},
      {"fifo.jpg", nullptr},
      {"socket.jpg", nullptr},
      {"null.jpg", nullptr},
      {"missing.jpg", nullptr},
  };
  for (const auto& c : cases) {
    const PHAssetPtr asset = assetNamed(c.identifier);
    if (c.expected == nullptr) {
      EXPECT_EQ(asset, nullptr) << c.identifier;
    } else {
      ASSERT_NE(asset, nullptr) << c.identifier;
      EXPECT_EQ(asset->localIdentifier(), c.identifier);
      EXPECT_EQ(asset->file().relativePath, c.expected);
    }
  }
}

// Each call sees the folder as it is, whatever an earlier call or listing saw.
TEST_F(IdentifierLookupTest, SeesEveryChangeAtTheNextCall) {
  ASSERT_EQ(listedAssets().size(), 8u);  // fills the metadata cache
  ASSERT_NE(assetNamed("sub/inner.jpg"), nullptr);

  writeJpeg("added.jpg");
  EXPECT_NE(assetNamed("added.jpg"), nullptr);

  std::filesystem::remove(path("sub/inner.jpg"));
  EXPECT_EQ(assetNamed("sub/inner.jpg"), nullptr);

  std::filesystem::remove(path("photo.jpg"));
  std::filesystem::create_symlink(root_ / "outside.jpg", path("photo.jpg"));
  EXPECT_EQ(assetNamed("photo.jpg"), nullptr);

  // A folder on the way swapped for a link to a folder holding the same name.
  std::filesystem::create_directories(root_ / "elsewhere");
  writeSampleFile(root_ / "elsewhere" / "clip.mp4", makeMovie(MovieKind::Mpeg4, 0));
  std::filesystem::remove_all(path("sub"));
  std::filesystem::create_directory_symlink(root_ / "elsewhere", path("sub"));
  EXPECT_EQ(assetNamed("sub/clip.mp4"), nullptr);

  // A file turned into a FIFO under the same name.
  std::filesystem::remove(path("added.jpg"));
  ASSERT_EQ(::mkfifo(path("added.jpg").c_str(), 0644), 0);
  EXPECT_EQ(assetNamed("added.jpg"), nullptr);
}

TEST_F(PhotoLibraryTest, FindsFilesAsDeepAsTheWalkGoesAndNoDeeper) {
  std::string deepest;  // 64 folders below the library
  for (int level = 0; level < 64; ++level) deepest += "d/";
  writeJpeg(deepest + "listed.jpg");
  writeJpeg(deepest + "d/too-deep.jpg");

  EXPECT_EQ(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)),
            std::vector<std::string>{deepest + "listed.jpg"});
  EXPECT_NE(assetNamed(deepest + "listed.jpg"), nullptr);
  EXPECT_EQ(assetNamed(deepest + "d/too-deep.jpg"), nullptr);
}

// Only a folder that ignores case needs its entries read, and reading them
// must tell the exact spelling apart from the others.
TEST_F(PhotoLibraryTest, ExactSpellingCheck) {
  writeJpeg("Photo.jpg");
  const UniqueFd folder = openLibraryFolder(folder_.string());
  ASSERT_TRUE(folder.valid());
  struct stat entry {};
  ASSERT_EQ(::fstatat(folder.get(), "Photo.jpg", &entry, AT_SYMLINK_NOFOLLOW), 0);

  EXPECT_TRUE(folderHoldsExactName(folder.get(), "Photo.jpg"));
  for (const char* other : {"photo.jpg", "PHOTO.JPG", "Photo.jp", "Photo.jpg.", ""}) {
    EXPECT_FALSE(folderHoldsExactName(folder.get(), other)) << other;
  }

  // The scratch folder matches names exactly unless the file system says
  // otherwise; a second name in swapped case for the same file looks like a
  // folder that ignores case, and the file is still found under its name.
  const bool foldsCase = folderMayMatchOtherSpellings(folder.get(), "Photo.jpg", entry);
  ASSERT_EQ(::link(path("Photo.jpg").c_str(), path("pHOTO.JPG").c_str()), 0);
  EXPECT_TRUE(foldsCase || folderMayMatchOtherSpellings(folder.get(), "Photo.jpg", entry));
  EXPECT_NE(assetNamed("Photo.jpg"), nullptr);
  EXPECT_NE(assetNamed("pHOTO.JPG"), nullptr);
}

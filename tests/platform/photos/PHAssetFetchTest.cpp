/*
 * Covers fetching photo-library assets from a scratch folder that the fixture fills before each
 * test. Fetches go by media type or by identifier, and the tests check the order, sort and limit
 * of results, how files are classed, and that identifiers stay the same after reopen(). They also
 * check that lookups never reach past the library and that each fetch sees the folder's current
 * state. Cached metadata must be refreshed when a file changes, and names that are not valid UTF-8
 * are escaped and decoded. The two helpers build UTC EXIF stamps and date-sorted fetch options.
 */
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/foundation/NSLog.h"
#include "platform/photos/LibraryIdentifier.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The offset is fixed at "+00:00", so each expected creation date is simply the stamped wall time
// read as UTC.
ExifStamp takenAt(const std::string& utcTime) { return {utcTime, "+00:00", {}, {}}; }

// A limit of 0 means no limit: the limit-0 case in LimitIsTakenAfterTheSort expects all four
// assets.
PHFetchOptionsPtr sortedByDate(bool ascending, size_t limit = 0) {
  auto options = std::make_shared<PHFetchOptions>();
  options->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("creationDate", ascending)});
  options->setFetchLimit(limit);
  return options;
}

}  // namespace

// The files are written in an order that differs from identifier order, and two share an instant.
// This lets each test tell apart request order, date order and identifier tie-breaking.
class FetchOrderTest : public PhotoLibraryTest {
 protected:
  void SetUp() override {
    PhotoLibraryTest::SetUp();
    writeJpeg("a.jpg", takenAt("2024:05:01 10:00:00"), 1);
    writeJpeg("b.jpg", takenAt("2024:05:03 10:00:00"), 2);
    writeJpeg("d.jpg", takenAt("2024:05:02 10:00:00"), 3);  // same instant as c.jpg
    writeJpeg("sub/c.jpg", takenAt("2024:05:02 10:00:00"), 4);
  }
};

// With no sort descriptors, results follow identifier byte order, so "d.jpg" comes before
// "sub/c.jpg" because 'd' < 's'. An identifier fetch drops the unknown "nothing.jpg" and the
// repeated "a.jpg", and it ignores the order of the request.
TEST_F(FetchOrderTest, UnsortedFetchesGoByIdentifier) {
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)),
              ElementsAre("a.jpg", "b.jpg", "d.jpg", "sub/c.jpg"));
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithLocalIdentifiers(
                  {"sub/c.jpg", "a.jpg", "nothing.jpg", "a.jpg"})),
              ElementsAre("a.jpg", "sub/c.jpg"));
}

// Ascending order is a (the earliest), then the tie, then b. Descending reverses only the dates:
// the tied pair stays d.jpg before sub/c.jpg in both directions.
TEST_F(FetchOrderTest, SortsOnCreationDateWithTiesByIdentifier) {
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage,
                                                              sortedByDate(true))),
              ElementsAre("a.jpg", "d.jpg", "sub/c.jpg", "b.jpg"));
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage,
                                                              sortedByDate(false))),
              ElementsAre("b.jpg", "d.jpg", "sub/c.jpg", "a.jpg"));
}

// The five names include b.jpg twice but yield four assets. With ascending order and a limit of 2,
// only the two earliest by date and tie order remain.
TEST_F(FetchOrderTest, IdentifierFetchesSortAndLimitLikeListings) {
  const std::vector<std::string> named = {"sub/c.jpg", "a.jpg", "b.jpg", "d.jpg", "b.jpg"};
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithLocalIdentifiers(named, sortedByDate(false))),
              ElementsAre("b.jpg", "d.jpg", "sub/c.jpg", "a.jpg"));
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithLocalIdentifiers(named, sortedByDate(true, 2))),
              ElementsAre("a.jpg", "d.jpg"));
}

// Limit 1 gives b.jpg, the latest, rather than the first in identifier order. Limit 10 exceeds the
// four matches and returns all of them.
TEST_F(FetchOrderTest, LimitIsTakenAfterTheSort) {
  const struct {
    size_t limit;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"b.jpg", "d.jpg", "sub/c.jpg", "a.jpg"}},
      {1, {"b.jpg"}},
      {3, {"b.jpg", "d.jpg", "sub/c.jpg"}},
      {10, {"b.jpg", "d.jpg", "sub/c.jpg", "a.jpg"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage,
                                                              sortedByDate(false, c.limit))),
              c.expected)
        << "limit " << c.limit;
  }
}

// Classing uses the extension or the file's content. The uppercase "photo.JPG" counts,
// "png-named.dat" and "movie-named.bin" are recognised by their bytes, and "damaged.jpg" counts by
// its name alone. Text files and the extensionless README are never assets, not even when fetched
// by identifier.
TEST_F(PhotoLibraryTest, MediaTypesAreKeptApartAndOtherFilesAreNoAssets) {
  writeJpeg("photo.JPG");
  writeBytes("screen.png", encodePng(drawSamplePicture(1, 8, 8)));
  writeBytes("png-named.dat", encodePng(drawSamplePicture(2, 8, 8)));  // found by content
  writeText("damaged.jpg", "not really a photo");                       // found by extension
  writeBytes("clip.mp4", makeMovie(MovieKind::Mpeg4, 0));
  writeBytes("clip.MOV", makeMovie(MovieKind::QuickTime, 0));
  writeBytes("movie-named.bin", makeMovie(MovieKind::M4V, 0));
  writeText("notes.txt", "hello");
  writeText("album.json", "{}");
  writeText("README", "");

  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)),
              ElementsAre("damaged.jpg", "photo.JPG", "png-named.dat", "screen.png"));
  // Byte order puts "clip.MOV" first because 'M' (0x4D) sorts below 'm' (0x6D).
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeVideo)),
              ElementsAre("clip.MOV", "clip.mp4", "movie-named.bin"));
  EXPECT_EQ(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeAudio).count(), 0u);
  EXPECT_EQ(PHAsset::fetchAssetsWithLocalIdentifiers({"notes.txt", "album.json"}).count(), 0u);
}

// Identifiers are relative paths joined by '/'. "2024/05/IMG_0001.JPG" sorts before "top.jpg"
// because '2' < 't'.
TEST_F(PhotoLibraryTest, IdentifiersAreRelativePathsThatStayTheSameOnReopening) {
  writeJpeg("2024/05/IMG_0001.JPG", takenAt("2024:05:01 10:00:00"));
  writeJpeg("top.jpg", takenAt("2024:05:02 10:00:00"));
  const PHFetchResult first = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  reopen();
  const PHFetchResult second = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);

  EXPECT_THAT(identifiersOf(first), ElementsAre("2024/05/IMG_0001.JPG", "top.jpg"));
  ASSERT_EQ(identifiersOf(second), identifiersOf(first));
  for (size_t i = 0; i < first.count(); ++i) {
    EXPECT_EQ(second.objectAtIndex(i)->creationDate(), first.objectAtIndex(i)->creationDate());
  }
}

// These nulls count only because "photo.jpg" itself resolves at the end, which shows the lookup
// works and refuses just these spellings.
TEST_F(PhotoLibraryTest, IdentifiersNeverReachFilesOutsideTheLibrary) {
  writeJpeg("photo.jpg");
  writeJpeg("sub/inner.jpg");
  writeSampleFile(root_ / "outside.jpg", encodeJpeg(drawSamplePicture(5, 8, 8), 90));
  std::filesystem::create_directory_symlink(root_, path("linked"));
  std::filesystem::create_symlink(root_ / "outside.jpg", path("link-out.jpg"));
  std::filesystem::create_symlink(path("photo.jpg"), path("link-in.jpg"));

  // Symbolic links are not followed at all, so only the two real files count.
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)),
              ElementsAre("photo.jpg", "sub/inner.jpg"));
  // The list holds parent steps, absolute paths, links leading out and back in, "." and ".."
  // segments, a doubled slash, the empty string and a trailing slash.
  const std::string outsideIdentifiers[] = {
      "../outside.jpg", (root_ / "outside.jpg").string(), "/etc/passwd", "linked/outside.jpg",
      "linked/library/photo.jpg", "link-out.jpg", "link-in.jpg", "./photo.jpg",
      "sub/../photo.jpg", "sub//inner.jpg", "", "photo.jpg/",
  };
  for (const std::string& identifier : outsideIdentifiers) {
    EXPECT_EQ(assetNamed(identifier), nullptr) << identifier;
  }
  EXPECT_NE(assetNamed("photo.jpg"), nullptr);
}

// Fetches are not cached: the second fetch drops the removed file and picks up the added one.
TEST_F(PhotoLibraryTest, EveryFetchSeesTheFolderAsItIsNow) {
  writeJpeg("kept.jpg");
  writeJpeg("removed.jpg");
  EXPECT_EQ(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage).count(), 2u);

  std::filesystem::remove(path("removed.jpg"));
  writeJpeg("added.jpg");
  EXPECT_THAT(identifiersOf(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage)),
              ElementsAre("added.jpg", "kept.jpg"));
}

// The metadata cache must notice a new version of a file even when the
// change leaves some of its stamp alone.
TEST_F(PhotoLibraryTest, AChangedFileIsReadAgain) {
  // The two encodings differ only in their EXIF date. The size assert makes sure the rename case
  // really keeps both size and mtime equal, so only the inode tells the versions apart.
  const int64_t mtime = 1'700'000'000;
  const auto before = withExif(encodeJpeg(drawSamplePicture(1, 32, 24), 90),
                               takenAt("2024:05:01 10:00:00"));
  const auto after = withExif(encodeJpeg(drawSamplePicture(1, 32, 24), 90),
                              takenAt("2025:06:01 10:00:00"));
  ASSERT_EQ(before.size(), after.size());
  const struct {
    const char* name;
    std::function<void(const std::string& name)> change;
  } cases[] = {
      {"rewritten-with-new-mtime.jpg",
       [&](const std::string& name) { writeBytes(name, after, mtime + 1); }},
      {"replaced-by-rename.jpg",  // same size and modification time: a new inode
       [&](const std::string& name) {
         writeBytes("replacement.tmp", after, mtime);
         std::filesystem::rename(path("replacement.tmp"), path(name));
       }},
      {"changed-size.jpg",
       [&](const std::string& name) {
         auto longer = after;
         longer.push_back(0);
         writeBytes(name, longer, mtime);
       }},
  };
  // Each case looks the file up once to fill the cache, applies its change, then checks that the
  // new date is read. The expected seconds are the stamp's midnight UTC plus 36000 for 10:00. For
  // the first stamp that is 1714521600 + 36000 = 1714557600.
  for (const auto& c : cases) {
    writeBytes(c.name, before, mtime);
    const PHAssetPtr old = assetNamed(c.name);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->creationDate()->timeIntervalSince1970(), 1714557600.0);
    c.change(c.name);
    const PHAssetPtr fresh = assetNamed(c.name);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->creationDate()->timeIntervalSince1970(), 1748772000.0) << c.name;
  }
}

// The byte 0xFF is escaped as "%FF" and a literal '%' as "%25". So "bad\xFF.jpg" becomes
// "bad%FF.jpg", while the real "bad%FF.jpg" becomes "bad%25FF.jpg", and the two never share an
// identifier. Valid UTF-8 such as "é" is left as it is.
TEST_F(PhotoLibraryTest, NamesThatAreNotUtf8GetIdentifiersThatFindThem) {
  writeJpeg("bad\xFF.jpg", {}, 1);
  writeJpeg("bad%FF.jpg", {}, 2);  // must not collide with the escaped name above
  writeJpeg("caf\xC3\xA9.jpg", {}, 3);

  const PHFetchResult all = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  // "bad%25FF.jpg" sorts first because '2' < 'F'.
  EXPECT_THAT(identifiersOf(all), ElementsAre("bad%25FF.jpg", "bad%FF.jpg", "caf\xC3\xA9.jpg"));
  for (const PHAssetPtr& asset : all) {
    const PHAssetPtr found = assetNamed(asset->localIdentifier());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->file().relativePath, asset->file().relativePath);
  }
  EXPECT_EQ(assetNamed("bad%FF.jpg")->file().relativePath, "bad\xFF.jpg");
}

// Valid UTF-8, including four-byte sequences, passes through unchanged and '%' becomes "%25". Each
// byte of an invalid sequence becomes '%' and two uppercase hex digits, whether the sequence is
// overlong, a surrogate, cut short or past the Unicode range.
TEST(LibraryIdentifierTest, EscapesExactlyWhatIsNotValidUtf8) {
  const struct {
    std::string relativePath;
    std::string identifier;
  } cases[] = {
      {"2024/IMG_0001.JPG", "2024/IMG_0001.JPG"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80.jpg", "caf\xC3\xA9 \xF0\x9F\x98\x80.jpg"},
      {"100%.jpg", "100%25.jpg"},
      {"a\xFF" "b", "a%FFb"},
      {"\xC0\xAF", "%C0%AF"},              // overlong "/"
      {"\xED\xA0\x80", "%ED%A0%80"},       // a surrogate
      {"\xE2\x82", "%E2%82"},              // cut short
      {"\xF4\x90\x80\x80", "%F4%90%80%80"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(identifierForRelativePath(c.relativePath), c.identifier);
  }
}

// Decoding accepts only what encoding writes, so every file has exactly one
// identifier that finds it.
TEST(LibraryIdentifierTest, DecodesOnlyTheSpellingThatEncodingWrites) {
  using namespace std::string_literals;
  // Each identifier must match the escaping exactly. Escapes of bytes that need none, lowercase
  // hex, raw invalid bytes, incomplete or non-hex escapes, NUL bytes and a hidden '/' or ".." all
  // decode to nullopt.
  const struct {
    std::string identifier;
    std::optional<std::string> relativePath;
  } cases[] = {
      {"2024/IMG_0001.JPG", "2024/IMG_0001.JPG"},
      {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
      {"100%25.jpg", "100%.jpg"},
      {"a%FFb", "a\xFF" "b"},
      {"%C0%AF", "\xC0\xAF"},
      {"a%2Fb.jpg", std::nullopt},      // a separator hidden in a name
      {"%2E%2E", std::nullopt},         // ".." in disguise
      {"%41.jpg", std::nullopt},        // "A" needs no escape
      {"a%ffb", std::nullopt},          // lower-case hex
      {"caf%C3%A9.jpg", std::nullopt},  // valid UTF-8 is never escaped
      {"a\xFF" "b", std::nullopt},       // invalid UTF-8 is always escaped
      {"100%.jpg", std::nullopt},
      {"100%2", std::nullopt},
      {"%GG", std::nullopt},
      {"a%00b", std::nullopt},
      {"a\0b"s, std::nullopt},
      {"", ""},  // decodes; the lookup refuses the empty component
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relativePathForIdentifier(c.identifier), c.relativePath) << c.identifier;
  }
}

// With no folder configured the result is empty: firstObject() gives null and objectAtIndex(0)
// throws std::out_of_range.
TEST_F(PhotoLibraryTest, WithoutALibraryFolderFetchesAreEmpty) {
  ScopedPhotoLibraryFolder none(std::nullopt);
  const PHFetchResult result = PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage);
  EXPECT_EQ(result.count(), 0u);
  EXPECT_EQ(result.firstObject(), nullptr);
  EXPECT_THROW(result.objectAtIndex(0), std::out_of_range);

  // A folder that is set but does not exist also gives an empty result, and it logs exactly one
  // line.
  LogCapture log;
  ScopedPhotoLibraryFolder missing(root_ / "missing");
  EXPECT_EQ(PHAsset::fetchAssetsWithMediaType(PHAssetMediaTypeImage).count(), 0u);
  EXPECT_EQ(log.lines().size(), 1u);
}

/*
 * Checks the creation date an asset reports. Sources, in turn: an EXIF capture time with an
 * optional offset and sub-seconds, local times read in the zone current when the library was
 * opened, and movie header times counted from 1904. The file's modification time is the fallback
 * for files with no usable capture time or with damaged structure. The fixture's helpers write
 * files into the library folder, and assets are looked up by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tests/platform/photos/PhotoLibraryFixture.h"

namespace {

// 2024-05-01 10:00:00 UTC.
constexpr double kTenUtc = 1714557600.0;
// The modification time given to written files differs from kTenUtc, so a fallback is never
// mistaken for a capture time that was read.
constexpr int64_t kMtime = 1'700'000'000;

}  // namespace

class CreationDateTest : public PhotoLibraryTest {
 protected:
  // A missing asset fails the test through the EXPECT and gives no date.
  std::optional<NSDate> dateOf(const std::string& identifier) {
    const PHAssetPtr asset = assetNamed(identifier);
    EXPECT_NE(asset, nullptr) << identifier;
    return asset ? asset->creationDate() : std::nullopt;
  }
};

TEST_F(CreationDateTest, ExifCaptureTimeWithAndWithoutOffset) {
  const struct {
    const char* zone;
    std::optional<std::string> offset;
    std::optional<std::string> subSeconds;
    double expected;
  } cases[] = {
      {"UTC", std::nullopt, std::nullopt, kTenUtc},
      {"Asia/Tokyo", std::nullopt, std::nullopt, kTenUtc - 9 * 3600},
      {"America/New_York", std::nullopt, std::nullopt, kTenUtc + 4 * 3600},  // daylight time
      {"UTC", "+09:00", std::nullopt, kTenUtc - 9 * 3600},
      {"America/New_York", "+09:00", std::nullopt, kTenUtc - 9 * 3600},
      {"Asia/Tokyo", "-05:30", std::nullopt, kTenUtc + 5.5 * 3600},
      {"UTC", std::nullopt, "25", kTenUtc + 0.25},
      {"UTC", "garbage", std::nullopt, kTenUtc},  // an unreadable offset counts as none
  };
  // Each case writes a new name, so its file is apart from those the earlier cases left behind.
  int number = 0;
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    // The library is reopened after the zone is set, because local capture times take the zone
    // from when the library was opened.
    reopen();
    const std::string name = "photo" + std::to_string(++number) + ".jpg";
    writeJpeg(name, {"2024:05:01 10:00:00", c.offset, c.subSeconds, {}}, 1, kMtime);
    const std::optional<NSDate> date = dateOf(name);
    ASSERT_TRUE(date.has_value());
    // With "-05:30" under Tokyo, the offset wins: 10:00 becomes 15:30 UTC, which is kTenUtc + 5.5
    // * 3600.
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), c.expected)
        << c.zone << " " << c.offset.value_or("no offset");
  }
}

TEST_F(CreationDateTest, LocalCaptureTimesUseTheZoneOfWhenTheLibraryWasOpened) {
  // The optional lets the Tokyo zone end partway through the test. The date still reads as 10:00
  // Tokyo, which is 01:00 UTC, because the library was opened under Tokyo.
  std::optional<ScopedTimeZone> zone;
  zone.emplace("Asia/Tokyo");
  reopen();
  writeJpeg("photo.jpg", {"2024:05:01 10:00:00", {}, {}, {}});
  zone.reset();
  ScopedTimeZone later("UTC");
  EXPECT_EQ(dateOf("photo.jpg")->timeIntervalSince1970(), kTenUtc - 9 * 3600);
}

TEST_F(CreationDateTest, VideosUseTheirMovieHeaderTime) {
  // Movie header times count seconds from 1904, so the 1970-based constant is converted. A time of
  // 0 counts as unset and falls back to kMtime.
  const uint64_t tenUtc1904 = secondsSince1904(static_cast<int64_t>(kTenUtc));
  writeBytes("v0.mp4", makeMovie(MovieKind::Mpeg4, tenUtc1904, MovieHeaderVersion::V0), kMtime);
  writeBytes("v1.mov", makeMovie(MovieKind::QuickTime, tenUtc1904 + 60, MovieHeaderVersion::V1),
             kMtime);
  writeBytes("unset.m4v", makeMovie(MovieKind::M4V, 0), kMtime);
  EXPECT_EQ(dateOf("v0.mp4")->timeIntervalSince1970(), kTenUtc);
  EXPECT_EQ(dateOf("v1.mov")->timeIntervalSince1970(), kTenUtc + 60);
  EXPECT_EQ(dateOf("unset.m4v")->timeIntervalSince1970(), kMtime);
}

TEST_F(CreationDateTest, FilesWithoutCaptureTimeUseTheirModificationTime) {
  // A PNG, a JPEG without EXIF, EXIF holding an offset but no date-time, and the all-zero clock
  // all lack a usable capture time.
  writeBytes("screen.png", encodePng(drawSamplePicture(1, 8, 8)), kMtime);
  writeJpeg("no-exif.jpg", {}, 1, kMtime);
  writeJpeg("only-orientation.jpg", {std::nullopt, "+09:00", std::nullopt, 6}, 1, kMtime);
  writeJpeg("unset-clock.jpg", {"0000:00:00 00:00:00", {}, {}, {}}, 1, kMtime);
  for (const char* name : {"screen.png", "no-exif.jpg", "only-orientation.jpg", "unset-clock.jpg"}) {
    EXPECT_EQ(dateOf(name)->timeIntervalSince1970(), kMtime) << name;
  }
}

// Damaged files are still assets (found by content or extension); they just
// fall back to their modification time, and nothing crashes on the way.
TEST_F(CreationDateTest, DamagedFilesFallBackToTheirModificationTime) {
  // This JPEG carries a capture time, so a fallback in the cases built from it shows that the
  // damage was noticed.
  const std::vector<uint8_t> jpeg =
      withExif(encodeJpeg(drawSamplePicture(1, 64, 48), 90), {"2024:05:01 10:00:00", {}, {}, {}});
  auto bytesOf = [](std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
  };
  auto concat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // An APP1 "Exif" segment whose TIFF header points far outside itself.
  const std::vector<uint8_t> brokenExifSegment =
      bytesOf({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x12, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0,
               0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00});
  // The first 24 bytes of a generated movie serve as a valid ftyp box. The cases built on it
  // damage only what follows.
  const std::vector<uint8_t> ftyp = makeMovie(MovieKind::Mpeg4, 0);
  const std::vector<uint8_t> ftypOnly(ftyp.begin(), ftyp.begin() + 24);

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty.jpg", {}},
      {"cut-in-header.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30)},
      {"cut-in-half.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
      {"broken-exif.jpg", concat(brokenExifSegment, std::vector<uint8_t>(jpeg.begin() + 2, jpeg.end()))},
      {"ftyp-only.mp4", ftypOnly},
      {"box-too-small.mp4", concat(ftypOnly, bytesOf({0, 0, 0, 4, 'm', 'o', 'o', 'v'}))},
      {"box-too-large.mp4",
       concat(ftypOnly, bytesOf({0, 0, 0, 1, 'm', 'o', 'o', 'v', 0x7F, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF}))},
      {"mvhd-cut.mp4",
       concat(ftypOnly, bytesOf({0, 0, 0, 20, 'm', 'o', 'o', 'v', 0, 0, 0, 12, 'm', 'v', 'h', 'd',
                                 1, 0, 0, 0}))},
      {"moov-to-end.mov",
       concat(ftypOnly, bytesOf({0, 0, 0, 0, 'm', 'o', 'o', 'v', 0, 0, 0, 0, 'm', 'v', 'h', 'd',
                                 0, 0, 0}))},
  };
  // Every file is in place before the first lookup.
  for (const auto& c : cases) writeBytes(c.name, c.bytes, kMtime);
  for (const auto& c : cases) {
    const std::optional<NSDate> date = dateOf(c.name);
    ASSERT_TRUE(date.has_value()) << c.name;
    // A JPEG cut after its EXIF may still give the capture time; anything
    // else must fall back.
    if (std::string(c.name) != "cut-in-half.jpg") {
      EXPECT_EQ(date->timeIntervalSince1970(), kMtime) << c.name;
    }
  }
}

// A file that the library takes for a photo by its name while it holds
// QuickTime atoms (the first one of a kind the library does not know as a
// movie). Exiv2 recognises it as a movie by its content, and its movie reader
// spent about half a minute per listing on these 560 bytes.
TEST_F(CreationDateTest, MovieAtomsInAPhotoFileAreNotReadForExif) {
  constexpr uint8_t kAtoms[] = {
      0x00, 0x00, 0x00, 0x14, 'j',  'u',  'n',  'k',  'q',  't',  ' ',  ' ',  0x00, 0x00, 0x02, 0x00,
      'q',  't',  ' ',  ' ',  0x00, 0x00, 0x00, 0x08, 'f',  'r',  'e',  'e',  0x00, 0x00, 0x00, 0x18,
      'm',  'd',  'a',  't',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 'm',  'o',  'o',  'v',  0xf6, 0x00, 0x00, 0x78,
      'm',  'v',  'h',  'd',  0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe2, 0x57, 0xc3, 0x20,
  };
  // The atoms, then zeros up to the file's full length.
  std::vector<uint8_t> bytes(559, 0);
  std::copy(std::begin(kAtoms), std::end(kAtoms), bytes.begin());
  // The .jpg name makes the library take the file for a photo. The expected date is kMtime, so no
  // capture time comes from the atoms.
  writeBytes("atoms.jpg", bytes, kMtime);

  const std::optional<NSDate> date = dateOf("atoms.jpg");
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->timeIntervalSince1970(), kMtime);
}

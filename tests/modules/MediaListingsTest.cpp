// The five listings of OpenCvModule, called from real JavaScript over a
// scratch photo library.
#include <filesystem>
#include <string>
#include <vector>

#include "modules/MediaListing.h"
#include "tests/support/ModuleTestSupport.h"

namespace {

// Calls each listed script expression in turn and logs what it resolved,
// as JSON, one console line each.
std::string listingScript(const std::vector<std::string>& calls) {
  // Each call is awaited in order, so console line i holds what call i resolved. The listings
  // resolve JSON text, so each line is a JSON string wrapping that text.
  std::string source = "const M = NativeModules.OpenCvModule;\n(async () => {\n";
  for (const auto& call : calls) {
    source += "  console.log(JSON.stringify(await M." + call + "));\n";
  }
  return source + "})().catch((e) => console.log('rejected', e.message));\n";
}

// The resolved text of a console line, which must be a JSON string.
std::string resolvedText(const std::string& line) {
  // A line that is not a JSON string gives an empty text; the failure is already recorded by the
  // expectation.
  Value value = Value::parse(line);
  EXPECT_TRUE(value.is_string()) << line;
  return value.is_string() ? value.get<std::string>() : "";
}

int64_t sizeOf(const std::filesystem::path& path) {
  // file_size throws for a missing file, so sizes are read only after the library is written.
  return static_cast<int64_t>(std::filesystem::file_size(path));
}

class MediaListingsTest : public ModuleTest {
 protected:
  // One photo of each kind the listings meet, a video and a file that is no
  // media; the dates are fixed in UTC whatever the zone.
  void writeMixedLibrary() {
    ExifStamp stamp;
    stamp.dateTimeOriginal = "2024:05:01 10:00:00";
    stamp.offsetTimeOriginal = "+00:00";
    writeJpeg("a.jpg", picture(1), stamp);
    // The PNG carries no EXIF date, and its listed date is this file time.
    writePng("b/c.png", picture(2), 1'700'000'000);  // 2023-11-14 22:13:20 UTC
    writeVideo("clip.mp4", 1'600'000'000);           // 2020-09-13 12:26:40 UTC
    writeFile("notes.txt", "no media here");
  }
};

TEST_F(MediaListingsTest, EachListingGivesItsKeysPerAssetAndKeepsPhotosAndVideosApart) {
  // Fixing the zone at UTC makes the expected wall-clock dates hold on any machine.
  ScopedTimeZone zone("UTC");
  writeMixedLibrary();
  const int64_t aSize = sizeOf(libraryPath("a.jpg"));
  const int64_t cSize = sizeOf(libraryPath("b/c.png"));
  const int64_t clipSize = sizeOf(libraryPath("clip.mp4"));

  struct Case {
    std::string call;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"fetchAllImages()",
       Value::parse(R"([{"path": "a.jpg", "date": "2024-05-01 10:00:00"},
                        {"path": "b/c.png", "date": "2023-11-14 22:13:20"}])")},
      {"fetchAllImagesWithSize()",
       Value::array({{{"path", "a.jpg"}, {"date", "2024-05-01 10:00:00"}, {"fileSize", aSize}},
                     {{"path", "b/c.png"}, {"date", "2023-11-14 22:13:20"}, {"fileSize", cSize}}})},
      {"fetchAllVideos()", Value::parse(R"([{"path": "clip.mp4", "date": "2020-09-13 12:26:40"}])")},
      {"fetchAllVideosWithSize()",
       Value::array({{{"path", "clip.mp4"}, {"date", "2020-09-13 12:26:40"}, {"fileSize", clipSize}}})},
  };
  std::vector<std::string> calls;
  for (const auto& c : cases) calls.push_back(c.call);
  ScriptRun run = runScript(listingScript(calls));
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), cases.size());

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].call);
    std::string text = resolvedText(run.console[i]);
    // The text must span several lines, as pretty printed output does; a compact array would have
    // no newline.
    EXPECT_NE(text.find('\n'), std::string::npos) << "not pretty printed";
    Value listing = Value::parse(text);
    EXPECT_EQ(listing, cases[i].expected);  // ordered: key order counts too
    // Sizes must come out as JSON integers, not as floats or strings; this is checked on the
    // second entry of each two-entry listing.
    if (listing.size() == 2 && listing[1].contains("fileSize")) {
      EXPECT_TRUE(listing[1]["fileSize"].is_number_integer());
    }
    // Each call logs its exact resolved text once after the "JSON String = " prefix.
    EXPECT_EQ(logCount("JSON String = " + text), 1u);
  }
  // One pair of success lines per call, and the data shown by their length.
  size_t successLines = 0;
  for (const auto& line : nativeLogLines()) {
    if (line.starts_with("Successfully serialized the dictionary into data = {length = ")) ++successLines;
  }
  // Four calls, so four success lines, each showing the data by length.
  EXPECT_EQ(successLines, cases.size());
}

TEST_F(MediaListingsTest, DatesAreLocalWallClockTimeOfTheZoneAtTheCall) {
  // The library is written before any zone is set, so dates are converted when the listing runs.
  // For example, 10:00 at offset +00:00 reads 19:00 in Tokyo (UTC+9) and 06:00 in New York, which
  // is UTC-4 in May.
  writeMixedLibrary();
  ScopedTimeZone zone("Asia/Tokyo");
  ScriptRun tokyo = runScript(listingScript({"fetchAllImages()"}));
  // set switches the zone in place for the second run, within the same scoped object.
  ScopedTimeZone::set("America/New_York");
  ScriptRun newYork = runScript(listingScript({"fetchAllImages()"}));
  ASSERT_EQ(tokyo.console.size(), 1u);
  ASSERT_EQ(newYork.console.size(), 1u);
  EXPECT_EQ(Value::parse(resolvedText(tokyo.console[0]))[0]["date"], "2024-05-01 19:00:00");
  EXPECT_EQ(Value::parse(resolvedText(newYork.console[0]))[0]["date"], "2024-05-01 06:00:00");
}

TEST_F(MediaListingsTest, LatestImagesAreTheNewestFirstUpToTheCountWithPathsAlone) {
  // Taken-at stamps are written out of date order, so only the listing's sort can give newest
  // first.
  writeJpegTakenAt("old.jpg", "2020:01:01 08:00:00", 1);
  writeJpegTakenAt("newest.jpg", "2024:06:01 08:00:00", 2);
  writeJpegTakenAt("middle.jpg", "2022:03:01 08:00:00", 3);
  // A video newer than every photo must stay out of the image listing.
  writeVideo("newer-video.mp4", 1'800'000'000);
  ScriptRun run = runScript(listingScript(
      {"fetchLatestImagesByCount(0)", "fetchLatestImagesByCount(1)", "fetchLatestImagesByCount(2)",
       "fetchLatestImagesByCount(10)"}));
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), 4u);
  const Value all = Value::parse(R"([{"path": "newest.jpg"}, {"path": "middle.jpg"}, {"path": "old.jpg"}])");
  EXPECT_EQ(Value::parse(resolvedText(run.console[0])), all);  // 0: no limit
  EXPECT_EQ(Value::parse(resolvedText(run.console[1])), Value::parse(R"([{"path": "newest.jpg"}])"));
  EXPECT_EQ(Value::parse(resolvedText(run.console[2])),
            Value::parse(R"([{"path": "newest.jpg"}, {"path": "middle.jpg"}])"));
  // A count of 10 is larger than the three photos and still gives all of them.
  EXPECT_EQ(Value::parse(resolvedText(run.console[3])), all);
}

TEST_F(MediaListingsTest, AnEmptyLibraryGivesTheTextOfAnEmptyArrayAndLogsSuccess) {
  writeFile("readme.txt", "no media");
  ScriptRun run = runScript(listingScript({"fetchAllImages()", "fetchAllImagesWithSize()", "fetchAllVideos()",
                                           "fetchAllVideosWithSize()", "fetchLatestImagesByCount(5)"}));
  ASSERT_EQ(run.console.size(), 5u);
  for (const auto& line : run.console) {
    std::string text = resolvedText(line);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(Value::parse(text), Value::array());
    // All five calls resolve the same empty-array text, so its log line appears once per call,
    // five times.
    EXPECT_EQ(logCount("JSON String = " + text), 5u);
  }
  // An empty listing still serialises and takes the success path.
  EXPECT_EQ(logCount("No data was returned after serialization."), 0u);
}

}  // namespace

namespace {

// The writer refuses texts that are not UTF-8; the library never hands out
// such identifiers, so this failure road is reached directly.
TEST(MediaListingSerializationTest, AFailedSerialisationAnswersTheEmptyTextAfterItsErrorLine) {
  LogCapture log;
  // The byte 0xFF never appears in valid UTF-8, so the writer refuses this path.
  Value entries = Value::array({{{"path", std::string("bad\xff")}}});
  EXPECT_EQ(serializeMediaListing(entries), "");
  auto lines = log.lines();
  // The error line is the only log line, with no success or JSON line after it.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("An error happened = Error Domain=")) << lines[0];
}

TEST(MediaListingSerializationTest, DataAreShownByLengthAndTheirLeadingAndTrailingBytes) {
  std::string shortBytes = "[1]";
  EXPECT_EQ(dataDescription(*NSData::dataWithBytes(shortBytes.data(), shortBytes.size())),
            "{length = 3, bytes = 0x5b315d}");
  // A 100-byte block shows its first twelve and last eight bytes, four per group, with an ellipsis
  // between them.
  std::string longBytes(100, ' ');
  longBytes.front() = '[';
  longBytes.back() = ']';
  EXPECT_EQ(dataDescription(*NSData::dataWithBytes(longBytes.data(), longBytes.size())),
            "{length = 100, bytes = 0x5b202020 20202020 20202020 ... 20202020 2020205d}");
}

}  // namespace

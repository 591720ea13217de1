// ImageToBase64's convertToBase64, called from real JavaScript, and the
// query item lookup that both modules carry.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/CVWrapper.h"
#include "modules/ImageToBase64.h"
#include "modules/RCTOpenCvModule.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "tests/platform/uikit/HeifFixtures.h"
#include "tests/platform/uikit/ImageFixtures.h"
#include "tests/support/ModuleTestSupport.h"

namespace {

// Splits only at CR LF pairs, so a lone CR or LF stays inside a line for the caller to catch. Text
// ending in CR LF yields an empty last line, and text with no pair yields one line holding all of
// it.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

class ImageToBase64Test : public ModuleTest {
 protected:
  // Reads the stored file as raw bytes from the scratch library, both for comparing with the
  // module's answer and for decoding the photo independently.
  std::vector<uint8_t> fileBytes(const std::string& relative) {
    std::ifstream file(libraryPath(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  UIImagePtr imageOf(const std::string& relative) {
    return UIImage::imageWithData(NSData::dataWithVector(fileBytes(relative)));
  }
  // What convertToBase64 should answer for the photo.
  std::string expectedText(const std::string& relative) {
    // Runs the module's own encoder on a separately decoded copy of the photo. value() throws if
    // the encoder gives no text, so an unencodable photo fails here instead of being compared with
    // an empty text.
    return ImageToBase64().encodeToBase64String(imageOf(relative)).value();
  }
  // Converts each options expression in turn; one console line per call
  // with the resolved object as JSON.
  ScriptRun convert(const std::vector<std::string>& options) {
    // Every call is awaited in order inside one async function, so console line i belongs to
    // option i. A rejection ends the loop and prints a single "rejected" line, which then breaks
    // the caller's line count.
    std::string source = "const B = NativeModules.ImageToBase64;\n(async () => {\n";
    for (const auto& option : options) {
      source += "  console.log(JSON.stringify(await B.convertToBase64(" + option + ")));\n";
    }
    return runScript(source + "})().catch((e) => console.log('rejected', e.message));\n");
  }
  static std::string base64Of(const std::string& line) {
    Value result = Value::parse(line);
    EXPECT_EQ(result.size(), 1u) << line;  // "base64" alone
    return result.value("base64", std::string("<none>"));
  }
};

TEST_F(ImageToBase64Test, PhotosComeBackAsAFreshFullSizeJpegInLinesOf64Characters) {
  // One JPEG and one PNG, so both re-encoding a JPEG and turning another format into JPEG are
  // covered.
  writeJpeg("a.jpg", picture(1, 96, 64));
  writePng("b.png", picture(2, 40, 30));
  ScriptRun run = convert({"{assetPath: 'ph://asset?id=a.jpg'}", "{assetPath: 'ph://asset?id=b.png'}"});
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), 2u);

  const std::vector<std::string> photos = {"a.jpg", "b.png"};
  for (size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(photos[i]);
    std::string text = base64Of(run.console[i]);
    auto lines = splitLines(text);
    ASSERT_GT(lines.size(), 2u);
    // Every line except the last must hold exactly 64 characters; the last one is checked
    // separately below.
    for (size_t l = 0; l + 1 < lines.size(); ++l) EXPECT_EQ(lines[l].size(), 64u);
    for (const auto& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);  // CR LF pairs only
    EXPECT_GT(lines.back().size(), 0u);  // no line ending after the last line
    EXPECT_LE(lines.back().size(), 64u);

    std::string joined;
    for (const auto& line : lines) joined += line;
    // The lines are joined first because the CR LF breaks are not part of the base64 payload.
    std::vector<uint8_t> jpeg = decodeBase64(joined);
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);  // a JPEG...
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_NE(jpeg, fileBytes(photos[i]));  // ...encoded anew, not the stored bytes
    EXPECT_EQ(text, expectedText(photos[i]));

    UIImagePtr decoded = UIImage::imageWithData(NSData::dataWithVector(jpeg));
    UIImagePtr original = imageOf(photos[i]);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size().width, original->size().width);
    EXPECT_EQ(decoded->size().height, original->size().height);
    // Re-encoding is lossy, so pixels are compared by a similarity score, where lower means
    // closer, rather than byte for byte.
    EXPECT_LT(CVWrapper::calculateSimilarity(decoded, original).doubleValue(), 0.5);  // close pixels
  }
  // A successful conversion writes no native log line, while each failure writes one, as the next
  // test relies on.
  EXPECT_TRUE(nativeLogLines().empty());
}

// A HEIC keeps its coded picture and its turn as the tag, so the JPEG holds
// the unturned pixels and says how to turn them, as for a turned JPEG.
TEST_F(ImageToBase64Test, ATurnedHeicComesBackAsItsUnturnedPixelsWithAnExifOrientation) {
  // Orientation 6 is the EXIF value for a picture that must be turned a quarter to the right
  // before display.
  const NSDataPtr heic = fixtures::heif(
      {.width = 64, .height = 32, .pixels = fixtures::twoToneRgb(64, 32, {200, 40, 30}, {30, 60, 200}), .orientation = 6});
  // Without an HEVC encoder the fixture is null and there is no HEIC to convert.
  if (!heic) GTEST_SKIP() << "libheif has no HEVC encoder here";
  writeFile("turned.heic", std::string(reinterpret_cast<const char*>(heic->bytes()), heic->length()));
  ScriptRun run = convert({"{assetPath: 'ph://asset?id=turned.heic'}"});
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), 1u);
  std::string joined;
  for (const auto& line : splitLines(base64Of(run.console[0]))) joined += line;
  const UIImagePtr decoded = UIImage::imageWithData(NSData::dataWithVector(decodeBase64(joined)));
  ASSERT_TRUE(decoded);
  // The shown size is swapped to 32 by 64 while the CGImage keeps width 64, so the stored pixels
  // stay unturned and only the tag carries the turn.
  EXPECT_EQ(decoded->imageOrientation(), UIImageOrientationRight);
  EXPECT_EQ(decoded->size(), CGSizeMake(32, 64));
  EXPECT_EQ(CGImageGetWidth(decoded->CGImage()), 64u);
  EXPECT_LT(CVWrapper::calculateSimilarity(decoded, imageOf("turned.heic")).doubleValue(), 0.5);
}

TEST_F(ImageToBase64Test, TheFirstIdItemNamesThePhotoAndEveryFailureAnswersAnEmptyTextAndSaysWhy) {
  writeJpeg("a.jpg", picture(1));
  writePng("b.png", picture(2));
  writeJpeg("album/p.jpg", picture(3));
  writeFile("broken.jpg", "this is not a JPEG");
  const NSDataPtr undecodable = fixtures::withoutQuantisationTables(fixtures::jpegRgb(
      fixtures::twoToneRgb(16, 12, {200, 0, 0}, {0, 0, 200}), 16, 12));
  writeFile("undecodable.jpg", std::string(undecodable->bytes(), undecodable->bytes() + undecodable->length()));
  // The video is a real asset with no image data, which gives its own failure reason.
  writeVideo("clip.mp4", 1'600'000'000);

  const std::string noIdentifier = "no photo identifier";
  const std::string noAsset = "no photo has the identifier";
  struct Case {
    std::string options;
    std::string photo;   // the photo expected, or empty for an empty text
    std::string reason;  // the failure line expected, when empty
  };
  // The third case shows that the "id" field of the options is ignored: only the query of
  // assetPath counts. Within that query, the first "id" item wins over later ones and over other
  // names. An empty id fails with the message, a space and the empty identifier.
  const std::vector<Case> cases = {
      {"{assetPath: 'ph://asset?id=a.jpg'}", "a.jpg", ""},
      {"{assetPath: 'ph://asset?id=a.jpg&id=b.png'}", "a.jpg", ""},  // the first "id" counts
      {"{assetPath: 'ph://x/y?other=1&id=b.png&id=a.jpg#frag', id: 'a.jpg'}", "b.png", ""},
      {"{assetPath: 'ph://asset?id=album%2Fp.jpg'}", "album/p.jpg", ""},  // percent-decoded
      {"{assetPath: 'ph://asset?ID=a.jpg&Id=a.jpg'}", "", noIdentifier},  // case counts
      {"{assetPath: 'ph://asset?id&id=a.jpg'}", "", noIdentifier},         // first "id" has no value
      {"{assetPath: 'ph://asset/a.jpg'}", "", noIdentifier},               // no query
      {"{assetPath: 'not a URL at all'}", "", noIdentifier},
      {"{assetPath: 42}", "", noIdentifier},
      {"{id: 'a.jpg'}", "", noIdentifier},
      {"null", "", noIdentifier},
      {"{assetPath: 'ph://asset?id='}", "", noAsset + " "},
      {"{assetPath: 'ph://asset?id=missing.jpg'}", "", noAsset + " missing.jpg"},
      {"{assetPath: 'ph://asset?id=../library/a.jpg'}", "", noAsset + " ../library/a.jpg"},
      {"{assetPath: 'ph://asset?id=clip.mp4'}", "", "no image data for the photo clip.mp4"},
      {"{assetPath: 'ph://asset?id=broken.jpg'}", "", "the image data of the photo broken.jpg do not decode"},
      {"{assetPath: 'ph://asset?id=undecodable.jpg'}", "", "the image data of the photo undecodable.jpg do not decode"},
  };
  std::vector<std::string> options;
  for (const auto& c : cases) options.push_back(c.options);
  ScriptRun run = convert(options);
  ASSERT_FALSE(run.error) << *run.error;
  ASSERT_EQ(run.console.size(), cases.size());

  std::vector<std::string> expectedReasons;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].options);
    // Failures resolve rather than reject, with an empty base64 text.
    EXPECT_EQ(base64Of(run.console[i]), cases[i].photo.empty() ? "" : expectedText(cases[i].photo));
    if (!cases[i].reason.empty()) expectedReasons.push_back(cases[i].reason);
  }
  // One line per failure, in call order, naming its case.
  auto lines = nativeLogLines();
  ASSERT_EQ(lines.size(), expectedReasons.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the start of each line is checked, so detail after the reason is allowed.
    EXPECT_TRUE(lines[i].starts_with("convertToBase64: " + expectedReasons[i])) << lines[i];
  }
}

TEST(ImageToBase64EncodingTest, NoImageGivesNoText) {
  // A null image gives no value at all, not an empty string.
  EXPECT_EQ(ImageToBase64().encodeToBase64String(nullptr), std::nullopt);
}

TEST(QueryItemLookupTest, BothModulesGiveTheValueOfTheFirstItemOfThatExactName) {
  using Items = std::optional<std::vector<NSURLQueryItem>>;
  auto list = [](std::vector<NSURLQueryItem> items) { return Items(std::move(items)); };
  struct Case {
    std::string key;
    Items items;
    std::optional<std::string> expected;
  };
  // Names are compared exactly, so case, spaces, longer names and accents all count. The first
  // matching item decides even when its value is absent, and an empty key matches an item with an
  // empty name.
  const std::vector<Case> cases = {
      {"id", std::nullopt, std::nullopt},
      {"id", list({}), std::nullopt},
      {"id", list({{"id", "a"}, {"id", "b"}}), "a"},
      {"id", list({{"id", std::nullopt}, {"id", "b"}}), std::nullopt},  // the first match decides
      {"id", list({{"id", ""}}), ""},
      {"id", list({{"ID", "a"}, {"Id", "b"}, {"idx", "c"}, {" id", "d"}}), std::nullopt},
      {"", list({{"x", "1"}, {"", "2"}}), "2"},
      {"caf\xC3\xA9", list({{"cafe", "1"}, {"caf\xC3\xA9", "2"}}), "2"},  // accents count
  };
  // Both modules are held to the same table, so their lookups must agree on every case.
  RCTOpenCvModule openCv;
  ImageToBase64 base64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(base64.valueForKey(c.key, c.items), c.expected);
    EXPECT_EQ(openCv.valueForKey(c.key, c.items), c.expected);
  }
}

}  // namespace

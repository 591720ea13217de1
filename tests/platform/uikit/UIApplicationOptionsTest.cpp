// The platform's command-line options and the system version they set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/uikit/UIApplicationOptions.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/uikit/UIDevice.h"

namespace {

// The program name goes in front so the parser sees a real argv; it is inserted before any c_str()
// is taken, because inserting afterwards could move the strings and leave argv pointing at freed
// text, and `arguments` outlives the call that reads argv.
std::variant<UIApplicationOptions, UIApplicationOptionsError> parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "app");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return UIApplicationParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(OperatingSystemVersionTest, ParsesDottedDecimalVersions) {
  struct Case {
    const char* text;
    std::optional<OperatingSystemVersion> expected;
  };
  // One to three dot-separated decimal parts are accepted, with missing parts filled by zero
  // ("12.4" gives 12.4.0). An empty part, a fourth part, a sign, a letter, trailing space or the
  // eleven-digit number each give no version.
  const Case cases[] = {
      {"13", OperatingSystemVersion{13, 0, 0}},
      {"12.4", OperatingSystemVersion{12, 4, 0}},
      {"16.4.1", OperatingSystemVersion{16, 4, 1}},
      {"", std::nullopt},
      {"13.", std::nullopt},
      {".1", std::nullopt},
      {"13.0.0.1", std::nullopt},
      {"-13", std::nullopt},
      {"13.x", std::nullopt},
      {"13 ", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OperatingSystemVersion::parse(c.text), c.expected) << c.text;
}

TEST(OperatingSystemVersionTest, AvailabilityComparesWithTheRunningSystem) {
  struct Case {
    OperatingSystemVersion running;
    bool has13;
  };
  // Availability must compare part by part as numbers: 12.9.9 is below 13.0.0 although its minor
  // parts are larger, and 100.0.0 is above it although "100" sorts before "13" as text.
  for (const Case& c : {Case{{12, 9, 9}, false}, Case{{13, 0, 0}, true}, Case{{13, 0, 1}, true},
                        Case{{9, 0, 0}, false}, Case{{100, 0, 0}, true}}) {
    ScopedSystemVersion running(c.running);
    EXPECT_EQ(isSystemVersionAvailable({13, 0, 0}), c.has13) << c.running.text();
  }
  // After the loop, each ScopedSystemVersion has gone out of scope. This check holds only if the
  // version in force before the loop is back and is 13 or later.
  EXPECT_TRUE(isSystemVersionAvailable({13, 0, 0}));
}

TEST(UIApplicationOptionsTest, DefaultsAreTheAppsOwnResources) {
  auto parsed = parse({});
  ASSERT_TRUE(std::holds_alternative<UIApplicationOptions>(parsed));
  const auto& options = std::get<UIApplicationOptions>(parsed);
  // With no options, the bundle is the default resource folder, named "resources", and the photo
  // library is its SampleLibrary subfolder.
  EXPECT_EQ(options.mainBundle, UIApplicationDefaultResourceFolder());
  EXPECT_EQ(options.photoLibrary, UIApplicationDefaultResourceFolder() / "SampleLibrary");
  EXPECT_EQ(options.systemVersion, kDefaultSystemVersion);
  EXPECT_FALSE(options.help);
  EXPECT_EQ(UIApplicationDefaultResourceFolder().filename(), "resources");
}

TEST(UIApplicationOptionsTest, ReadsEveryOption) {
  // The temporary directory is used because the folder options are refused unless their value
  // names an existing directory.
  const std::string folder = std::filesystem::temp_directory_path().string();
  auto parsed = parse({"--photo-library", folder, "--system-version", "12.4", "--main-bundle", folder, "--help"});
  ASSERT_TRUE(std::holds_alternative<UIApplicationOptions>(parsed));
  const auto& options = std::get<UIApplicationOptions>(parsed);
  EXPECT_EQ(options.photoLibrary, folder);
  EXPECT_EQ(options.mainBundle, folder);
  EXPECT_EQ(options.systemVersion, (OperatingSystemVersion{12, 4, 0}));
  EXPECT_TRUE(options.help);
}

TEST(UIApplicationOptionsTest, RefusesBadOptionsWithTheirName) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each message quotes the offending option or value. An option at the end with no value, an
  // empty path and a path naming a plain file are each refused.
  const Case cases[] = {
      {{"--photos"}, "unknown option \"--photos\""},
      {{"library"}, "unknown option \"library\""},
      {{"--photo-library"}, "--photo-library needs a value"},
      {{"--system-version", "13", "--main-bundle"}, "--main-bundle needs a value"},
      {{"--main-bundle", "/no/such/folder"}, "--main-bundle: \"/no/such/folder\" is not a folder"},
      {{"--photo-library", "/etc/hostname"}, "--photo-library: \"/etc/hostname\" is not a folder"},
      {{"--photo-library", ""}, "--photo-library: \"\" is not a folder"},
      {{"--system-version", "latest"}, "--system-version: \"latest\" is not a version like 16.4"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<UIApplicationOptionsError>(parsed)) << c.message;
    EXPECT_EQ(std::get<UIApplicationOptionsError>(parsed).message, c.message);
  }
}

}  // namespace

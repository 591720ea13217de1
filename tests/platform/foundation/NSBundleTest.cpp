/*
 * Checks resource lookup in the main bundle. By default resources sit in a "resources" folder
 * beside the running executable. In the fixture the bundle points at a scratch folder, where
 * URLForResource finds name.extension files and returns nothing for any name or extension that is
 * absent, does not match, or would leave the folder.
 */
#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>

#include "platform/foundation/PlatformSettings.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A resource folder holding main.jsbundle and README, beside a file that lies
// outside it; the main bundle points at the folder while the fixture lives.
class NSBundleTest : public ::testing::Test {
 protected:
  static fs::path makeResources(const ScratchFolder& scratch) {
    fs::create_directories(scratch.path() / "resources");
    scratch.write("resources/main.jsbundle", "run();");
    scratch.write("resources/README", "text");
    scratch.write("outside.jsbundle", "never();");
    return scratch.path() / "resources";
  }

  // Members are built in declaration order, so scratch_ exists before makeResources writes into
  // it, and bundle_ is destroyed first, putting back the earlier resource path before the scratch
  // folder goes.
  ScratchFolder scratch_{"qv-bundle"};
  const fs::path root_ = scratch_.path();
  ScopedMainBundleResourcePath bundle_{makeResources(scratch_)};
};

}  // namespace

TEST(NSBundleDefaultTest, ResourcesBesideTheExecutable) {
  // /proc/self/exe is the Linux link to the running executable.
  EXPECT_EQ(NSBundle::mainBundle().resourcePath(),
            fs::read_symlink("/proc/self/exe").parent_path() / "resources");
}

TEST_F(NSBundleTest, FindsResourcesByNameAndExtension) {
  const auto url = NSBundle::mainBundle().URLForResource("main", "jsbundle");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->path(), (root_ / "resources" / "main.jsbundle").string());
  // An empty extension looks up the bare name, which is how README is found.
  EXPECT_TRUE(NSBundle::mainBundle().URLForResource("README", "").has_value());
  EXPECT_FALSE(NSBundle::mainBundle().URLForResource("missing", "jsbundle").has_value());
  EXPECT_FALSE(NSBundle::mainBundle().URLForResource("main", "js").has_value());
}

TEST_F(NSBundleTest, NamesNeverReachOutsideTheFolder) {
  const NSBundle bundle = NSBundle::mainBundle();
  // The cases cover a parent step, a separator in the name, an absolute path, ".." in the
  // extension, an empty name, and an embedded NUL (a 6-byte "main\0x"). Each is refused, including
  // ../outside, whose target file does exist.
  struct Case {
    std::string name, extension;
  } cases[] = {
      {"../outside", "jsbundle"},
      {"..", ""},
      {"resources/main", "jsbundle"},
      {(root_ / "outside").string(), "jsbundle"},
      {"main", "jsbundle/.."},
      {"", "jsbundle"},
      {std::string("main\0x", 6), "jsbundle"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(bundle.URLForResource(c.name, c.extension).has_value())
        << c.name << " . " << c.extension;
  }
}

/*
 * Checks NSURL. A URL made from a file path reports itself as a file URL and gives the same path
 * back, with a space percent-encoded in its absolute string; other URLs report no path.
 */
#include "platform/foundation/NSURL.h"

#include <gtest/gtest.h>

TEST(NSURLTest, FileURLRoundTripsItsPath) {
  for (const std::string path : {"/tmp/main.jsbundle", "/tmp/a b/ü%.jsbundle", "/"}) {
    const NSURL url = NSURL::fileURLWithPath(path);
    EXPECT_TRUE(url.isFileURL()) << path;
    EXPECT_EQ(url.path().value_or("<none>"), path);
  }
  EXPECT_EQ(NSURL::fileURLWithPath("/tmp/a b").absoluteString(), "file:///tmp/a%20b");
}

TEST(NSURLTest, OtherURLsHaveNoPath) {
  const NSURL url = NSURL::URLWithString("http://localhost:8081/index.bundle");
  EXPECT_FALSE(url.isFileURL());
  EXPECT_FALSE(url.path().has_value());
}

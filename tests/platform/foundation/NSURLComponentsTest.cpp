/*
 * Checks NSURLComponents. componentsWithString refuses text that is no URL reference. queryItems
 * splits the query at '&' and each item at its first '=', percent-decoding names and values while
 * keeping '+' and letter case as written; an empty query gives an empty list, and no query gives
 * nullopt.
 */
#include "platform/foundation/NSURLComponents.h"

#include <gtest/gtest.h>

namespace {

using Items = std::vector<NSURLQueryItem>;

NSURLQueryItem item(std::string name, std::optional<std::string> value) {
  return {std::move(name), std::move(value)};
}

}  // namespace

TEST(NSURLComponentsTest, SplitsAndDecodesQueryItems) {
  const std::nullopt_t noValue = std::nullopt;
  // An item with no '=' has no value, while "id=" has an empty one; the empty piece in "&&"
  // becomes an empty-named item with no value, and anything after '#' is never part of the query.
  struct Case {
    const char* text;
    std::optional<Items> items;
  } cases[] = {
      {"ph://asset?id=A&id=B", Items{item("id", "A"), item("id", "B")}},
      {"ph://asset?ID=A&id=B", Items{item("ID", "A"), item("id", "B")}},
      {"ph://asset?id=2024%2FIMG_0001.JPG", Items{item("id", "2024/IMG_0001.JPG")}},
      {"ph://asset?id&id=B", Items{item("id", noValue), item("id", "B")}},
      {"ph://asset?id=", Items{item("id", "")}},
      {"ph://asset?id=a+b", Items{item("id", "a+b")}},
      {"ph://asset?a=1&&b=2", Items{item("a", "1"), item("", noValue), item("b", "2")}},
      {"ph://asset?k=a=b", Items{item("k", "a=b")}},
      {"ph://asset?id=%E2%82%AC#id=X", Items{item("id", "\xE2\x82\xAC")}},
      // Decoded bytes that are no UTF-8 text stay as written.
      {"ph://asset?id=%FF", Items{item("id", "%FF")}},
      {"/relative/path?id=1", Items{item("id", "1")}},
      {"ph://asset?", Items{}},
      {"ph://asset", std::nullopt},
      {"ph://asset#id=1", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto components = NSURLComponents::componentsWithString(c.text);
    ASSERT_TRUE(components.has_value()) << c.text;
    EXPECT_EQ(components->queryItems(), c.items) << c.text;
  }
}

TEST(NSURLComponentsTest, RefusesTextThatIsNoURLReference) {
  for (const std::string& text : std::vector<std::string>{
           "not a url", "ph://asset?id=a b", "ph://asset?id=%zz", "ph://as\"set", "http://[::1",
        std::string("ph://asset?id=1\0x", 16)}) {
    EXPECT_FALSE(NSURLComponents::componentsWithString(text).has_value()) << text;
  }
}

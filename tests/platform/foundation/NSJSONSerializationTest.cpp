/*
 * Checks JSON writing. dataWithJSONObject turns an array or object Value into UTF-8 bytes,
 * pretty-printed on request, keeps members in the order they were set, and leaves out keys set
 * from an empty optional. It refuses a top-level value that is neither array nor object, and
 * anywhere in the tree a text or key that is not valid UTF-8 or a number that is not finite; it
 * then returns null and fills the error slot if one is given. NSString::initWithData is checked
 * alongside, as the reader of well-formed UTF-8 only.
 */
#include "platform/foundation/NSJSONSerialization.h"

#include <cmath>
#include <gtest/gtest.h>

#include "platform/foundation/NSString.h"

namespace {

std::string textOf(const NSDataPtr& data) {
  // A failed decode becomes a visible marker text rather than an empty optional.
  return NSString::initWithData(data, NSUTF8StringEncoding).value_or("<not UTF-8>");
}

}  // namespace

TEST(NSJSONSerializationTest, EmptyArrayIsNotEmptyText) {
  std::optional<NSError> error;
  const NSDataPtr data =
      NSJSONSerialization::dataWithJSONObject(Value::array(), NSJSONWritingPrettyPrinted, &error);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(error.has_value());
  // Even an empty array must give non-empty bytes that parse back to an empty array.
  EXPECT_GT(data->length(), 0u);
  EXPECT_EQ(Value::parse(textOf(data)), Value::array());
}

TEST(NSJSONSerializationTest, WritesEntriesPrettyWithAbsentKeysLeftOut) {
  Value listing = Value::array();
  for (const auto& [path, date] : {std::pair<std::string, std::optional<std::string>>{
                                       "2024/IMG_0001.JPG", "2024-03-15 12:34:56"},
                                   {"2024/IMG_0002.HEIC", std::nullopt}}) {
    Value entry = Value::object();
    // setValueForKey with an empty optional adds no member, which is why the second entry has no
    // "date" key, as checked on parsed[1].
    setValueForKey(entry, "path", std::optional(path));
    setValueForKey(entry, "date", date);
    // The size is the path length times 1000; for example "2024/IMG_0001.JPG" has 17 characters
    // and gives 17000.
    setValueForKey(entry, "fileSize", std::optional<int64_t>(path.size() * 1000));
    listing.push_back(entry);
  }
  const NSDataPtr data = NSJSONSerialization::dataWithJSONObject(listing, NSJSONWritingPrettyPrinted);
  ASSERT_NE(data, nullptr);
  const std::string text = textOf(data);
  EXPECT_NE(text.find('\n'), std::string::npos) << text;
  const Value parsed = Value::parse(text);
  // Parsing the written text gives back the same listing, so pretty printing changes only layout.
  EXPECT_EQ(parsed, listing);
  EXPECT_FALSE(parsed[1].contains("date"));
  // Members keep the order they were set in.
  EXPECT_LT(text.find("\"path\""), text.find("\"date\""));
  EXPECT_LT(text.find("\"date\""), text.find("\"fileSize\""));
}

TEST(NSJSONSerializationTest, RefusesWhatJSONCannotHold) {
  const std::string notUTF8 = "IMG_\xFF.JPG";
  struct Case {
    const char* what;
    Value value;
  } cases[] = {
      {"a text at the top", "text"},
      {"a number at the top", 7},
      {"null at the top", nullptr},
      {"a value not valid UTF-8", Value::array({notUTF8})},
      {"a key not valid UTF-8", Value::object({{notUTF8, 1}})},
      {"a number not finite", Value::array({std::nan("")})},
      {"an infinity deep inside", Value::array({Value::object({{"x", INFINITY}})})},
  };
  for (const Case& c : cases) {
    std::optional<NSError> error;
    EXPECT_EQ(NSJSONSerialization::dataWithJSONObject(c.value, NSJSONWritingPrettyPrinted, &error),
              nullptr)
        << c.what;
    // ASSERT stops at the first case that leaves the error empty, because the next lines
    // dereference it.
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->code, NSJSONWritingInvalidValueError);
    EXPECT_FALSE(error->localizedDescription.empty());
  }
  // Without an error slot the refusal is still a null result, not a throw.
  EXPECT_EQ(NSJSONSerialization::dataWithJSONObject("text", 0), nullptr);
}

TEST(NSStringTest, ReadsOnlyWellFormedUTF8) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ascii", "path", true},
      {"two, three and four byte forms", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\xB7", true},
      {"stray continuation byte", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three byte form", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated sequence", "\xE2\x82", false},
  };
  for (const Case& c : cases) {
    const auto text = NSString::initWithData(NSData::dataWithBytes(c.bytes.data(), c.bytes.size()),
                                             NSUTF8StringEncoding);
    // Valid input comes back byte for byte as the string; invalid input gives nullopt, not a
    // repaired text.
    EXPECT_EQ(text, c.valid ? std::optional(c.bytes) : std::nullopt) << c.what;
  }
  // A null data pointer gives nullopt, and so does an encoding value other than
  // NSUTF8StringEncoding on the next line.
  EXPECT_EQ(NSString::initWithData(nullptr, NSUTF8StringEncoding), std::nullopt);
  EXPECT_EQ(NSString::initWithData(NSData::dataWithBytes("a", 1), 1), std::nullopt);
}

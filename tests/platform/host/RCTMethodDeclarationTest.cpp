/*
 * Tests the parser for method declaration texts and the rule that gives a module its script name.
 * The parser turns a declaration into a method name joined from its keywords and colons, a first
 * keyword, and a kind and name per argument. Promise methods end in a resolve and reject pair that
 * the script does not pass. A text the parser cannot read yields no declaration and a non-empty
 * error.
 */
#include <gtest/gtest.h>

#include "platform/host/RCTBridgeModule.h"
#include "platform/host/RCTMethodDeclaration.h"

namespace {

using Kind = RCTArgumentKind;

TEST(RCTMethodDeclarationTest, ReadsMethodNameKeywordsKindsAndNames) {
  struct Case {
    const char* text;
    const char* methodName;
    const char* firstKeyword;
    std::vector<Kind> kinds;
    std::vector<std::string> names;
    bool promise;
  };
  // The third case shows that spaces around colons and parentheses, a missing space before the
  // star, and line breaks are all accepted.
  const Case cases[] = {
      {"calculateSimilarity3:(NSUInteger)count nextIndex:(NSUInteger)nextIndex "
       "resultCallback:(RCTResponseSenderBlock)resultCallback",
       "calculateSimilarity3:nextIndex:resultCallback:", "calculateSimilarity3",
       {Kind::UnsignedInteger, Kind::UnsignedInteger, Kind::ResultCallback},
       {"count", "nextIndex", "resultCallback"}, false},
      {"imagePath1:(NSString *)imagePath1 imagePath2:(NSString*)imagePath2 "
       "resolver:(RCTPromiseResolveBlock)resolve rejecter:(RCTPromiseRejectBlock)reject",
       "imagePath1:imagePath2:resolver:rejecter:", "imagePath1",
       {Kind::Text, Kind::Text, Kind::PromiseResolve, Kind::PromiseReject},
       {"imagePath1", "imagePath2", "resolve", "reject"}, true},
      {"  convertToBase64 : ( NSDictionary * ) options\n resolve:(RCTPromiseResolveBlock)resolve "
       "reject:(RCTPromiseRejectBlock)reject ",
       "convertToBase64:resolve:reject:", "convertToBase64",
       {Kind::Dictionary, Kind::PromiseResolve, Kind::PromiseReject}, {"options", "resolve", "reject"}, true},
      {"compareImages:(NSString *)imagePath1 imagePath2:(NSString *)imagePath2", "compareImages:imagePath2:",
       "compareImages", {Kind::Text, Kind::Text}, {"imagePath1", "imagePath2"}, false},
      {"refresh", "refresh", "refresh", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = RCTParseMethodDeclaration(c.text);
    ASSERT_TRUE(result.declaration) << result.error;
    EXPECT_EQ(result.declaration->methodName, c.methodName);
    EXPECT_EQ(result.declaration->firstKeyword, c.firstKeyword);
    std::vector<Kind> kinds;
    std::vector<std::string> names;
    for (const auto& argument : result.declaration->arguments) {
      kinds.push_back(argument.kind);
      names.push_back(argument.name);
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(result.declaration->isPromiseMethod(), c.promise);
    // The script argument count leaves out the two completions; for example, the imagePath case
    // has 4 kinds, minus 2, giving 2.
    EXPECT_EQ(result.declaration->scriptArgumentCount(), c.kinds.size() - (c.promise ? 2 : 0));
  }
}

TEST(RCTMethodDeclarationTest, RefusesWhatItCannotRead) {
  // The refused texts include a type not in the table, completions that are not last, reject
  // before resolve, and words with no colon.
  const char* cases[] = {
      "",
      "count:(NSInteger)count",                                      // unknown type
      "count:(NSUInteger)",                                          // no parameter name
      "count:NSUInteger count",                                      // no parentheses
      "count:(NSUInteger count",                                     // unclosed
      "count:(NSUInteger)count next(NSUInteger)next",                // keyword without colon
      "resolver:(RCTPromiseResolveBlock)resolve count:(NSUInteger)count",  // completion not last
      "count:(NSUInteger)count rejecter:(RCTPromiseRejectBlock)reject resolver:(RCTPromiseResolveBlock)resolve",
      "two words",
  };
  for (const char* text : cases) {
    auto result = RCTParseMethodDeclaration(text);
    EXPECT_FALSE(result.declaration) << text;
    EXPECT_FALSE(result.error.empty()) << text;
  }
}

TEST(RCTMethodDeclarationTest, FirstKeywordIsTheTrimmedTextBeforeTheFirstColon) {
  // Only the trimmed text before the first colon counts, whatever follows it; with no colon at
  // all, the whole trimmed text is the keyword.
  EXPECT_EQ(RCTFirstKeyword("resolverfetchAllVideos:(RCTPromiseResolveBlock)resolve rejecter:(x)y"),
            "resolverfetchAllVideos");
  EXPECT_EQ(RCTFirstKeyword("  spaced  :(NSUInteger)n"), "spaced");
  EXPECT_EQ(RCTFirstKeyword("noArguments"), "noArguments");
}

TEST(RCTModuleNamingTest, OverrideElseClassNameLessTheReservedPrefix) {
  struct Case {
    const char* className;
    const char* override;
    const char* expected;
  };
  // A non-empty override wins; otherwise only a leading, exact-case RCT is removed.
  const Case cases[] = {
      {"RCTOpenCvModule", "", "OpenCvModule"},
      {"ImageToBase64", "", "ImageToBase64"},
      {"RCTOpenCvModule", "Vision", "Vision"},
      {"RCtLower", "", "RCtLower"},  // the prefix is case-sensitive
      {"MyRCTModule", "", "MyRCTModule"},  // only a leading prefix is removed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RCTModuleScriptName(c.className, c.override), c.expected) << c.className;
  }
}

}  // namespace

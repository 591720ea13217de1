// How the script meets the two modules: their names and methods, how bad
// calls fail, and how calls of one module queue while the other's run.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ModuleTestSupport.h"

namespace {

using ModuleFrameTest = ModuleTest;

TEST_F(ModuleFrameTest, TheScriptFindsTheModulesAndTheirMethodsByScriptNameOnly) {
  ScriptRun run = runScript(R"(
    const has = (module, name) => typeof NativeModules[module]?.[name] === 'function';
    console.log(JSON.stringify(Object.keys(NativeModules.ImageToBase64)));
    console.log(JSON.stringify(['fetchAllImages', 'fetchAllImagesWithSize', 'fetchAllVideos',
        'fetchAllVideosWithSize', 'fetchLatestImagesByCount', 'calculateSimilarity2', 'compareImages']
        .filter((name) => !has('OpenCvModule', name))));
    console.log(JSON.stringify(['imagePath1', 'resolver', 'resolverfetchAllImagesWithSize',
        'resolverfetchAllVideos', 'resolverfetchAllVideosWithSize', 'resolverfetchLatestImagesByCount',
        'count', 'getAssetId', 'valueForKey'].filter((name) => name in NativeModules.OpenCvModule)));
    console.log(NativeModules.RCTOpenCvModule === undefined);
  )");
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, (std::vector<std::string>{R"(["convertToBase64"])", "[]", "[]", "true"}));
}

TEST_F(ModuleFrameTest, BadCallsFailAtTheCallWithAScriptErrorAndQueueNothing) {
  const std::vector<std::string> calls = {
      "M.fetchLatestImagesByCount('3')",
      "M.fetchLatestImagesByCount(-1)",
      "M.fetchLatestImagesByCount(1.5)",
      "M.fetchLatestImagesByCount(Infinity)",
      "M.fetchLatestImagesByCount()",
      "M.calculateSimilarity2('a.jpg')",
      "M.calculateSimilarity2(1, 'a.jpg')",
      "NativeModules.ImageToBase64.convertToBase64('ph://a?id=a.jpg')",
      "M.noSuchMethod()",
      "NativeModules.NoSuchModule.convertToBase64({})",
  };
  std::string source = "const M = NativeModules.OpenCvModule;\n";
  for (const auto& call : calls) {
    source += "try { " + call + "; console.log('accepted'); } catch (e) { console.log(e instanceof TypeError); }\n";
  }
  ScriptRun run = runScript(source);
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, std::vector<std::string>(calls.size(), "true"));
  EXPECT_TRUE(nativeLogLines().empty());  // no listing or comparison ran
}

TEST_F(ModuleFrameTest, CallsOfOneModuleRunOneAfterTheOtherInCallOrder) {
  writeJpeg("a.jpg", picture(1));
  ScriptRun run = runScript(R"(
    const M = NativeModules.OpenCvModule;
    M.fetchAllImages().then(() => console.log('first'));
    M.fetchLatestImagesByCount(0).then(() => console.log('second'));
  )");
  ASSERT_FALSE(run.error) << *run.error;
  EXPECT_EQ(run.console, (std::vector<std::string>{"first", "second"}));
  // Each body logs its two lines whole before the next body starts.
  auto lines = nativeLogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("Successfully serialized"));
  EXPECT_TRUE(lines[1].find("\"date\"") != std::string::npos);
  EXPECT_TRUE(lines[2].starts_with("Successfully serialized"));
  EXPECT_TRUE(lines[3].find("\"date\"") == std::string::npos);
}

// The scan holds OpenCvModule's queue until its photo results are in; with
// those held back, a conversion called after it still makes its request.
TEST_F(ModuleFrameTest, ACallIntoImageToBase64IsNotHeldBackByABusyOpenCvModule) {
  ScriptRun probe = runScript("console.log(typeof NativeModules.OpenCvModule.calculateSimilarity3);");
  if (probe.console != std::vector<std::string>{"function"}) GTEST_SKIP() << "the scan is not built in";

  writeJpeg("a.jpg", picture(1));
  ManualDispatchQueue& held = holdPhotoDelivery();
  startScript(R"(
    NativeModules.OpenCvModule.calculateSimilarity3(1, 0, () => console.log('scan answered'));
    NativeModules.ImageToBase64.convertToBase64({assetPath: 'ph://a?id=a.jpg'})
        .then((r) => console.log('converted', r.base64.length > 0));
  )");
  // Two requests held at once: the conversion's body ran while the scan's
  // body, queued first, could not yet have returned.
  held.waitUntilQueued(2);
  held.runUntilIdle();
  ScriptRun run = finish();
  ASSERT_FALSE(run.error) << *run.error;
  std::sort(run.console.begin(), run.console.end());
  EXPECT_EQ(run.console, (std::vector<std::string>{"converted true", "scan answered"}));
}

}  // namespace

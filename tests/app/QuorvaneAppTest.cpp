// The app end to end: the built executable runs as a subprocess, on a
// generated photo library, with the shipped bundle or test bundles of its own.
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/ChildProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tools/samplelib/SampleLibrary.h"

namespace {

// All three paths come from macros the build defines.
const std::filesystem::path kQuorvane = QV_QUORVANE_EXECUTABLE;
const std::filesystem::path kTestBundles = QV_APP_TEST_BUNDLES;
const std::filesystem::path kShippedBundle = QV_APP_SHIPPED_BUNDLE;

class QuorvaneAppTest : public testing::Test {
 protected:
  // The sample library is built once for the whole suite from fixed options and seed 11; summary_
  // keeps the counts that the script expectations are computed from.
  static void SetUpTestSuite() {
    library_ = std::make_unique<ScratchFolder>();
    SampleLibraryOptions options;
    options.photos = 8;
    options.videos = 2;
    options.seed = 11;
    summary_ = makeSampleLibrary(library_->path(), options);
  }
  // Resetting removes the library folder with everything in it.
  static void TearDownTestSuite() { library_.reset(); }

  // A main bundle folder whose main.jsbundle is `prefix` followed by the
  // test bundle `name`.
  std::string mainBundleWith(const std::string& name, const std::string& prefix = "") {
    // The prefix is script text placed before the test bundle, so it can define constants or
    // change NativeModules before the bundle's own code runs.
    bundle_.write("main.jsbundle", prefix + readTextFile(kTestBundles / name));
    return bundle_.path().string();
  }

  std::vector<std::string> options(const std::string& mainBundle) {
    return {"--photo-library", library_->path().string(), "--main-bundle", mainBundle};
  }

  static std::unique_ptr<ScratchFolder> library_;
  static SampleLibrarySummary summary_;
  // A per-test main bundle folder, emptied with the fixture after each test.
  ScratchFolder bundle_;
};

std::unique_ptr<ScratchFolder> QuorvaneAppTest::library_;
SampleLibrarySummary QuorvaneAppTest::summary_;

TEST_F(QuorvaneAppTest, TheScriptReachesEveryExportedMethod) {
  // The photo count the script must report sums every kind of photo in the summary; it reaches the
  // bundle as a line "const EXPECTED = { photos: N, videos: M };" placed before every_method.js.
  const int photos = summary_.photos + summary_.exactDuplicates + summary_.nearDuplicates + summary_.otherPhotos;
  const std::string expected = "const EXPECTED = { photos: " + std::to_string(photos) +
                               ", videos: " + std::to_string(summary_.videos) + " };\n";
  const auto result = ChildProcess::run(kQuorvane, options(mainBundleWith("every_method.js", expected)));

  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  // The script prints the methods it checked in this exact order on one line.
  EXPECT_NE(result.stdoutText.find("checked: fetchAllImages, fetchAllImagesWithSize, fetchAllVideos, "
                                   "fetchAllVideosWithSize, fetchLatestImagesByCount, calculateSimilarity3, "
                                   "calculateSimilarity2, compareImages, convertToBase64\n"),
            std::string::npos)
      << result.stdoutText;
}

// No options at all: the bundle and the sample library that ship beside the
// executable.
TEST_F(QuorvaneAppTest, RunsTheShippedBundleOnTheShippedLibrary) {
  // No options, so the executable picks its shipped defaults for bundle and library.
  const auto result = ChildProcess::run(kQuorvane, {});

  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  for (const char* line : {"Photos: ", "Videos: ", "Duplicate pairs: ", "Similar pairs: ", "Score of ", "Done: "}) {
    EXPECT_NE(result.stdoutText.find(line), std::string::npos) << line << "\n" << result.stdoutText;
  }
  // Console lines for a person are plain; the system log keeps its prefixes.
  EXPECT_EQ(result.stdoutText.find("[script"), std::string::npos);
}

TEST_F(QuorvaneAppTest, TheShippedBundleCopesWithAnEmptyLibraryAndMissingMethods) {
  struct Case {
    const char* name;
    std::string prefix;
    std::vector<std::string> stdoutHolds;
  };
  // The first case runs the shipped bundle unchanged; the second deletes OpenCvModule before the
  // bundle runs, which must still end in the same "Done" line.
  const Case cases[] = {
      {"empty library", "", {"Photos: 0 (0 B)\n", "Videos: 0 (0 B)\n", "Done: nothing to scan.\n"}},
      {"no module",
       "delete NativeModules.OpenCvModule;\n",
       {"(skipped: this build has no OpenCvModule.fetchAllImagesWithSize)\n", "Done: nothing to scan.\n"}},
  };
  for (const Case& c : cases) {
    // A fresh empty folder for each case, so neither case sees files from the other.
    ScratchFolder emptyLibrary;
    bundle_.write("main.jsbundle", c.prefix + readTextFile(kShippedBundle));
    const auto result = ChildProcess::run(
        kQuorvane, {"--photo-library", emptyLibrary.path().string(), "--main-bundle", bundle_.path().string()});

    SCOPED_TRACE(c.name);
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    for (const std::string& line : c.stdoutHolds) {
      EXPECT_NE(result.stdoutText.find(line), std::string::npos) << line << result.stdoutText;
    }
  }
}

TEST_F(QuorvaneAppTest, EndsByItselfOnceTheScriptIsIdle) {
  std::vector<std::string> arguments = options(mainBundleWith("idle_after_timers.js"));
  // The version option follows the library and bundle options.
  arguments.insert(arguments.end(), {"--system-version", "12.4"});
  const auto result = ChildProcess::run(kQuorvane, arguments);

  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  // The whole of standard output is compared, so any other printed line fails the test.
  EXPECT_EQ(result.stdoutText, "properties: {}\nlast task ran\n");
}

TEST_F(QuorvaneAppTest, ScriptFailuresEndTheRunWithAMessage) {
  struct Case {
    const char* bundle;  // nullptr: the main bundle holds no main.jsbundle
    std::vector<std::string> stderrHolds;
  };
  // The nullptr case leaves the main bundle folder empty; the other runs a bundle that throws.
  const Case cases[] = {
      {nullptr,
       {"[host] Script error: No script bundle", " holds no main.jsbundle (see --main-bundle)",
        "[application] Ended with an error: No script bundle"}},
      {"throws.js",
       {"[host] Script error: Error: the bundle failed on purpose", "[host] Script stack: ", "explode",
        "[application] Ended with an error: "}},
  };
  for (const Case& c : cases) {
    ScratchFolder mainBundle;
    if (c.bundle) mainBundle.write("main.jsbundle", readTextFile(kTestBundles / c.bundle));
    const auto result = ChildProcess::run(kQuorvane, options(mainBundle.path().string()));

    SCOPED_TRACE(c.bundle ? c.bundle : "no bundle");
    // Both failures end the process normally with status 1.
    EXPECT_EQ(result.exitStatus, 1);
    for (const std::string& text : c.stderrHolds) {
      EXPECT_NE(result.stderrText.find(text), std::string::npos) << text << "\n" << result.stderrText;
    }
  }
}

TEST_F(QuorvaneAppTest, ASignalEndsARunThatNeverIdles) {
  struct Case {
    int signal;
    int exitStatus;
    const char* logLine;
  };
  // 143 is 128 plus SIGTERM's number 15 and 130 is 128 plus SIGINT's number 2; endingSignal 0
  // below means the app exits with these codes rather than being killed by the signal.
  for (const Case& c : {Case{SIGTERM, 143, "[application] Stopped by SIGTERM"},
                        Case{SIGINT, 130, "[application] Stopped by SIGINT"}}) {
    ChildProcess child(kQuorvane, options(mainBundleWith("long_interval.js")));
    // Waiting for this line makes the signal arrive only once the script is running; false means
    // output ended first and the case stops.
    ASSERT_TRUE(child.readStdoutUntil("waiting for a signal\n"));
    child.sendSignal(c.signal);
    const auto result = child.finish();

    EXPECT_EQ(result.endingSignal, 0);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_NE(result.stderrText.find(c.logLine), std::string::npos) << result.stderrText;
  }
}

TEST_F(QuorvaneAppTest, OptionsAreCheckedBeforeLaunch) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* stdoutHolds;
    const char* stderrHolds;
  };
  // --help succeeds with status 0 and usage on stdout; every bad option gets status 2 and a
  // message on stderr.
  const Case cases[] = {
      {{"--help"}, 0, "--photo-library DIR", ""},
      {{"--bogus"}, 2, "", "unknown option \"--bogus\""},
      {{"--main-bundle"}, 2, "", "--main-bundle needs a value"},
      {{"--photo-library", "/no/such/folder"}, 2, "", "--photo-library: \"/no/such/folder\" is not a folder"},
      {{"--system-version", "thirteen"}, 2, "", "--system-version: \"thirteen\" is not a version"},
  };
  for (const Case& c : cases) {
    const auto result = ChildProcess::run(kQuorvane, c.arguments);

    SCOPED_TRACE(c.arguments[0]);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // An empty expected text is found at position 0, so an empty string means that stream is not
    // checked.
    EXPECT_NE(result.stdoutText.find(c.stdoutHolds), std::string::npos) << result.stdoutText;
    EXPECT_NE(result.stderrText.find(c.stderrHolds), std::string::npos) << result.stderrText;
    // Nothing was launched.
    EXPECT_EQ(result.stderrText.find("[host]"), std::string::npos);
  }
}

}  // namespace

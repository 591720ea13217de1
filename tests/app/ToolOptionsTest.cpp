// The tools in tools/ read their arguments before they act: --help prints the
// usage and succeeds, anything they do not understand is refused with the
// usage and status 2, and in both cases nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

namespace {

// All three paths come from macros the build defines.
const std::filesystem::path kSampleLibraryTool = QV_SAMPLE_LIBRARY_TOOL;
const std::filesystem::path kBrokenLibraryTool = QV_BROKEN_LIBRARY_TOOL;
const std::filesystem::path kToolsFolder = QV_TOOLS_FOLDER;

// Each outcome chooses one block of checks in the switch below.
enum class Outcome { Help, Refused, Written };

struct Case {
  std::string tool;  // an executable, or a script of tools/ run by bash
  std::vector<std::string> arguments;
  Outcome outcome;
};

// Runs `command` in `folder`, so that a tool mistaking an argument for its
// output folder writes there, where the test sees it.
ChildProcess::Result runIn(const std::filesystem::path& folder, const std::vector<std::string>& command) {
  // sh receives the folder as $0 and the command as $@; the quotes keep paths with spaces whole,
  // and && skips the exec when cd fails.
  std::vector<std::string> arguments{"-c", "cd \"$0\" && exec \"$@\"", folder.string()};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return ChildProcess::run("/bin/sh", arguments);
}

std::vector<std::string> commandFor(const std::string& tool) {
  // The two built tools run directly; any other name is a script in the tools folder run with
  // bash.
  if (tool == "qv_make_sample_library") return {kSampleLibraryTool.string()};
  if (tool == "qv_make_broken_library") return {kBrokenLibraryTool.string()};
  return {"/bin/bash", (kToolsFolder / tool).string()};
}

TEST(ToolOptionsTest, HelpSucceedsAndUnknownArgumentsAreRefusedWithoutWriting) {
  // --help wins even after other arguments; a missing value, a non-number, a negative count, a
  // second folder or no folder at all is refused; only the Written cases may leave anything
  // behind.
  const std::vector<Case> cases = {
      {"qv_make_sample_library", {"--help"}, Outcome::Help},
      {"qv_make_sample_library", {"-h"}, Outcome::Help},
      {"qv_make_sample_library", {"library", "--photos", "2", "--help"}, Outcome::Help},
      {"qv_make_sample_library", {}, Outcome::Refused},
      {"qv_make_sample_library", {"--bogus"}, Outcome::Refused},
      {"qv_make_sample_library", {"library", "--bogus"}, Outcome::Refused},
      {"qv_make_sample_library", {"library", "--photos"}, Outcome::Refused},
      {"qv_make_sample_library", {"library", "--photos", "many"}, Outcome::Refused},
      {"qv_make_sample_library", {"library", "other"}, Outcome::Refused},
      {"qv_make_sample_library", {"--photos", "1", "--videos", "0", "library"}, Outcome::Written},
      {"qv_make_broken_library", {"--help"}, Outcome::Help},
      {"qv_make_broken_library", {"library", "--count", "2", "--help"}, Outcome::Help},
      {"qv_make_broken_library", {}, Outcome::Refused},
      {"qv_make_broken_library", {"--bogus"}, Outcome::Refused},
      {"qv_make_broken_library", {"library", "--count"}, Outcome::Refused},
      {"qv_make_broken_library", {"library", "--count", "-1"}, Outcome::Refused},
      {"qv_make_broken_library", {"--count", "3", "library"}, Outcome::Written},
      // The scripts check their arguments before they install or build.
      {"run.sh", {"--help"}, Outcome::Help},
      {"run.sh", {"--bogus"}, Outcome::Refused},
      {"run.sh", {"--photo-library"}, Outcome::Refused},
      {"test.sh", {"--help"}, Outcome::Help},
      {"test.sh", {"--bogus"}, Outcome::Refused},
      {"test.sh", {"--tsan", "--sanitize"}, Outcome::Refused},
      {"install-deps.sh", {"--help"}, Outcome::Help},
      {"install-deps.sh", {"--bogus"}, Outcome::Refused},
  };
  for (const Case& test : cases) {
    std::string described = test.tool;
    for (const std::string& argument : test.arguments) described += " " + argument;
    SCOPED_TRACE(described);
    // A fresh folder per case, so is_empty sees only what this run wrote.
    ScratchFolder folder;
    std::vector<std::string> command = commandFor(test.tool);
    command.insert(command.end(), test.arguments.begin(), test.arguments.end());

    const ChildProcess::Result result = runIn(folder.path(), command);

    switch (test.outcome) {
      case Outcome::Help:
        EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
        // rfind with position 0 finds "usage: " only at the very start, so stdout must begin with
        // it.
        EXPECT_EQ(result.stdoutText.rfind("usage: ", 0), 0u) << result.stdoutText;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
        break;
      case Outcome::Refused:
        EXPECT_EQ(result.exitStatus, 2) << result.stderrText;
        EXPECT_NE(result.stderrText.find("usage: "), std::string::npos) << result.stderrText;
        // A refusal prints usage on stderr only, leaving stdout empty.
        EXPECT_EQ(result.stdoutText, "");
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
        break;
      case Outcome::Written:
        EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
        // Only the library folder's existence is checked, not what the tool wrote into it.
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "library"));
        break;
    }
  }
}

}  // namespace

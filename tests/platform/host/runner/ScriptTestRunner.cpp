// qv_script_test: runs a JavaScript test file through a real bridge, with
// every module linked into this program, until the script is idle.
//
//   qv_script_test [--photo-library FOLDER] TEST.js
//
// The file runs after a prelude that offers test(name, body) (body may be
// async), assert(condition, message), assertEqual(actual, expected, message)
// (compared as JSON) and assertThrows(body, pattern, message); the tests run
// one after the other once the file has run. Exit status 0 when every test
// passed; 1 when one failed, none ran, the script threw, or the tests never
// finished (a promise that never settles); 2 for a bad command line.
// --photo-library makes FOLDER the shared photo library's folder.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/PlatformSettings.h"
#include "platform/host/RCTBridge.h"
#include "tests/platform/host/runner/ScriptTestHarness.h"
#include "tests/platform/host/runner/ScriptTestPrelude.h"
#include "tests/platform/host/FileBundleDelegate.h"

namespace {

// The bundle the bridge runs: the prelude on the first line, then the file.
class TemporaryBundle {
 public:
  explicit TemporaryBundle(const std::string& contents) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-script-test-XXXXXX.js").string();
    int fd = mkstemps(pattern.data(), 3);
    if (fd < 0) return;
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  ~TemporaryBundle() {
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int usage() {
  std::fprintf(stderr, "usage: qv_script_test [--photo-library FOLDER] TEST.js\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> photoLibrary;
  std::optional<std::string> testFile;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--photo-library" && i + 1 < argc) {
      photoLibrary = argv[++i];
    } else if (!argument.starts_with("--") && !testFile) {
      testFile = argument;
    } else {
      return usage();
    }
  }
  if (!testFile) return usage();

  std::ifstream file(*testFile, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "qv_script_test: cannot read %s\n", testFile->c_str());
    return 2;
  }
  std::ostringstream source;
  source << file.rdbuf();

  if (photoLibrary) PlatformSettings::setPhotoLibraryFolder(*photoLibrary);

  TemporaryBundle bundle(scriptTestPrelude() + source.str());
  if (bundle.path().empty()) {
    std::fprintf(stderr, "qv_script_test: cannot write a temporary bundle\n");
    return 1;
  }
  FileBundleDelegate delegate(bundle.path());
  auto bridge = RCTBridge::initWithDelegate(&delegate, std::nullopt);
  std::optional<std::string> error = bridge->waitUntilIdle();
  bridge.reset();

  if (error) {
    NSLog("qv_script_test: " + *testFile + ": script error: " + *error);
    return 1;
  }
  if (!RCTScriptTestHarness::finished) {
    NSLog("qv_script_test: " + *testFile + ": the tests did not finish (a promise that never settles?)");
    return 1;
  }
  const unsigned long total = RCTScriptTestHarness::total;
  const unsigned long failed = RCTScriptTestHarness::failed;
  NSLog("qv_script_test: " + *testFile + ": " + std::to_string(total - failed) + " of " + std::to_string(total) +
        " passed");
  return total > 0 && failed == 0 ? 0 : 1;
}

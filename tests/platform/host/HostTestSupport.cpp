/*
 * Gives each host test its own temporary folder, writes the bundle there as main.jsbundle, and
 * makes bridges over it through the fixture's delegate. The helpers then read back the lines that
 * log_ captured.
 */
#include "tests/platform/host/HostTestSupport.h"

#include <unistd.h>

#include <fstream>

HostTest::HostTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and the suite and test names keep apart the folders of concurrent test
  // processes and of different tests.
  folder_ = std::filesystem::temp_directory_path() /
            ("qv-host-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  std::filesystem::create_directories(folder_);
}

HostTest::~HostTest() { std::filesystem::remove_all(folder_); }

NSURL HostTest::writeBundle(const std::string& source) {
  auto path = folder_ / "main.jsbundle";
  // The stream is a temporary, so the file is closed and flushed before the URL is handed to a
  // bridge.
  std::ofstream(path, std::ios::binary) << source;
  return NSURL::fileURLWithPath(path.string());
}

std::shared_ptr<RCTBridge> HostTest::start(const std::string& source, std::optional<Value> launchOptions) {
  // The URL must be set before the bridge is made, because the bridge asks the delegate for it
  // while being made.
  delegate_.bundleURL = writeBundle(source);
  return RCTBridge::initWithDelegate(&delegate_, std::move(launchOptions));
}

std::shared_ptr<RCTBridge> HostTest::run(const std::string& source) {
  auto bridge = start(source);
  bridge->waitUntilIdle();
  return bridge;
}

std::vector<std::string> HostTest::consoleLines() const {
  const std::string prefix = "[script log] ";
  std::vector<std::string> lines;
  for (const auto& line : log_.lines()) {
    // Lines of other levels and host lines are dropped; only console.log output remains, without
    // its prefix.
    if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

bool HostTest::logged(const std::string& line) const { return log_.count(line) > 0; }

bool HostTest::loggedContaining(const std::string& part) const {
  for (const auto& line : log_.lines()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// The system log: NSLog writes one line per message to stderr.
//
// Thread-safe. Tests read what was logged with a LogCapture, which collects
// every line written while it lives (and still lets them reach stderr only
// when QV_LOG_ECHO is set in the environment).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

void NSLog(std::string_view message);

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // How many captured lines equal `line` exactly.
  size_t count(std::string_view line) const;

  void append(std::string_view line);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
};

/*
 * Sends each log line to every live LogCapture and to stderr. One process-wide mutex guards the
 * capture list and is held while a line is delivered, so a capture's destructor waits for any
 * delivery in progress.
 */
#include "platform/foundation/NSLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}

}  // namespace

void NSLog(std::string_view message) {
  std::lock_guard lock(sinkMutex());
  for (LogCapture* capture : captures()) capture->append(message);
  // The environment is read once, at the first message.
  static const bool echo = std::getenv("QV_LOG_ECHO") != nullptr;
  if (captures().empty() || echo) {
    // The length is passed because a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  }
}

LogCapture::LogCapture() {
  std::lock_guard lock(sinkMutex());
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(sinkMutex());
  std::erase(captures(), this);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

size_t LogCapture::count(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return std::count(lines_.begin(), lines_.end(), line);
}

void LogCapture::append(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

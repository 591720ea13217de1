/*
 * Sends one console line either to standard output or to the system log, chosen by a process-wide
 * setting that any thread may change.
 */
#include "platform/host/RCTConsole.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/foundation/NSLog.h"

namespace {

std::atomic<RCTConsoleOutput> g_output{RCTConsoleOutput::SystemLog};

}  // namespace

void RCTSetConsoleOutput(RCTConsoleOutput output) { g_output.store(output); }

void RCTConsoleWrite(std::string_view level, std::string_view text) {
  const bool plain = level == "log" || level == "info";
  if (g_output.load() == RCTConsoleOutput::Terminal && plain) {
    // The mutex keeps concurrent text and newline writes from interleaving.
    static std::mutex stdoutMutex;
    std::lock_guard lock(stdoutMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  NSLog("[script " + std::string(level) + "] " + std::string(text));
}

// The host's log: one line per message through NSLog, each info line starting
// with the prefix "[RCTLog info] " so that it can be told apart from the
// system's own lines and from the script's console lines.
//
// Thread-safe; callable from any thread, including module queues and photo
// handlers.
#pragma once

#include <string_view>

inline constexpr std::string_view kRCTLogInfoPrefix = "[RCTLog info] ";

void RCTLogInfo(std::string_view message);

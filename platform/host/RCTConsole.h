// Where the script's console lines go.
//
// SystemLog (the default): every console line is a line of the system log,
// "[script <level>] " followed by the text. Terminal: an application run for
// a person; "log" and "info" lines go to standard output as the plain text,
// one line each, flushed at once; "warn" and "error" lines stay in the system
// log with their prefix. UIApplicationMain chooses Terminal.
//
// Thread-safe.
#pragma once

#include <string_view>

enum class RCTConsoleOutput { SystemLog, Terminal };

void RCTSetConsoleOutput(RCTConsoleOutput output);
// One console line of the given level ("log", "info", "warn", "error").
void RCTConsoleWrite(std::string_view level, std::string_view text);

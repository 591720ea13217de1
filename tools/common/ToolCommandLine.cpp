/*
 * Reads a tool's command line in two passes: the first only looks for --help or -h and prints the
 * usage, the second takes the one folder and each named option with its value. Every other shape
 * of line is refused, which prints the reason and usage to standard error and returns the exit
 * status the tool should end with.
 */
#include "tools/common/ToolCommandLine.h"

#include <algorithm>
#include <cstdio>

ToolCommandLine::ToolCommandLine(std::string toolName, std::string usage)
    : toolName_(std::move(toolName)), usage_(std::move(usage)) {}

std::optional<int> ToolCommandLine::parse(int argc, char** argv,
                                          std::initializer_list<std::string_view> valueOptions) {
  // --help wins wherever it stands, so that asking for help never writes.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(usage_.c_str(), stdout);
      return 0;
    }
  }
  std::optional<std::string> folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A word that does not start with '-' is the folder, and any word that does is read as an
    // option, so a lone "-" is refused as an unknown option.
    if (!argument.starts_with("-")) {
      if (folder) return refuse("more than one folder given: " + *folder + ", " + std::string(argument));
      folder = std::string(argument);
      continue;
    }
    if (std::find(valueOptions.begin(), valueOptions.end(), argument) == valueOptions.end()) {
      return refuse("unknown option " + std::string(argument));
    }
    if (i + 1 == argc) return refuse("option " + std::string(argument) + " needs a value");
    // The value is the next word whatever it looks like, so "--count --seed" gives --count the
    // value "--seed". A repeated option is kept twice, in order.
    options_.emplace_back(argument, std::string_view(argv[++i]));
  }
  if (!folder) return refuse("no folder given");
  folder_ = std::move(*folder);
  return std::nullopt;
}

int ToolCommandLine::refuse(const std::string& why) const {
  std::fprintf(stderr, "%s: %s\n%s", toolName_.c_str(), why.c_str(), usage_.c_str());
  return kBadArguments;
}

int ToolCommandLine::refuseValue(std::string_view option, std::string_view value) const {
  std::string why = "bad value for ";
  why.append(option).append(": ").append(value);
  return refuse(why);
}

// ToolCommandLine: the command line of a tool that writes files into one
// folder: `tool DIR [--name VALUE]...`, with --help anywhere.
//
// parse() checks the whole line before the tool writes anything: --help (or
// -h) wherever it stands prints the usage to standard output and asks the
// tool to end with status 0; an option the tool does not name, an option
// without its value, no folder or two folders print why and the usage to
// standard error and ask for status kBadArguments. Otherwise the tool goes on
// with folder() and options(), in the order given; a value the tool finds bad
// is refused through refuse(), which prints the same way.
//
// Not thread-safe; one per process, on the main thread.
#pragma once

#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ToolCommandLine {
 public:
  static constexpr int kBadArguments = 2;

  // `usage` is printed as it is, after the tool's name and the reason when a
  // line is refused.
  ToolCommandLine(std::string toolName, std::string usage);

  // nullopt when the tool should go on; otherwise the exit status to end with.
  std::optional<int> parse(int argc, char** argv, std::initializer_list<std::string_view> valueOptions);

  const std::string& folder() const { return folder_; }
  const std::vector<std::pair<std::string_view, std::string_view>>& options() const { return options_; }

  // Prints `why` and the usage to standard error; returns kBadArguments.
  int refuse(const std::string& why) const;
  int refuseValue(std::string_view option, std::string_view value) const;

  // Whole decimal numbers in [low, high], nothing before or after.
  template <typename Number>
  static bool parseNumber(std::string_view text, Number& out, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
  }

 private:
  std::string toolName_;
  std::string usage_;
  std::string folder_;
  std::vector<std::pair<std::string_view, std::string_view>> options_;
};

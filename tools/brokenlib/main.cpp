// qv_make_broken_library DIR [--count N] [--seed S]
// Writes a library of damaged photo and movie files into DIR (made when
// missing) and prints how many of each kind of damage it wrote.
//
// Exit status: 0 after writing, or after --help (which writes nothing); 2 for
// bad arguments, before anything is written; 1 when a file cannot be written.
#include <charconv>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/brokenlib/BrokenLibrary.h"

namespace {

const char* const kUsage =
    "usage: qv_make_broken_library DIR [--count N] [--seed S]\n"
    "Writes a library of damaged photo and movie files into DIR (made when missing).\n"
    "  --count N   files to write, 0 to 10000000 (default 1000)\n"
    "  --seed S    seed of the generator, 0 to 10000000 (default 1); the same options give the same files\n"
    "  --help      print this and exit\n";

constexpr int kBadArguments = 2;

bool parseNumber(std::string_view text, uint64_t& out, uint64_t high) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > high) return false;
  out = value;
  return true;
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "qv_make_broken_library: %s\n%s", why.c_str(), kUsage);
  return kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  // --help wins wherever it stands, so that asking for help never writes.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  std::optional<std::string> folder;
  BrokenLibraryOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with("-")) {
      if (folder) return refuse("more than one folder given: " + *folder + ", " + std::string(argument));
      folder = std::string(argument);
      continue;
    }
    if (argument != "--count" && argument != "--seed") return refuse("unknown option " + std::string(argument));
    if (i + 1 == argc) return refuse("option " + std::string(argument) + " needs a value");
    const std::string_view value = argv[++i];
    uint64_t number = 0;
    if (!parseNumber(value, number, 10'000'000)) {
      return refuse("bad value for " + std::string(argument) + ": " + std::string(value));
    }
    if (argument == "--count") {
      options.count = number;
    } else {
      options.seed = number;
    }
  }
  if (!folder) return refuse("no folder given");
  try {
    std::map<std::string_view, size_t> byDamage;
    for (const BrokenLibraryFile& file : makeBrokenLibrary(*folder, options)) ++byDamage[damageName(file.damage)];
    std::printf("%zu files in %s\n", options.count, folder->c_str());
    for (const auto& [damage, count] : byDamage) {
      std::printf("  %-18.*s %zu\n", static_cast<int>(damage.size()), damage.data(), count);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_make_broken_library: %s\n", error.what());
    return 1;
  }
  return 0;
}

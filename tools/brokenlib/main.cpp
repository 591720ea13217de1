// qv_make_broken_library DIR [--count N] [--seed S]
// Writes a library of damaged photo and movie files into DIR (made when
// missing) and prints how many of each kind of damage it wrote.
//
// Exit status: 0 after writing, or after --help (which writes nothing); 2 for
// bad arguments, before anything is written; 1 when a file cannot be written.
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "tools/brokenlib/BrokenLibrary.h"
#include "tools/common/ToolCommandLine.h"

namespace {

const char* const kUsage =
    "usage: qv_make_broken_library DIR [--count N] [--seed S]\n"
    "Writes a library of damaged photo and movie files into DIR (made when missing).\n"
    "  --count N   files to write, 0 to 10000000 (default 1000)\n"
    "  --seed S    seed of the generator, 0 to 10000000 (default 1); the same options give the same files\n"
    "  --help      print this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  ToolCommandLine commandLine("qv_make_broken_library", kUsage);
  if (auto status = commandLine.parse(argc, argv, {"--count", "--seed"})) return *status;
  BrokenLibraryOptions options;
  for (const auto& [option, value] : commandLine.options()) {
    uint64_t number = 0;
    if (!ToolCommandLine::parseNumber<uint64_t>(value, number, 0, 10'000'000)) {
      return commandLine.refuseValue(option, value);
    }
    if (option == "--count") {
      options.count = number;
    } else {
      options.seed = number;
    }
  }
  const std::string& folder = commandLine.folder();
  try {
    std::map<std::string_view, size_t> byDamage;
    for (const BrokenLibraryFile& file : makeBrokenLibrary(folder, options)) ++byDamage[damageName(file.damage)];
    std::printf("%zu files in %s\n", options.count, folder.c_str());
    for (const auto& [damage, count] : byDamage) {
      std::printf("  %-18.*s %zu\n", static_cast<int>(damage.size()), damage.data(), count);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_make_broken_library: %s\n", error.what());
    return 1;
  }
  return 0;
}

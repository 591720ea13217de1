// qv_make_broken_library DIR [--count N] [--seed S]
// Writes a library of damaged photo and movie files into DIR (made when
// missing) and prints how many of each kind of damage it wrote.
#include <charconv>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "tools/brokenlib/BrokenLibrary.h"

namespace {

const char* const kUsage = "usage: qv_make_broken_library DIR [--count N] [--seed S]\n";

bool parseNumber(std::string_view text, uint64_t& out, uint64_t high) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > high) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]).starts_with("--")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  BrokenLibraryOptions options;
  for (int i = 2; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    uint64_t value = 0;
    const bool ok = i + 1 < argc && parseNumber(argv[i + 1], value, 10'000'000);
    if (!ok || (flag != "--count" && flag != "--seed")) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (flag == "--count") options.count = value;
    else options.seed = value;
  }
  try {
    std::map<std::string_view, size_t> byDamage;
    for (const BrokenLibraryFile& file : makeBrokenLibrary(argv[1], options)) ++byDamage[damageName(file.damage)];
    std::printf("%zu files in %s\n", options.count, argv[1]);
    for (const auto& [damage, count] : byDamage) std::printf("  %-18.*s %zu\n", int(damage.size()), damage.data(), count);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_make_broken_library: %s\n", error.what());
    return 1;
  }
  return 0;
}

// qv_make_sample_library DIR [--photos N] [--seed S] [--size WxH] [--videos N]
//                            [--quality Q]
// Writes a sample photo library into DIR (made when missing).
//
// Exit status: 0 after writing, or after --help (which writes nothing); 2 for
// bad arguments, before anything is written; 1 when a file cannot be written.
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "tools/samplelib/SampleLibrary.h"

namespace {

const char* const kUsage =
    "usage: qv_make_sample_library DIR [--photos N] [--seed S] [--size WxH] [--videos N] [--quality Q]\n"
    "Writes a sample photo library into DIR (made when missing).\n"
    "  --photos N    original photos, 0 to 1000000 (default 40); duplicates come on top\n"
    "  --seed S      seed of the generator (default 1); the same options give the same files\n"
    "  --size WxH    size of the photos, 16 to 16384 each way (default 320x240)\n"
    "  --videos N    movies, 0 to 100000 (default 3)\n"
    "  --quality Q   JPEG quality of the originals, 30 to 100 (default 90)\n"
    "  --help        print this and exit\n";

constexpr int kBadArguments = 2;

template <typename Number>
bool parseNumber(std::string_view text, Number& out, Number low, Number high) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

bool parseSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find('x');
  return x != std::string_view::npos && parseNumber(text.substr(0, x), width, 16, 16384) &&
         parseNumber(text.substr(x + 1), height, 16, 16384);
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "qv_make_sample_library: %s\n%s", why.c_str(), kUsage);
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
  SampleLibraryOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with("-")) {
      if (folder) return refuse("more than one folder given: " + *folder + ", " + std::string(argument));
      folder = std::string(argument);
      continue;
    }
    if (argument != "--photos" && argument != "--seed" && argument != "--size" && argument != "--videos" &&
        argument != "--quality") {
      return refuse("unknown option " + std::string(argument));
    }
    if (i + 1 == argc) return refuse("option " + std::string(argument) + " needs a value");
    const std::string_view value = argv[++i];
    bool ok = false;
    if (argument == "--photos") {
      ok = parseNumber(value, options.photos, 0, 1'000'000);
    } else if (argument == "--seed") {
      ok = parseNumber<uint64_t>(value, options.seed, 0, UINT64_MAX);
    } else if (argument == "--size") {
      ok = parseSize(value, options.width, options.height);
    } else if (argument == "--videos") {
      ok = parseNumber(value, options.videos, 0, 100'000);
    } else {
      ok = parseNumber(value, options.quality, 30, 100);
    }
    if (!ok) return refuse("bad value for " + std::string(argument) + ": " + std::string(value));
  }
  if (!folder) return refuse("no folder given");
  try {
    const SampleLibrarySummary s = makeSampleLibrary(*folder, options);
    std::printf("%s: %d photos, %d exact duplicates, %d near duplicates, %d other photo, "
                "%d videos, %d other files\n",
                folder->c_str(), s.photos, s.exactDuplicates, s.nearDuplicates, s.otherPhotos, s.videos,
                s.otherFiles);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_make_sample_library: %s\n", error.what());
    return 1;
  }
  return 0;
}

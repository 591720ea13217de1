// qv_make_sample_library DIR [--photos N] [--seed S] [--size WxH] [--videos N]
//                            [--quality Q]
// Writes a sample photo library into DIR (made when missing).
//
// Exit status: 0 after writing, or after --help (which writes nothing); 2 for
// bad arguments, before anything is written; 1 when a file cannot be written.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tools/common/ToolCommandLine.h"
#include "tools/samplelib/SampleLibrary.h"

namespace {

// Reads the command line into SampleLibraryOptions, checking each value against a fixed range,
// then calls makeSampleLibrary and prints the counts from its summary. ToolCommandLine handles
// parsing, --help and usage errors, while main only converts option values. Every option is
// checked before any file is written.
const char* const kUsage =
    "usage: qv_make_sample_library DIR [--photos N] [--seed S] [--size WxH] [--videos N] [--quality Q]\n"
    "Writes a sample photo library into DIR (made when missing).\n"
    "  --photos N    original photos, 0 to 1000000 (default 40); duplicates come on top\n"
    "  --seed S      seed of the generator (default 1); the same options give the same files\n"
    "  --size WxH    size of the photos, 16 to 16384 each way (default 320x240)\n"
    "  --videos N    movies, 0 to 100000 (default 3)\n"
    "  --quality Q   JPEG quality of the originals, 30 to 100 (default 90)\n"
    "  --help        print this and exit\n";

// Splits at the first 'x', so "320x240" gives width 320 and height 240, while "320" fails for lack
// of an 'x'; each side must lie in 16 to 16384.
bool parseSize(std::string_view text, int& width, int& height) {
  const size_t x = text.find('x');
  return x != std::string_view::npos &&
         ToolCommandLine::parseNumber(text.substr(0, x), width, 16, 16384) &&
         ToolCommandLine::parseNumber(text.substr(x + 1), height, 16, 16384);
}

}  // namespace

int main(int argc, char** argv) {
  ToolCommandLine commandLine("qv_make_sample_library", kUsage);
  // A returned status means exit now, for --help or bad arguments; the list names the options that
  // take a value.
  if (auto status = commandLine.parse(argc, argv, {"--photos", "--seed", "--size", "--videos", "--quality"})) {
    return *status;
  }
  // Defaults held in options stand for any option not given.
  SampleLibraryOptions options;
  for (const auto& [option, value] : commandLine.options()) {
    bool ok = false;
    if (option == "--photos") {
      ok = ToolCommandLine::parseNumber(value, options.photos, 0, 1'000'000);
    } else if (option == "--seed") {
      ok = ToolCommandLine::parseNumber<uint64_t>(value, options.seed, 0, UINT64_MAX);
    } else if (option == "--size") {
      ok = parseSize(value, options.width, options.height);
    } else if (option == "--videos") {
      ok = ToolCommandLine::parseNumber(value, options.videos, 0, 100'000);
    } else {
      // Any option reaching this branch is handled as --quality.
      ok = ToolCommandLine::parseNumber(value, options.quality, 30, 100);
    }
    // The first bad value ends the run before anything is written.
    if (!ok) return commandLine.refuseValue(option, value);
  }
  const std::string& folder = commandLine.folder();
  // Failure to write shows up as an exception, reported on stderr with exit status 1.
  try {
    const SampleLibrarySummary s = makeSampleLibrary(folder, options);
    std::printf("%s: %d photos, %d exact duplicates, %d near duplicates, %d other photo, "
                "%d videos, %d other files\n",
                folder.c_str(), s.photos, s.exactDuplicates, s.nearDuplicates, s.otherPhotos, s.videos,
                s.otherFiles);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_make_sample_library: %s\n", error.what());
    return 1;
  }
  return 0;
}

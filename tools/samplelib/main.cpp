// qv_make_sample_library DIR [--photos N] [--seed S] [--size WxH] [--videos N]
//                            [--quality Q]
// Writes a sample photo library into DIR (made when missing).
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tools/samplelib/SampleLibrary.h"

namespace {

const char* const kUsage =
    "usage: qv_make_sample_library DIR [--photos N] [--seed S] [--size WxH] [--videos N] "
    "[--quality Q]\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string folder = argv[1];
  SampleLibraryOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
    bool ok = i + 1 < argc;
    if (flag == "--photos") {
      ok = ok && parseNumber(value, options.photos, 0, 1'000'000);
    } else if (flag == "--seed") {
      ok = ok && parseNumber<uint64_t>(value, options.seed, 0, UINT64_MAX);
    } else if (flag == "--size") {
      ok = ok && parseSize(value, options.width, options.height);
    } else if (flag == "--videos") {
      ok = ok && parseNumber(value, options.videos, 0, 100'000);
    } else if (flag == "--quality") {
      ok = ok && parseNumber(value, options.quality, 30, 100);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "bad option %s %s\n%s", std::string(flag).c_str(),
                   std::string(value).c_str(), kUsage);
      return 2;
    }
    ++i;
  }
  try {
    const SampleLibrarySummary s = makeSampleLibrary(folder, options);
    std::printf("%s: %d photos, %d exact duplicates, %d near duplicates, %d other photo, "
                "%d videos, %d other files\n",
                folder.c_str(), s.photos, s.exactDuplicates, s.nearDuplicates, s.otherPhotos,
                s.videos, s.otherFiles);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_make_sample_library: %s\n", error.what());
    return 1;
  }
  return 0;
}

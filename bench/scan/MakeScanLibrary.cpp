// Derives the scan benchmark's photo library from real photographs: bursts
// of crops at slowly changing zoom and framing, each with one exact duplicate
// (the same file again) and one near duplicate (re-encoded and slightly
// brightened). The bursts take the source photos in turn; a source's later
// bursts are framed differently (another zoom, mirrored every other round),
// so that bursts of one source are not near copies of each other.
//
// Dates: by default one burst a day, on consecutive days, so that the scan's
// day window takes in neighbouring bursts. With --span-years the bursts are
// spread evenly over that many years instead: a large library then has a
// burst or two on most days, as a phone's library does.
//
// With --bursts the library is instead one scene shot in bursts from a
// tripod over three consecutive days, every shot a near copy of every other:
// the scan then finds every pair similar and never ends an outer photo's
// comparisons early, its most expensive case. All shots are one framing of
// the first source; each shot is set apart by its own small red, green and
// blue offsets (exposure and white balance drifting), so no two decode to
// the same pixels (they would be duplicates, not similar) while any two
// stay a few levels apart, far below the similarity threshold.
//
// Deterministic for given sources and options; exits 2 on bad usage (before
// writing anything) and 1 when a source cannot be read or a file cannot be
// written.
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/ToolCommandLine.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

constexpr int kBurstFrames = 8;
// Frames plus the near duplicate plus the exact copy.
constexpr int kPhotosPerBurst = kBurstFrames + 2;
constexpr int kQuality = 92;

// Every burst shot lies within this many days of every other: the scan's
// day window (two days either way) then compares them all.
constexpr int kBurstDays = 3;
// Offsets of up to 7 levels per channel set 15^3 shots apart; two shots then
// differ by at most 14 levels a channel, about a third of what the
// similarity threshold allows for a 12 MP photo (about 40).
constexpr int kMostOffset = 7;
constexpr int kMostBurstShotsInAll = (2 * kMostOffset + 1) * (2 * kMostOffset + 1) * (2 * kMostOffset + 1);
constexpr int kDefaultBurstShots = 40;

const char* kUsage =
    "usage: qv_make_scan_library [OPTIONS] OUTPUT_FOLDER SOURCE.jpg...\n"
    "  --count N         about N photos, rounded to whole bursts of 10\n"
    "                    (default: one burst per source)\n"
    "  --size WxH        pixel size of every photo (default 4000x3000)\n"
    "  --orientation N   EXIF orientation tag 1..8 on every photo (default: none)\n"
    "  --span-years N    spread the bursts evenly over N years\n"
    "                    (default: one burst a day on consecutive days)\n"
    "  --bursts N        instead, N bursts of one scene from the first source,\n"
    "                    over three consecutive days, in which every pair of\n"
    "                    shots is similar and none is a duplicate\n"
    "                    (not with --count or --span-years)\n"
    "  --burst-shots N   shots per burst with --bursts (default 40);\n"
    "                    at most 3375 shots in all\n"
    "  --help            this text\n";

struct Options {
  std::optional<int> count;
  int width = 4000;
  int height = 3000;
  std::optional<int> orientation;
  std::optional<int> spanYears;
  std::optional<int> bursts;
  std::optional<int> burstShots;
  std::filesystem::path folder;
  std::vector<std::string> sources;
};

// Returns the options, or an empty optional after printing why they are bad.
std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() < 2 || arg.substr(0, 2) != "--") {
      positional.emplace_back(arg);
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", argv[i]);
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    constexpr int kMostInt = std::numeric_limits<int>::max();
    int number = 0;
    bool good = false;
    if (arg == "--count") {
      good = ToolCommandLine::parseNumber(value, number, 1, kMostInt);
      options.count = number;
    } else if (arg == "--size") {
      const size_t x = value.find('x');
      good = x != std::string_view::npos &&
             ToolCommandLine::parseNumber(value.substr(0, x), options.width, 16, kMostInt) &&
             ToolCommandLine::parseNumber(value.substr(x + 1), options.height, 16, kMostInt);
    } else if (arg == "--orientation") {
      good = ToolCommandLine::parseNumber(value, number, 1, 8);
      options.orientation = number;
    } else if (arg == "--span-years") {
      good = ToolCommandLine::parseNumber(value, number, 1, 100);
      options.spanYears = number;
    } else if (arg == "--bursts") {
      good = ToolCommandLine::parseNumber(value, number, 1, kMostBurstShotsInAll);
      options.bursts = number;
    } else if (arg == "--burst-shots") {
      good = ToolCommandLine::parseNumber(value, number, 1, kMostBurstShotsInAll);
      options.burstShots = number;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i - 1]);
      return std::nullopt;
    }
    if (!good) {
      std::fprintf(stderr, "bad value for %s: %s\n", argv[i - 1], argv[i]);
      return std::nullopt;
    }
  }
  if (positional.size() < 2) {
    std::fprintf(stderr, "an output folder and at least one source photo are needed\n");
    return std::nullopt;
  }
  if (!options.bursts && options.burstShots) {
    std::fprintf(stderr, "--burst-shots needs --bursts\n");
    return std::nullopt;
  }
  if (options.bursts && (options.count || options.spanYears)) {
    std::fprintf(stderr, "--bursts makes a library of its own: not with --count or --span-years\n");
    return std::nullopt;
  }
  const int64_t burstShotsInAll = int64_t(options.bursts.value_or(0)) * options.burstShots.value_or(kDefaultBurstShots);
  if (burstShotsInAll > kMostBurstShotsInAll) {
    std::fprintf(stderr, "at most %d burst shots in all\n", kMostBurstShotsInAll);
    return std::nullopt;
  }
  options.folder = positional.front();
  options.sources.assign(positional.begin() + 1, positional.end());
  return options;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

cv::Mat decodeJpeg(const std::vector<uint8_t>& jpeg) {
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0) {
    tjDestroy(handle);
    throw std::runtime_error("not a JPEG");
  }
  cv::Mat rgb(height, width, CV_8UC3);
  const int failed = tjDecompress2(handle, jpeg.data(), jpeg.size(), rgb.data, width, 0, height, TJPF_RGB, 0);
  tjDestroy(handle);
  if (failed) throw std::runtime_error("cannot decode");
  return rgb;
}

SamplePicture toPicture(const cv::Mat& rgb) {
  SamplePicture picture{rgb.cols, rgb.rows, {}};
  const cv::Mat packed = rgb.isContinuous() ? rgb : rgb.clone();
  picture.rgb.assign(packed.data, packed.data + packed.total() * 3);
  return picture;
}

// The source, scaled down once to twice what the frames need, so that small
// frames do not each resample the whole photograph.
cv::Mat prepareSource(const cv::Mat& source, cv::Size frame) {
  const double cover = std::max(2.0 * frame.width / source.cols, 2.0 * frame.height / source.rows);
  if (cover >= 1) return source;
  cv::Mat scaled;
  cv::resize(source, scaled, cv::Size(), cover, cover, cv::INTER_AREA);
  return scaled;
}

// The source scaled to cover the frame at `zoom`, then cut at a framing that
// pans with `pan` (0..1).
cv::Mat crop(const cv::Mat& source, cv::Size frame, double zoom, double pan) {
  const double cover = std::max(double(frame.width) / source.cols, double(frame.height) / source.rows) * zoom;
  cv::Mat scaled;
  cv::resize(source, scaled, cv::Size(), cover, cover, cover < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const int x = static_cast<int>((scaled.cols - frame.width) * pan);
  const int y = static_cast<int>((scaled.rows - frame.height) * (1 - pan));
  return scaled(cv::Rect(std::clamp(x, 0, scaled.cols - frame.width), std::clamp(y, 0, scaled.rows - frame.height),
                         frame.width, frame.height))
      .clone();
}

// "YYYY:MM:DD HH:MM:SS" of `second` seconds after 09:00 on `day` days after
// `start`.
std::string exifTime(std::chrono::sys_days start, int day, int second) {
  const std::chrono::year_month_day date{start + std::chrono::days(day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02u:%02u %02d:%02d:%02d", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), 9 + second / 3600, (second / 60) % 60, second % 60);
  return text;
}

// Bursts of crops of the sources in turn, each with an exact and a near
// duplicate, dated by --span-years or one burst a day.
void writeMixedLibrary(const Options& options) {
  const cv::Size frameSize(options.width, options.height);
  const int sourceCount = static_cast<int>(options.sources.size());
  const int bursts =
      options.count ? std::max(1, (*options.count + kPhotosPerBurst / 2) / kPhotosPerBurst) : sourceCount;
  using namespace std::chrono;
  const sys_days start = options.spanYears ? sys_days(year(2021) / January / 1) : sys_days(year(2024) / March / 1);
  const int spanDays = options.spanYears ? *options.spanYears * 365 : bursts;
  std::map<int, cv::Mat> sources;  // decoded on first use
  int photos = 0;
  for (int b = 0; b < bursts; ++b) {
    const int s = b % sourceCount;
    const int round = b / sourceCount;
    if (!sources.count(s)) sources[s] = prepareSource(decodeJpeg(readFile(options.sources[s])), frameSize);
    cv::Mat source;
    if (round % 2 == 1) {
      cv::flip(sources[s], source, 1);
    } else {
      source = sources[s];
    }
    const double baseZoom = 1.0 + 0.3 * (round % 5);
    const int day = static_cast<int>(int64_t(b) * spanDays / bursts);
    // Bursts sharing a day are an hour apart.
    const int firstOfDay = static_cast<int>((int64_t(day) * bursts + spanDays - 1) / spanDays);
    const int firstSecond = 3600 * ((b - firstOfDay) % 14);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& jpeg, int second) {
      const ExifStamp stamp{exifTime(start, day, firstSecond + second), std::nullopt, std::nullopt,
                            options.orientation};
      writeSampleFile(options.folder / ("burst" + std::to_string(b)) / name, withExif(jpeg, stamp));
      ++photos;
    };
    std::vector<uint8_t> first;
    for (int v = 0; v < kBurstFrames; ++v) {
      const cv::Mat frame = crop(source, frameSize, baseZoom + 0.03 * v, v / double(kBurstFrames));
      const std::vector<uint8_t> jpeg = encodeJpeg(toPicture(frame), kQuality);
      write("IMG_" + std::to_string(v) + ".JPG", jpeg, v * 7);
      if (v == 0) first = jpeg;
      if (v == 1) {
        // Re-encoded a little brighter, a second later: a near duplicate.
        cv::Mat brighter;
        frame.convertTo(brighter, -1, 1.0, 2.0);
        write("IMG_1_edited.JPG", encodeJpeg(toPicture(brighter), kQuality - 4), v * 7 + 1);
      }
    }
    // The same file again, as a second import would leave it.
    write("IMG_0_copy.JPG", first, 0);
    if (bursts <= 50 || (b + 1) % 100 == 0) std::printf("burst%d: %s\n", b, options.sources[s].c_str());
  }
  std::printf("%d photos of %d x %d in %d bursts over %d days in %s\n", photos, options.width, options.height,
              bursts, spanDays, options.folder.c_str());
}

// The smallest reach r whose offsets -r..r per channel give `shots`
// distinct combinations.
int offsetReachFor(int shots) {
  int reach = 0;
  while ((2 * reach + 1) * (2 * reach + 1) * (2 * reach + 1) < shots) ++reach;
  return reach;
}

// Shot `n`'s own red, green and blue offsets: n written in base 2r + 1, one
// digit a channel, so that no two shots below (2r + 1)^3 share them.
cv::Scalar shotOffset(int n, int reach) {
  const int base = 2 * reach + 1;
  return cv::Scalar(n % base - reach, n / base % base - reach, n / (base * base) % base - reach);
}

// One scene in bursts over kBurstDays days, every shot within a few levels
// of every other and none equal to another.
void writeBurstsLibrary(const Options& options) {
  const cv::Size frameSize(options.width, options.height);
  const int bursts = *options.bursts;
  const int shotsPerBurst = options.burstShots.value_or(kDefaultBurstShots);
  const int reach = offsetReachFor(bursts * shotsPerBurst);
  const cv::Mat scene =
      crop(prepareSource(decodeJpeg(readFile(options.sources.front())), frameSize), frameSize, 1.0, 0.5);
  const std::chrono::sys_days start = std::chrono::year(2024) / std::chrono::March / 1;
  const int days = std::min(bursts, kBurstDays);
  // Shots a second apart, bursts of one day half a minute apart after 09:00;
  // even the most shots this tool makes fit well within the day.
  int day = -1;
  int clock = 0;
  int photos = 0;
  for (int b = 0; b < bursts; ++b) {
    const int burstDay = b * days / bursts;
    if (burstDay != day) {
      day = burstDay;
      clock = 0;
    }
    for (int k = 0; k < shotsPerBurst; ++k, ++clock) {
      cv::Mat shot;
      cv::add(scene, shotOffset(photos, reach), shot);  // saturating
      const ExifStamp stamp{exifTime(start, day, clock), std::nullopt, std::nullopt, options.orientation};
      const std::string name = "burst" + std::to_string(b) + "/IMG_" + std::to_string(k) + ".JPG";
      writeSampleFile(options.folder / name, withExif(encodeJpeg(toPicture(shot), kQuality), stamp));
      ++photos;
    }
    clock += 30;
    std::printf("burst%d: %d shots on day %d\n", b, shotsPerBurst, day);
  }
  std::printf("%d photos of %d x %d in %d bursts over %d days in %s, from %s\n", photos, options.width,
              options.height, bursts, days, options.folder.c_str(), options.sources.front().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    if (options->bursts) {
      writeBurstsLibrary(*options);
    } else {
      writeMixedLibrary(*options);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

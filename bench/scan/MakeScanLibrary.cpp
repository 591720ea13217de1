// Derives the scan benchmark's photo library from real photographs: for each
// source photo, a burst of 4000 x 3000 crops at slowly changing zoom and
// framing, one exact duplicate (the same file again) and one near duplicate
// (re-encoded and slightly brightened). Each source photo's burst is dated
// on a day of its own, bursts on consecutive days, so that the scan's day
// window takes in neighbouring bursts.
//
// Usage: qv_make_scan_library OUTPUT_FOLDER SOURCE.jpg...
// Deterministic for given sources; exits non-zero when a source cannot be
// read or a file cannot be written.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/samplelib/SampleMedia.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kBurstLength = 8;
constexpr int kQuality = 92;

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

// The source scaled to cover the frame at `zoom`, then cut at a framing that
// pans with `pan` (0..1).
cv::Mat crop(const cv::Mat& source, double zoom, double pan) {
  const double cover = std::max(double(kWidth) / source.cols, double(kHeight) / source.rows) * zoom;
  cv::Mat scaled;
  cv::resize(source, scaled, cv::Size(), cover, cover, cover < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const int x = static_cast<int>((scaled.cols - kWidth) * pan);
  const int y = static_cast<int>((scaled.rows - kHeight) * (1 - pan));
  return scaled(cv::Rect(std::max(0, x), std::max(0, y), kWidth, kHeight)).clone();
}

std::string exifTime(int day, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2024:03:%02d %02d:%02d:%02d", 1 + day, 9 + second / 3600,
                (second / 60) % 60, second % 60);
  return text;
}

void writePhoto(const std::filesystem::path& path, const std::vector<uint8_t>& jpeg, const std::string& time) {
  writeSampleFile(path, withExif(jpeg, ExifStamp{time, std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SOURCE.jpg...\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    int photos = 0;
    for (int k = 0; k + 2 < argc; ++k) {
      const cv::Mat source = decodeJpeg(readFile(argv[k + 2]));
      const std::string burst = "burst" + std::to_string(k);
      std::vector<uint8_t> first;
      for (int v = 0; v < kBurstLength; ++v) {
        const cv::Mat frame = crop(source, 1.0 + 0.03 * v, v / double(kBurstLength));
        const std::vector<uint8_t> jpeg = encodeJpeg(toPicture(frame), kQuality);
        writePhoto(folder / burst / ("IMG_" + std::to_string(v) + ".JPG"), jpeg, exifTime(k, v * 7));
        ++photos;
        if (v == 0) first = jpeg;
        if (v == 1) {
          // Re-encoded a little brighter, a second later: a near duplicate.
          cv::Mat brighter;
          frame.convertTo(brighter, -1, 1.0, 2.0);
          writePhoto(folder / burst / "IMG_1_edited.JPG", encodeJpeg(toPicture(brighter), kQuality - 4),
                     exifTime(k, v * 7 + 1));
          ++photos;
        }
      }
      // The same file again, as a second import would leave it.
      writePhoto(folder / burst / "IMG_0_copy.JPG", first, exifTime(k, 0));
      ++photos;
      std::printf("%s: %s\n", burst.c_str(), argv[k + 2]);
    }
    std::printf("%d photos of %d x %d in %s\n", photos, kWidth, kHeight, folder.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

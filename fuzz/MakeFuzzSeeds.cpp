// Writes the fuzz targets' seed corpora: small valid inputs of every kind the
// targets read. Usage: qv_make_fuzz_seeds CORPUS_FOLDER
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/samplelib/SampleMedia.h"

namespace fs = std::filesystem;

namespace {

// Wraps the picture's bytes in place, so picture.rgb must hold height × width × 3 bytes, row after
// row; the const_cast is needed because the matrix takes a writable pointer, though only bgr is
// written. imencode expects blue-green-red order, hence the conversion, and the extension chooses
// the format.
std::vector<uint8_t> encodeWithOpenCV(const SamplePicture& picture, const std::string& extension) {
  cv::Mat rgb(picture.height, picture.width, CV_8UC3, const_cast<uint8_t*>(picture.rgb.data()));
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  std::vector<uint8_t> bytes;
  cv::imencode(extension, bgr, bytes);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder; otherwise the usage goes to stderr and the exit code
  // is 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const SamplePicture picture = drawSamplePicture(7, 24, 16);
  const std::vector<uint8_t> jpeg = encodeJpeg(picture, 80);
  const std::vector<uint8_t> exifJpeg =
      withExif(jpeg, {"2024:05:01 10:00:00", "+02:00", "250", 6});
  const std::vector<uint8_t> png = encodePng(picture);
  const std::vector<uint8_t> tiff = encodeWithOpenCV(picture, ".tiff");
  const std::vector<uint8_t> bmp = encodeWithOpenCV(picture, ".bmp");
  const std::vector<uint8_t> webp = encodeWithOpenCV(picture, ".webp");
  const std::vector<uint8_t> mp4 = makeMovie(MovieKind::Mpeg4, secondsSince1904(1714557600));
  const std::vector<uint8_t> mov =
      makeMovie(MovieKind::QuickTime, secondsSince1904(1714557600), MovieHeaderVersion::V1);
  // A 1x1 GIF89a, written out by hand.
  const std::vector<uint8_t> gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0,
                                    0xff, 0, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                    2, 2, 0x44, 0x01, 0, 0x3b};

  // Both targets get the same seven pictures, one file per format, under a folder named after the
  // target.
  for (const char* target : {"fuzz_image_decode", "fuzz_media_metadata"}) {
    writeSampleFile(root / target / "photo.jpg", jpeg);
    writeSampleFile(root / target / "exif.jpg", exifJpeg);
    writeSampleFile(root / target / "photo.png", png);
    writeSampleFile(root / target / "photo.tiff", tiff);
    writeSampleFile(root / target / "photo.bmp", bmp);
    writeSampleFile(root / target / "photo.webp", webp);
    writeSampleFile(root / target / "photo.gif", gif);
  }
  // Movies go only to the metadata target.
  writeSampleFile(root / "fuzz_media_metadata" / "movie.mp4", mp4);
  writeSampleFile(root / "fuzz_media_metadata" / "movie.mov", mov);

  const std::vector<std::string> addresses = {
      "ph://asset?id=2024/IMG_0001.JPG",
      "ph://asset?id=a%2Fb%20c&id=second",
      "ph://asset?name=x&&id=&ext=JPG",
      "assets-library://asset/asset.JPG?id=9F98&ext=JPG",
      "?id",
      "relative/path?x=1+2&id=%E2%9C%93",
      "http://[::1]:80/p?q#frag",
  };
  // Names come from the position, so the seven addresses become address0 through address6.
  for (size_t i = 0; i < addresses.size(); ++i) {
    writeSampleFile(root / "fuzz_query_items" / ("address" + std::to_string(i)), addresses[i]);
  }

  // Each value is written as its text; the doubled backslashes put a literal backslash-u into the
  // file, so the JSON parser sees an escape rather than the raw character.
  const std::vector<std::string> scriptValues = {
      "0", "18446744073709551615", "1.5", "-1", "\"text\"", "null", "true",
      "{\"assetPath\":\"ph://asset?id=IMG_0001.JPG\"}", "[1,{\"a\":[]}]", "{\"a\":{\"b\":{\"c\":\"\\ud800\"}}}",
      "1e400", "\"\\u0000\"",
  };
  // Files are named value0 through value11, one for each of the twelve texts above.
  for (size_t i = 0; i < scriptValues.size(); ++i) {
    writeSampleFile(root / "fuzz_script_arguments" / ("value" + std::to_string(i)), scriptValues[i]);
  }
  return 0;
}

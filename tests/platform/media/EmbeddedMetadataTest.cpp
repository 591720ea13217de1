#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/EmbeddedMetadata.h"
#include "platform/media/MediaMetadata.h"
#include "tools/samplelib/SampleMedia.h"

namespace {

// A real JPEG with an EXIF segment whose first directory is damaged: an
// entry points far outside the segment and the next-directory pointer too.
// Exiv2 reads what it can and logs an error line for each unless its log is
// muted.
std::vector<uint8_t> jpegWithDamagedExif() {
  const std::vector<uint8_t> jpeg = encodeJpeg(drawSamplePicture(1, 16, 16), 90);
  const std::vector<uint8_t> tiff = {
      'I', 'I', 42, 0, 8, 0, 0, 0,  // little-endian header, first directory at 8
      2, 0,                          // two entries
      0x0F, 0x01, 2, 0, 100, 0, 0, 0, 0x00, 0x00, 0x00, 0x7F,  // Make: 100 chars far away
      0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,                // Orientation 6
      0x00, 0xFF, 0xFF, 0x7F,                                  // next directory: far away
  };
  const size_t length = 2 + 6 + tiff.size();  // APP1's length counts itself
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
  for (int byte : {0xFF, 0xE1, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF),
                   int{'E'}, int{'x'}, int{'i'}, int{'f'}, 0, 0}) {
    out.push_back(static_cast<uint8_t>(byte));
  }
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());  // the rest after its SOI
  return out;
}

void readAsThePhotoLibraryDoes(const std::vector<uint8_t>& bytes) {
  const int fd = ::memfd_create("media-test", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  readMediaMetadata(fd, MediaFormat::Jpeg);
  ::close(fd);
}

void readAsTheDecoderDoes(const std::vector<uint8_t>& bytes) {
  readEmbeddedMetadata(bytes, IccProfile::Read);
}

}  // namespace

// Exiv2's log level is process-wide, so each order runs in a fresh process
// (a death-test child), where the reader named first is the first to touch
// Exiv2. The child's stderr is what the matcher sees.
TEST(EmbeddedMetadataDeathTest, DamagedExifNeverReachesStderrWhicheverReaderComesFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<uint8_t> damaged = jpegWithDamagedExif();
  EXPECT_EXIT(
      {
        readAsThePhotoLibraryDoes(damaged);
        readAsTheDecoderDoes(damaged);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::IsEmpty());
  EXPECT_EXIT(
      {
        readAsTheDecoderDoes(damaged);
        readAsThePhotoLibraryDoes(damaged);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

TEST(EmbeddedMetadataTest, DamagedExifStillGivesWhatCanBeRead) {
  const std::vector<uint8_t> damaged = jpegWithDamagedExif();
  EXPECT_EQ(readEmbeddedMetadata(damaged, IccProfile::Skip).exifOrientation, 6);
}

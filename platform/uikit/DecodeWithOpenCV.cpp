// BMP goes through OpenCV's decoder; its declared size is read from the
// header first so that OpenCV never allocates for a bogus one.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <limits>
#include <new>

#include "platform/uikit/ImageDecoding.h"

namespace {

// Both sides are kept as 64-bit values, so a 16-bit core-header side and the magnitude of any
// signed 32-bit side fit before sizeWithinLimit checks them.
struct Dimensions {
  uint64_t width = 0;
  uint64_t height = 0;
};

class ByteReader {
 public:
  ByteReader(const NSData& data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}
  // Comparing count with length minus offset, after offset is known not to pass the end, means
  // offset plus count is never computed and cannot overflow.
  bool has(size_t offset, size_t count) const {
    return offset <= data_.length() && count <= data_.length() - offset;
  }
  uint32_t read(size_t offset, size_t count) const {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
      // With little-endian order the bytes are taken from the last down, so bytes 01 02 read as
      // 0x0201.
      const uint32_t byte = data_.bytes()[offset + (bigEndian_ ? i : count - 1 - i)];
      value = (value << 8) | byte;
    }
    return value;
  }

 private:
  const NSData& data_;
  bool bigEndian_;
};

// The info header's size sits at offset 14, just past the 14-byte file header; it decides the
// layout. Size 12 has 16-bit sides at 18 and 20, while 40 or more has signed 32-bit sides at 18
// and 22.
std::optional<Dimensions> bmpDimensions(const NSData& data) {
  const ByteReader reader(data, false);
  if (!reader.has(14, 4)) return std::nullopt;
  const uint32_t headerSize = reader.read(14, 4);
  if (headerSize == 12 && reader.has(18, 4)) {
    return Dimensions{reader.read(18, 2), reader.read(20, 2)};
  }
  if (headerSize < 40 || !reader.has(18, 8)) return std::nullopt;
  const auto width = static_cast<int32_t>(reader.read(18, 4));
  const auto height = static_cast<int32_t>(reader.read(22, 4));  // negative: rows top-down
  // Taking abs at 64 bits lets INT32_MIN give 2147483648 instead of overflowing.
  return Dimensions{static_cast<uint64_t>(std::abs(static_cast<int64_t>(width))),
                    static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)))};
}

std::optional<DecodedPixels> decodeWithOpenCV(const NSData& data) {
  // The length becomes an int column count of the wrapping Mat, so longer data is refused.
  if (data.length() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  cv::Mat decoded;
  try {
    // IMREAD_UNCHANGED keeps the stored orientation and the alpha channel.
    decoded = cv::imdecode(cv::Mat(1, static_cast<int>(data.length()), CV_8UC1,
                                   const_cast<uint8_t*>(data.bytes())),
                           cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception& error) {
    // Memory that could not be had says nothing about the data.
    if (error.code == cv::Error::StsNoMem) throw std::bad_alloc();
    return std::nullopt;
  }
  if (decoded.empty()) return std::nullopt;
  if (decoded.depth() != CV_8U) {
    // Dividing 16-bit samples by 257 maps 65535 to 255 and 257 to 1.
    const double scale = decoded.depth() == CV_16U ? 1.0 / 257 : 1.0;
    decoded.convertTo(decoded, CV_8U, scale);
  }
  DecodedPixels pixels;
  cv::Mat converted;
  switch (decoded.channels()) {
    case 1:
      pixels.kind = DecodedPixels::Kind::Gray;
      converted = decoded;
      break;
    case 3:
      pixels.kind = DecodedPixels::Kind::RGBX;
      cv::cvtColor(decoded, converted, cv::COLOR_BGR2RGBA);
      break;
    case 4:
      pixels.kind = DecodedPixels::Kind::PremultipliedRGBA;
      cv::cvtColor(decoded, converted, cv::COLOR_BGRA2RGBA);
      // Converting RGBA to mRGBA premultiplies the colour by alpha.
      cv::cvtColor(converted, converted, cv::COLOR_RGBA2mRGBA);
      break;
    default:
      return std::nullopt;
  }
  // The bytes are copied out as one block, which needs rows with no padding between them.
  if (!converted.isContinuous()) converted = converted.clone();
  pixels.width = static_cast<size_t>(converted.cols);
  pixels.height = static_cast<size_t>(converted.rows);
  pixels.bytes.assign(converted.data, converted.data + converted.total() * converted.elemSize());
  return pixels;
}

}  // namespace

std::optional<PixelSize> readBMPSize(const NSData& data, size_t maxPixels) {
  const auto size = bmpDimensions(data);
  if (!size) return std::nullopt;
  return sizeWithinLimit(size->width, size->height, maxPixels);
}

std::optional<DecodedPixels> decodeBMP(const NSData& data, size_t maxPixels) {
  // The header's size is checked against the limit before OpenCV allocates anything.
  if (!readBMPSize(data, maxPixels)) return std::nullopt;
  return decodeWithOpenCV(data);
}

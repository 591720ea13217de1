// An independent reference for resampled drawing: bilinear interpolation in
// doubles with edge pixels repeated outward, and a pixel counted as covered
// when its centre maps inside the source (left and top edges included).
// OpenCV places positions in fixed point (1/1024 pixel), so a centre within
// that of an edge may fall either way: such pixels are left out of the
// comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

constexpr uint8_t kDoubtful = 128;
constexpr double kEdgeDoubt = 1.0 / 512;

struct ReferenceDrawing {
  cv::Mat pixels;   // same type as the source
  cv::Mat covered;  // 8-bit: 255 covered, 0 not, kDoubtful within reach of an edge
};

// `inverse` maps destination pixel indices to source pixel indices.
inline ReferenceDrawing bilinearReference(const cv::Mat& source, cv::Size size,
                                          const cv::Matx23d& inverse) {
  const int channels = source.channels();
  ReferenceDrawing out{cv::Mat(size, source.type(), cv::Scalar::all(0)),
                       cv::Mat(size, CV_8UC1, cv::Scalar(0))};
  const auto at = [&](int col, int row, int channel) {
    col = std::clamp(col, 0, source.cols - 1);
    row = std::clamp(row, 0, source.rows - 1);
    return static_cast<double>(source.ptr<uint8_t>(row)[col * channels + channel]);
  };
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const double u = inverse(0, 0) * x + inverse(0, 1) * y + inverse(0, 2);
      const double v = inverse(1, 0) * x + inverse(1, 1) * y + inverse(1, 2);
      const auto nearEdge = [](double at, int length) {
        return std::abs(at + 0.5) < kEdgeDoubt || std::abs(at - (length - 0.5)) < kEdgeDoubt;
      };
      if (nearEdge(u, source.cols) || nearEdge(v, source.rows)) {
        out.covered.at<uint8_t>(y, x) = kDoubtful;
        continue;
      }
      if (u < -0.5 || u >= source.cols - 0.5 || v < -0.5 || v >= source.rows - 0.5) continue;
      out.covered.at<uint8_t>(y, x) = 255;
      const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
      const double fu = u - u0, fv = v - v0;
      for (int c = 0; c < channels; ++c) {
        const double value = (1 - fv) * ((1 - fu) * at(u0, v0, c) + fu * at(u0 + 1, v0, c)) +
                             fv * ((1 - fu) * at(u0, v0 + 1, c) + fu * at(u0 + 1, v0 + 1, c));
        out.pixels.ptr<uint8_t>(y)[x * channels + c] = cv::saturate_cast<uint8_t>(value);
      }
    }
  }
  return out;
}

// The largest difference in the first `channels` channels between `drawn`
// and the reference over covered pixels (doubtful ones skipped); -1 when a pixel outside the
// coverage does not hold `untouched`.
inline int maxDifferenceFromReference(const cv::Mat& drawn, const ReferenceDrawing& reference,
                                      int channels, uint8_t untouched) {
  int largest = 0;
  const int stride = drawn.channels(), referenceStride = reference.pixels.channels();
  for (int y = 0; y < drawn.rows; ++y) {
    for (int x = 0; x < drawn.cols; ++x) {
      const uint8_t* d = drawn.ptr<uint8_t>(y) + x * stride;
      const uint8_t* r = reference.pixels.ptr<uint8_t>(y) + x * referenceStride;
      if (reference.covered.at<uint8_t>(y, x) == kDoubtful) continue;
      const bool covered = reference.covered.at<uint8_t>(y, x) != 0;
      for (int c = 0; c < channels; ++c) {
        if (!covered && d[c] != untouched) return -1;
        if (covered) largest = std::max(largest, std::abs(d[c] - r[c]));
      }
    }
  }
  return largest;
}

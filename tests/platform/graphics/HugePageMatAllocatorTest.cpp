#include "platform/graphics/HugePageMatAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// Matrices of every size the allocator tells apart behave as ordinary ones:
// steps laid out back to back, bytes kept, storage shared by copies and
// released by the last of them.
TEST(HugePageMatAllocatorTest, LargeAndSmallMatricesBehaveAsOrdinaryOnes) {
  struct Case {
    int rows, cols, type;
  };
  for (const Case c : {Case{3000, 4000, CV_8UC4}, Case{3000, 4000, CV_8UC3}, Case{2, 3, CV_8UC1},
                       Case{1024, 1024, CV_8UC4}}) {
    cv::Mat matrix;
    matrix.allocator = &HugePageMatAllocator::shared();
    matrix.create(c.rows, c.cols, c.type);
    ASSERT_TRUE(matrix.isContinuous());
    EXPECT_EQ(matrix.step[0], static_cast<size_t>(c.cols) * matrix.elemSize());
    const size_t bytes = matrix.total() * matrix.elemSize();
    if (bytes >= HugePageMatAllocator::kLargeBufferBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(matrix.data) % (2u << 20), 0u) << "huge-page aligned";
    }
    matrix.setTo(cv::Scalar::all(7));
    matrix.at<uchar>(c.rows - 1, 0) = 9;

    cv::Mat shared = matrix;  // shares the buffer
    matrix.release();
    EXPECT_EQ(shared.at<uchar>(c.rows - 1, 0), 9);
    EXPECT_EQ(shared.at<uchar>(0, 0), 7);
    cv::Mat converted;
    if (c.type == CV_8UC4) cv::cvtColor(shared, converted, cv::COLOR_RGBA2RGB);
  }
}

TEST(HugePageMatAllocatorTest, UserDataIsNeitherCopiedNorFreed) {
  std::vector<uchar> bytes(6, 5);
  cv::Mat matrix(2, 3, CV_8UC1, bytes.data());
  EXPECT_EQ(matrix.data, bytes.data());
  matrix.release();
  EXPECT_EQ(bytes[0], 5);
}

}  // namespace

/*
 * Exercises CVWrapper's panorama calls. Each call turns its arguments into upright three-channel
 * matrices, logs one "matImage: " line per image taken, stores the list as the stitch inputs, logs
 * "stitching..." and returns nullptr. stitchInputsSnapshot reads the stored list, which is shared
 * by the whole process and replaced by each call that gets that far. A missing or empty argument
 * list logs "imageArray is empty" and leaves the stored list as it was. Several tests seed that
 * list with stitchImages first, so they can tell whether it was replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "imaging/CVWrapper.h"
#include "imaging/StitchImages.h"
#include "platform/foundation/NSLog.h"
#include "tests/imaging/ImagingTestSupport.h"

namespace {

std::vector<std::string> linesOf(const LogCapture& capture) { return capture.lines(); }

// The log line expected for an image that is taken, built from that image's own description.
std::string matImageLine(const UIImagePtr& image) { return "matImage: " + image->description(); }

}  // namespace

TEST(CVWrapperPanoramaTest, NoListOrAnEmptyListStopsAtOnce) {
  // Seeds one 2x2 matrix so that the checks at the end can show the empty cases did not touch the
  // stored inputs.
  stitchImages({cv::Mat(2, 2, CV_8UC3)});
  for (const auto& list : {std::optional<std::vector<std::any>>(), std::optional(std::vector<std::any>{})}) {
    LogCapture capture;
    EXPECT_EQ(CVWrapper::processWithArray(list), nullptr);
    EXPECT_EQ(linesOf(capture), std::vector<std::string>{"imageArray is empty"});
  }
  LogCapture capture;
  EXPECT_EQ(CVWrapper::processImageWithOpenCV(nullptr), nullptr);
  // A missing first image ends the pair call at once, even though the second is present, with the
  // same message as an empty list.
  EXPECT_EQ(CVWrapper::processWithOpenCVImage1(nullptr, imageOf(solidBitmap(2, 2, {1, 1, 1}))), nullptr);
  EXPECT_EQ(capture.count("imageArray is empty"), 2u);
  // Only the two empty messages appear: no "stitching..." line, so neither call reached the
  // stitching step.
  EXPECT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(stitchInputsSnapshot().size(), 1u);  // untouched
}

TEST(CVWrapperPanoramaTest, OnlyImagesAreRedrawnUprightAndStored) {
  const auto image = imageOf(solidBitmap(6, 4, {1, 2, 3}), 1, UIImageOrientationLeft);
  LogCapture capture;
  // The string and the integer are skipped without any log line. Only the image is logged and
  // stored.
  EXPECT_EQ(CVWrapper::processWithArray(std::vector<std::any>{std::string("text"), image, 42}), nullptr);
  EXPECT_EQ(linesOf(capture), (std::vector<std::string>{matImageLine(image), "stitching..."}));
  const auto stored = stitchInputsSnapshot();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].type(), CV_8UC3);
  EXPECT_EQ(stored[0].rows, 6);  // upright: 4 wide, 6 high
  EXPECT_EQ(stored[0].cols, 4);
}

TEST(CVWrapperPanoramaTest, AnImageWhosePictureDoesNotDecodeIsPassedOverLikeAMissingOne) {
  const auto image = imageOf(solidBitmap(6, 4, {1, 2, 3}));
  const UIImagePtr undecodable = undecodableImage(8, 6);
  ASSERT_NE(undecodable, nullptr);
  LogCapture capture;
  // The image that does not decode is dropped silently, and only the good image is logged and
  // stored.
  EXPECT_EQ(CVWrapper::processWithArray(std::vector<std::any>{undecodable, image}), nullptr);
  EXPECT_EQ(linesOf(capture), (std::vector<std::string>{matImageLine(image), "stitching..."}));
  EXPECT_EQ(stitchInputsSnapshot().size(), 1u);
}

TEST(CVWrapperPanoramaTest, ListWithoutImagesStitchesNothing) {
  // The seeded matrix shows the difference from an empty list: a list that holds only non-images
  // still logs "stitching..." and replaces the inputs with an empty list.
  stitchImages({cv::Mat(2, 2, CV_8UC3)});
  LogCapture capture;
  EXPECT_EQ(CVWrapper::processWithArray(std::vector<std::any>{1, std::string("x")}), nullptr);
  EXPECT_EQ(linesOf(capture), std::vector<std::string>{"stitching..."});
  EXPECT_TRUE(stitchInputsSnapshot().empty());
}

TEST(CVWrapperPanoramaTest, TwoImagesInArgumentOrderEndingAtTheFirstMissing) {
  const auto first = imageOf(solidBitmap(3, 2, {1, 1, 1}));
  const auto second = imageOf(solidBitmap(5, 4, {2, 2, 2}));
  {
    LogCapture capture;
    EXPECT_EQ(CVWrapper::processWithOpenCVImage1(first, second), nullptr);
    EXPECT_EQ(linesOf(capture),
              (std::vector<std::string>{matImageLine(first), matImageLine(second), "stitching..."}));
    const auto stored = stitchInputsSnapshot();
    ASSERT_EQ(stored.size(), 2u);
    // Column counts 3 then 5 confirm that the argument order is kept.
    EXPECT_EQ(stored[0].cols, 3);
    EXPECT_EQ(stored[1].cols, 5);
  }
  LogCapture capture;
  // A missing second image stops the pair after the first, which is still stored on its own.
  EXPECT_EQ(CVWrapper::processWithOpenCVImage1(first, nullptr), nullptr);
  EXPECT_EQ(linesOf(capture), (std::vector<std::string>{matImageLine(first), "stitching..."}));
  EXPECT_EQ(stitchInputsSnapshot().size(), 1u);
}

TEST(CVWrapperPanoramaTest, ImageWithoutARedrawTakesAnEmptyMatrix) {
  // 24-bit RGB has no drawing context, so its upright redraw gives no image.
  const auto provider = CGDataProviderCreateWithCFData(NSData::dataWithVector(std::vector<uint8_t>(12, 5)));
  const auto image = imageOf(CGImageCreate(2, 2, 8, 24, 6, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNone,
                                           provider, nullptr, false, kCGRenderingIntentDefault),
                             1, UIImageOrientationDown);
  LogCapture capture;
  // The failed redraw still counts as an image: it is logged and stored in its place, as an empty
  // matrix.
  EXPECT_EQ(CVWrapper::processImageWithOpenCV(image), nullptr);
  EXPECT_EQ(linesOf(capture), (std::vector<std::string>{matImageLine(image), "stitching..."}));
  const auto stored = stitchInputsSnapshot();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].empty());
}

TEST(CVWrapperPanoramaTest, LaterCallReplacesTheInputsAndFreesTheOld) {
  CVWrapper::processImageWithOpenCV(imageOf(solidBitmap(8, 8, {1, 1, 1})));
  // Copying a cv::Mat shares its pixel storage and raises its reference count. If the stored list
  // kept its entry after being replaced, the count would stay at 3.
  cv::Mat held = stitchInputsSnapshot().at(0);
  const cv::Mat alias = held;
  EXPECT_EQ(held.u->refcount, 3);  // held, alias, and the stitch inputs
  CVWrapper::processImageWithOpenCV(imageOf(solidBitmap(3, 3, {1, 1, 1})));
  EXPECT_EQ(held.u->refcount, 2);  // the stitch inputs let it go
  EXPECT_EQ(stitchInputsSnapshot().at(0).cols, 3);
}

// Two calls race over the shared inputs: the list left behind must come wholly from one call, 3
// matrices 2 wide or 5 matrices 7 wide, never a mix. Twenty rounds give different interleavings a
// chance to occur.
TEST(CVWrapperPanoramaTest, CallsAtOnceLeaveOneWholeList) {
  const auto small = imageOf(solidBitmap(2, 2, {1, 1, 1}));
  const auto large = imageOf(solidBitmap(7, 7, {1, 1, 1}));
  const std::vector<std::any> smalls(3, std::any(small));
  const std::vector<std::any> larges(5, std::any(large));
  for (int round = 0; round < 20; ++round) {
    std::thread a([&] { CVWrapper::processWithArray(smalls); });
    std::thread b([&] { CVWrapper::processWithArray(larges); });
    a.join();
    b.join();
    const auto stored = stitchInputsSnapshot();
    ASSERT_TRUE(stored.size() == 3 || stored.size() == 5);
    for (const cv::Mat& m : stored) EXPECT_EQ(m.cols, stored.size() == 3 ? 2 : 7);
  }
}

#include "imaging/SimilarityScore.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "imaging/CVWrapper.h"
#include "imaging/DrawingBufferPool.h"
#include "imaging/RgbDifference.h"
#include "imaging/StraightCopy.h"
#include "imaging/UIImageOpenCV.h"

namespace {

// The colour rows of `image` as its RGB matrix would hold them: the bitmap's
// own where drawing is a straight copy (`straight`), else a whole drawing
// held by `drawing`.
RgbRows colourRows(const UIImage& image, const std::optional<RgbRows>& straight, cv::Size shape,
                   PooledDrawing& drawing) {
  if (straight) return *straight;
  // The RGB conversion would only drop the fourth byte, which the sum skips.
  cv::Mat& matrix = drawing.take(shape);
  drawCVMat(image, matrix);
  return RgbRows{matrix.data, matrix.step[0], matrix.elemSize()};
}

// A band of a drawing takes about this much: small beside a whole drawing,
// and large enough that what each band costs apart from its rows (the
// resize's set-up, the rows resized twice at its edges) stays small.
constexpr size_t kBandBytes = size_t{4} << 20;

// The sum of a pair of which at least one is drawn, a band of rows at a
// time: a drawn picture's band is drawn into small storage and summed at
// once, so that no drawing is ever whole in memory and neither is written
// out and read back. nullopt where some band cannot be drawn alone; the
// caller then draws whole pictures.
std::optional<uint64_t> bandedSum(const UIImage& first, const std::optional<RgbRows>& firstStraight,
                                  const UIImage& second, const std::optional<RgbRows>& secondStraight,
                                  cv::Size shape) {
  const int bandRows = std::max(1, static_cast<int>(kBandBytes / (static_cast<size_t>(shape.width) * 4)));
  const cv::Size bandShape(shape.width, std::min(bandRows, shape.height));
  PooledDrawing firstStorage, secondStorage;
  cv::Mat firstBands = firstStraight ? cv::Mat() : firstStorage.take(bandShape);
  cv::Mat secondBands = secondStraight ? cv::Mat() : secondStorage.take(bandShape);
  // Rows [top, bottom) of one picture of the pair: its bitmap's, or a band drawn now.
  const auto rowsOf = [&](const UIImage& image, const std::optional<RgbRows>& straight, cv::Mat& bands, int top,
                          int bottom) -> std::optional<RgbRows> {
    if (straight) return RgbRows{straight->data + static_cast<size_t>(top) * straight->bytesPerRow,
                                 straight->bytesPerRow, straight->bytesPerPixel};
    cv::Mat band = bands.rowRange(0, bottom - top);
    if (!drawCVMatRows(image, top, bottom, band)) return std::nullopt;
    return RgbRows{band.data, band.step[0], band.elemSize()};
  };
  uint64_t sum = 0;
  for (int top = 0; top < shape.height; top += bandRows) {
    const int bottom = std::min(shape.height, top + bandRows);
    const std::optional<RgbRows> firstRows = rowsOf(first, firstStraight, firstBands, top, bottom);
    const std::optional<RgbRows> secondRows = rowsOf(second, secondStraight, secondBands, top, bottom);
    if (!firstRows || !secondRows) return std::nullopt;
    sum += sumOfSquaredRgbDifferences(*firstRows, *secondRows, static_cast<size_t>(shape.width),
                                      static_cast<size_t>(bottom - top));
  }
  return sum;
}

uint64_t pictureSum(const RgbRows& first, const RgbRows& second, cv::Size shape) {
  return sumOfSquaredRgbDifferences(first, second, static_cast<size_t>(shape.width),
                                    static_cast<size_t>(shape.height));
}

NSNumber scoreOfSum(uint64_t sum, cv::Size shape) {
  // Below 2^53 for any picture that fits in memory, so the conversion is
  // exact and the root is the one cv::norm(NORM_L2) takes of the same sum.
  const double norm = std::sqrt(static_cast<double>(sum));
  const double pixelCount = static_cast<double>(shape.height) * static_cast<double>(shape.width);
  return NSNumber::numberWithDouble(norm / pixelCount);
}

}  // namespace

NSNumber similarityScore(const UIImagePtr& first, const UIImagePtr& second, ScorePath path) {
  if (!first || !second) return CVWrapper::missingImageScore();
  // Both decodes settle before the shapes are compared: an image whose body
  // does not decode is missing, whatever size its header promised.
  // Held to the end: the rows below may borrow the bitmaps' bytes.
  const CGImageRef firstBitmap = first->CGImage();
  const CGImageRef secondBitmap = second->CGImage();
  if (!firstBitmap || !secondBitmap) return CVWrapper::missingImageScore();
  const cv::Size shape = CVMatSize(*first);
  if (shape.empty() || shape != CVMatSize(*second)) return CVWrapper::sizeMismatchScore();

  // The reference path draws every picture whole.
  const bool readBitmaps = path == ScorePath::ReadBitmapsWherePossible;
  const std::optional<RgbRows> firstStraight = readBitmaps ? straightCopyRows(*first, *firstBitmap) : std::nullopt;
  const std::optional<RgbRows> secondStraight =
      readBitmaps ? straightCopyRows(*second, *secondBitmap) : std::nullopt;
  if (firstStraight && secondStraight) return scoreOfSum(pictureSum(*firstStraight, *secondStraight, shape), shape);
  if (readBitmaps) {
    if (const auto sum = bandedSum(*first, firstStraight, *second, secondStraight, shape)) {
      return scoreOfSum(*sum, shape);
    }
  }
  PooledDrawing firstDrawing, secondDrawing;
  const RgbRows firstRows = colourRows(*first, firstStraight, shape, firstDrawing);
  const RgbRows secondRows = colourRows(*second, secondStraight, shape, secondDrawing);
  return scoreOfSum(pictureSum(firstRows, secondRows, shape), shape);
}

std::vector<NSNumber> similarityScores(const UIImagePtr& first, std::span<const UIImagePtr> seconds,
                                       ScorePath path) {
  std::vector<NSNumber> scores(seconds.size(), CVWrapper::missingImageScore());
  if (!first) return scores;
  // Held to the end: the rows below borrow the bitmaps' bytes.
  const CGImageRef firstBitmap = first->CGImage();
  if (!firstBitmap) return scores;
  const cv::Size shape = CVMatSize(*first);
  const std::optional<RgbRows> firstRows =
      path == ScorePath::ReadBitmapsWherePossible ? straightCopyRows(*first, *firstBitmap) : std::nullopt;

  // The pairs read straight from both bitmaps, scored together below.
  std::vector<CGImageRef> directBitmaps;
  std::vector<RgbRows> directRows;
  std::vector<size_t> directIndexes;
  for (size_t k = 0; k < seconds.size(); ++k) {
    const UIImagePtr& second = seconds[k];
    const CGImageRef secondBitmap = second ? second->CGImage() : nullptr;
    if (!secondBitmap) continue;  // missing
    if (shape.empty() || shape != CVMatSize(*second)) {
      scores[k] = CVWrapper::sizeMismatchScore();
      continue;
    }
    const std::optional<RgbRows> secondRows =
        firstRows ? straightCopyRows(*second, *secondBitmap) : std::nullopt;
    if (secondRows) {
      directBitmaps.push_back(secondBitmap);
      directRows.push_back(*secondRows);
      directIndexes.push_back(k);
      continue;
    }
    try {
      scores[k] = similarityScore(first, second, path);
    } catch (const std::exception&) {
      scores[k] = CVWrapper::missingImageScore();
    }
  }
  if (directRows.empty()) return scores;
  std::vector<uint64_t> sums(directRows.size());
  sumsOfSquaredRgbDifferences(*firstRows, directRows, static_cast<size_t>(shape.width),
                              static_cast<size_t>(shape.height), sums);
  for (size_t d = 0; d < sums.size(); ++d) scores[directIndexes[d]] = scoreOfSum(sums[d], shape);
  return scores;
}

// SimilarityScore: the computation behind CVWrapper::calculateSimilarity
// (see CVWrapper.h for the score and its sentinels), with the choice of how
// pixels are read left open to tests.
//
// The sentinels come before any pixel is drawn: missingImageScore answers
// for a null image and for an image whose stored bitmap cannot be had (a
// body that does not decode, memory that cannot be had), which would
// otherwise draw as a blank matrix and look identical to any other blank;
// then, with both bitmaps settled, sizeMismatchScore follows from the two
// images' sizes alone (CVMatSize), so differently shaped images are not
// drawn.
//
// Nothing is cached: every call reads both images' pixels anew, at full
// size. Thread-safe; OpenCV's allocation errors propagate.
#pragma once

#include <span>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIImage.h"

enum class ScorePath {
  // Reads a stored bitmap directly wherever drawing it would copy its bytes
  // unchanged (StraightCopy.h); draws the others.
  ReadBitmapsWherePossible,
  // Draws both images into RGBX matrices; the reference the direct reads
  // must match bit for bit.
  DrawEveryImage,
};

NSNumber similarityScore(const UIImagePtr& first, const UIImagePtr& second, ScorePath path);

// The scores of `first` against each of `seconds`, each the number
// similarityScore(first, second, path) gives, kind and bits included. The
// pairs whose pictures are read straight from both bitmaps share one pass
// over `first`'s rows, in strips that stay in the processor's cache while
// every second picture's strip is read, so that `first` is read from memory
// once for them all. A pair whose drawings cannot be allocated answers
// missingImageScore (its picture could not be had), and the other pairs are
// still scored. Nothing else throws.
std::vector<NSNumber> similarityScores(const UIImagePtr& first, std::span<const UIImagePtr> seconds,
                                       ScorePath path);

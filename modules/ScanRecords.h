// The records of the duplicate and similar scan (see RCTOpenCvModule.h).
//
// - LoadedImageEntry: one fetched photo as the load phase keeps it: its
//   identifier, its creation date (absent when the asset has none) and its
//   image (null when no data came or their header does not read). The image
//   keeps its encoded bytes and decodes its pixels when first drawn; an image
//   whose body does not decode draws as none. Holding many entries does not
//   hold many bitmaps.
// - PairRecord: one compared pair with its score and its classification; a
//   pair is exactly one of duplicate, similar or neither. toValue() gives the
//   dictionary handed to the script, with all five keys.
//
// Plain value types; copies are independent. Entries share their image.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"

struct LoadedImageEntry {
  std::string path;
  std::optional<NSDate> creationDate;
  UIImagePtr image;
};

struct PairRecord {
  // A pair scoring below this (and not exactly 0) is similar.
  static constexpr double kSimilarThreshold = 0.02;

  // Classifies `similarity` by its value read as a double: exactly 0 is a
  // duplicate, below kSimilarThreshold similar, anything else neither (the
  // sentinel scores included).
  static PairRecord classify(std::string imagepath1, std::string imagepath2, NSNumber similarity);

  bool isNeither() const { return !isduplicate && !issimilar; }
  Value toValue() const;

  std::string imagepath1;
  std::string imagepath2;
  NSNumber similarity;  // exactly as scored, kind included
  bool isduplicate;
  bool issimilar;

  friend bool operator==(const PairRecord&, const PairRecord&) = default;
};

/*
 * Classifies a scored pair as duplicate, similar or neither, and turns the record into the
 * dictionary handed to the script.
 */
#include "modules/ScanRecords.h"

#include <utility>

PairRecord PairRecord::classify(std::string imagepath1, std::string imagepath2, NSNumber similarity) {
  const double score = similarity.doubleValue();
  // Only exactly 0 is a duplicate: 0.01 is similar, and 0.02 or a NaN score is neither, since both
  // comparisons come out false.
  const bool duplicate = score == 0.0;
  const bool similar = !duplicate && score < kSimilarThreshold;
  return PairRecord{std::move(imagepath1), std::move(imagepath2), similarity, duplicate, similar};
}

Value PairRecord::toValue() const {
  Value record = Value::object();
  record["imagepath1"] = imagepath1;
  record["imagepath2"] = imagepath2;
  record["similarity"] = similarity.toValue();
  record["isduplicate"] = isduplicate;
  record["issimilar"] = issimilar;
  return record;
}

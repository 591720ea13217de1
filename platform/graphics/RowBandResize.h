// RowBandResize: some rows of a bilinear resize, computed from only the
// source rows they need, bit for bit the rows the whole resize gives.
//
// A picture drawn in bands (a score that compares two stretched pictures a
// band of rows at a time, so that neither drawing is ever whole in memory)
// would otherwise resize the whole picture for every band. cv::resize
// computes each destination row from two source rows, with weights that
// depend on the row's index and the two heights alone, so a band of rows is
// the resize of a band of source rows wherever the band's own heights give
// the same scale and its first row the same offset: its bounds lie on whole
// multiples of the heights' ratio (4 rows of 3000 stretched to 4000 start
// on a source row, say), a few such steps wider than the band itself so
// that rows near its edges read the same neighbours, not repeated edges.
//
// Guarded by a probe, not by knowledge of OpenCV's arithmetic: a narrow
// picture of random rows with the same heights and the same scales along
// both axes is resized whole (once per shape, kept in a small cache) and in
// the same band; the band is drawn this way only where the probe's rows come
// out the same, byte for byte. Otherwise the caller resizes the whole
// picture.
//
// Internal to the graphics layer. Thread-safe (the probe cache is locked).
// OpenCV's allocation errors propagate.
#pragma once

#include <opencv2/core.hpp>

class RowBandResize {
 public:
  // Rows [first, last) of cv::resize(source, out, size, 0, 0, INTER_LINEAR)
  // into `destination` (last - first rows of size.width pixels of source's
  // type, borrowed, not reallocated). False, with nothing written, where the
  // band cannot be drawn apart from the whole.
  static bool resizeRows(const cv::Mat& source, cv::Size size, int first, int last, cv::Mat& destination);

  // Whether resizeRows would draw rows [first, last) of such a resize of a
  // source of `sourceSize` and `type`.
  static bool canResizeRows(cv::Size sourceSize, int type, cv::Size size, int first, int last);
};

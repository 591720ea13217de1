// The panorama path's stitch step and its process-wide list of inputs.
//
// stitchImages combines nothing: it replaces the contents of the stitch
// inputs with the given matrices (sharing their pixels, copying none) and
// returns an empty matrix. The inputs live for the whole process, guarded by
// a lock of their own, so that two calls at once leave the whole list of one
// of them. Thread-safe.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

cv::Mat stitchImages(const std::vector<cv::Mat>& images);

// A copy of the current stitch inputs (the matrices share their pixels).
std::vector<cv::Mat> stitchInputsSnapshot();

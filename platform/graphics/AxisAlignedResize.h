// AxisAlignedResize: draws an opaque image whose mapping keeps the axes
// (scaled, quarter-turned or mirrored, as a photo tagged with an orientation
// is when it is drawn stretched into its matrix, or an image of scale 2) by
// one cv::resize of its colour, without the alpha and coverage planes that
// compositing would need.
//
// Drawing model of this path: the picture is resampled bilinearly with its
// pixel centres aligned to the destination's (OpenCV's resize convention;
// edge pixels repeat outward), and it replaces exactly the destination
// pixels whose centres lie inside the picture's mapped rectangle, its left
// and top edges included and its right and bottom edges not. cv::resize
// rounds positions differently from cv::warpAffine, so its colours may
// differ from the composited warp's by a few levels (at most 5 per channel,
// 3 seen on noise), while staying within 2 of exact bilinear interpolation
// (1 seen); the pixels drawn are the same wherever no pixel centre falls
// within about 1/1000 pixel of an edge. cv::resize has no limit on the
// source's size. Where a context shows only some rows of such a picture
// drawn unturned, only those rows are resized (RowBandResize), as the whole
// resize gives them.
//
// Internal to the graphics layer. A plan is a plain value; draw reads the
// image and writes the context only. Not thread-safe beyond the context.
#pragma once

#include <optional>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/ContextPixels.h"
#include "platform/graphics/PixelMapping.h"

class AxisAlignedResize {
 public:
  // nullopt unless the mapping keeps the axes, puts the picture's top left
  // edge half a pixel before a whole destination index (as a resize does),
  // mirrors only along an axis whose drawn length is whole pixels, and
  // yields at least one pixel along each axis.
  static std::optional<AxisAlignedResize> plan(const PixelMapping& mapping);

  // The image must be opaque (no alpha).
  void draw(const CGImage& image, ContextPixels& target) const;

  // The pixels within `bounds` that draw replaces, every byte of each set
  // from the picture alone, whatever they held before.
  cv::Rect replacedRegion(cv::Rect bounds) const { return drawn_ & bounds; }

  // Whether draw into `target` resizes only the rows the target shows
  // (RowBandResize), or the picture is shown whole: a picture drawn band by
  // band then costs about one whole drawing.
  bool drawsOnlyVisibleRows(const CGImage& image, const ContextPixels& target) const;

 private:
  // One source axis: how it scales, whether it runs backwards in the
  // destination, and how many pixels resize makes along it.
  struct Axis {
    double scale;
    bool reversed;
    int resizedLength;
  };

  AxisAlignedResize() = default;
  // Unturned, unmirrored, and drawn at the size resize makes: resized with
  // the drawn size as its own, straight into the context.
  bool resizesStraightIntoTheContext() const;

  bool crossed_ = false;  // source columns run along destination rows
  Axis columns_{};        // the source's horizontal axis
  Axis rows_{};           // the source's vertical axis
  cv::Rect drawn_;        // destination pixels whose centres the picture covers
};

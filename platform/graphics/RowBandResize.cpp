#include "platform/graphics/RowBandResize.h"

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <opencv2/imgproc.hpp>
#include <tuple>

namespace {

// The rows a band is resized in, and the source rows they come from: both
// bounded by whole steps of the heights' ratio, so that the band's own
// heights give the whole resize's scale and offset.
struct Window {
  int first;        // destination rows [first, last)
  int last;
  int sourceFirst;  // source rows [sourceFirst, sourceLast)
  int sourceLast;
};

std::optional<Window> windowFor(int sourceHeight, int height, int first, int last) {
  if (first < 0 || last > height || first >= last || sourceHeight <= 0) return std::nullopt;
  const int divisor = std::gcd(sourceHeight, height);
  const int stepRows = height / divisor;
  const int stepSourceRows = sourceHeight / divisor;
  // Each destination row reads two neighbouring source rows, the first of
  // them up to a row before the band's first: enough whole steps around the
  // band that its edge rows read inside the window.
  const int margin = (2 + stepSourceRows - 1) / stepSourceRows;
  const int64_t windowFirst = std::max<int64_t>(0, (int64_t{first} / stepRows - margin) * stepRows);
  const int64_t windowLast =
      std::min<int64_t>(height, ((int64_t{last} + stepRows - 1) / stepRows + margin) * stepRows);
  // A window of most of the picture saves nothing over the whole.
  if (2 * (windowLast - windowFirst) > height) return std::nullopt;
  return Window{static_cast<int>(windowFirst), static_cast<int>(windowLast),
                static_cast<int>(windowFirst / stepRows * stepSourceRows),
                static_cast<int>(windowLast / stepRows * stepSourceRows)};
}

// Resizes the window's source rows into `resized`, whose storage is reused
// when it already has the size.
void resizeWindow(const cv::Mat& source, int width, const Window& window, cv::Mat& resized) {
  cv::resize(source.rowRange(window.sourceFirst, window.sourceLast), resized,
             cv::Size(width, window.last - window.first), 0, 0, cv::INTER_LINEAR);
}

// A narrow picture of random rows, with the heights of a resize and its
// scale along both axes, resized whole: what a band of it must reproduce.
struct Probe {
  cv::Mat source;
  cv::Mat whole;
  // The bands found to match, so that the pictures of a library, drawn in
  // the same bands over and over, are probed once.
  mutable std::mutex provenMutex;
  mutable std::set<std::pair<int, int>> proven;  // guarded by provenMutex
};

// Probes by shape: a few shapes are drawn over and over (the photos of one
// library), so the last few are kept.
class ProbeCache {
 public:
  static ProbeCache& shared() {
    static ProbeCache cache;
    return cache;
  }

  // Null where no narrow picture has the same scale across (a width ratio
  // that does not reduce to small terms).
  std::shared_ptr<const Probe> probeFor(cv::Size sourceSize, cv::Size size, int type) {
    const int divisor = std::gcd(sourceSize.width, size.width);
    const int sourceWidth = sourceSize.width / divisor, width = size.width / divisor;
    if (std::max(sourceWidth, width) > kLargestReducedWidth) return nullptr;
    // Wide enough that rows which differ are all but sure to differ somewhere.
    const int widen = std::max(1, kProbeColumns / std::min(sourceWidth, width));
    const Key key{sourceSize.height, size.height, sourceWidth, width, type};
    {
      std::lock_guard lock(mutex_);
      for (auto entry = probes_.begin(); entry != probes_.end(); ++entry) {
        if (entry->first != key) continue;
        probes_.splice(probes_.begin(), probes_, entry);
        return entry->second;
      }
    }
    auto probe = std::make_shared<Probe>();
    probe->source.create(sourceSize.height, sourceWidth * widen, type);
    cv::RNG random(0x51ce5u);
    random.fill(probe->source, cv::RNG::UNIFORM, 0, 256);
    cv::resize(probe->source, probe->whole, cv::Size(width * widen, size.height), 0, 0, cv::INTER_LINEAR);
    std::lock_guard lock(mutex_);
    probes_.emplace_front(key, probe);
    if (probes_.size() > kKeptProbes) probes_.pop_back();
    return probe;
  }

 private:
  using Key = std::tuple<int, int, int, int, int>;  // heights, reduced widths, type
  static constexpr int kLargestReducedWidth = 256;
  static constexpr int kProbeColumns = 32;
  static constexpr size_t kKeptProbes = 8;

  std::mutex mutex_;
  std::list<std::pair<Key, std::shared_ptr<const Probe>>> probes_;  // most recent first; guarded by mutex_
};

// The window for rows [first, last), where the probe's band matches its
// whole resize row for row.
std::optional<Window> provenWindow(cv::Size sourceSize, cv::Size size, int type, int first, int last) {
  const std::optional<Window> window = windowFor(sourceSize.height, size.height, first, last);
  if (!window) return std::nullopt;
  const std::shared_ptr<const Probe> probe = ProbeCache::shared().probeFor(sourceSize, size, type);
  if (!probe) return std::nullopt;
  {
    std::lock_guard lock(probe->provenMutex);
    if (probe->proven.contains({first, last})) return window;
  }
  cv::Mat band;
  resizeWindow(probe->source, probe->whole.cols, *window, band);
  const cv::Mat bandRows = band.rowRange(first - window->first, last - window->first);
  const cv::Mat wholeRows = probe->whole.rowRange(first, last);
  for (int row = 0; row < bandRows.rows; ++row) {
    const uchar* a = bandRows.ptr(row);
    const uchar* b = wholeRows.ptr(row);
    if (!std::equal(a, a + bandRows.cols * bandRows.elemSize(), b)) return std::nullopt;
  }
  std::lock_guard lock(probe->provenMutex);
  probe->proven.emplace(first, last);
  return window;
}

}  // namespace

bool RowBandResize::canResizeRows(cv::Size sourceSize, int type, cv::Size size, int first, int last) {
  return provenWindow(sourceSize, size, type, first, last).has_value();
}

bool RowBandResize::resizeRows(const cv::Mat& source, cv::Size size, int first, int last,
                               cv::Mat& destination) {
  const std::optional<Window> window = provenWindow(source.size(), size, source.type(), first, last);
  if (!window) return false;
  // Bands follow one another on a thread: each resizes into the last one's storage.
  thread_local cv::Mat resized;
  resizeWindow(source, size.width, *window, resized);
  resized.rowRange(first - window->first, last - window->first).copyTo(destination);
  return true;
}

#include "platform/media/HeifTransforms.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/media/IsoBoxes.h"

namespace {

// The bytes of a box's content, or none when they do not all read.
std::optional<std::vector<uint8_t>> contentOf(const IsoByteSource& source, const IsoBox& box) {
  std::vector<uint8_t> content(box.end - box.payload);
  if (!source.read(box.payload, content.data(), content.size())) return std::nullopt;
  return content;
}

// A cursor over a box's content that answers none once it runs out.
class Fields {
 public:
  explicit Fields(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  std::optional<uint64_t> next(size_t count) {
    if (count > bytes_.size() - at_) return std::nullopt;
    const uint64_t value = isoBigEndian(bytes_.data() + at_, count);
    at_ += count;
    return value;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

std::optional<uint32_t> primaryItem(const IsoByteSource& source, const IsoBox& meta) {
  const auto pitm = findIsoBox(source, meta.payload + 4, meta.end, "pitm");
  if (!pitm) return std::nullopt;
  const auto content = contentOf(source, *pitm);
  if (!content) return std::nullopt;
  Fields fields(*content);
  const auto versionAndFlags = fields.next(4);
  if (!versionAndFlags) return std::nullopt;
  const auto item = fields.next((*versionAndFlags >> 24) == 0 ? 2 : 4);
  if (!item) return std::nullopt;
  return static_cast<uint32_t>(*item);
}

// The 1-based property indices associated with `item`, in the order listed
// (0 stands for no property and is skipped).
std::vector<uint32_t> propertiesOf(const IsoByteSource& source, const IsoBox& iprp, uint32_t item) {
  std::vector<uint32_t> indices;
  for (const IsoBox& box : isoBoxesIn(source, iprp.payload, iprp.end)) {
    if (box.typeName() != "ipma") continue;
    const auto content = contentOf(source, box);
    if (!content) break;
    Fields fields(*content);
    const auto versionAndFlags = fields.next(4);
    const auto entries = fields.next(4);
    if (!versionAndFlags || !entries) break;
    const bool longItemIds = (*versionAndFlags >> 24) != 0;
    const bool longIndices = (*versionAndFlags & 1) != 0;
    for (uint64_t entry = 0; entry < *entries; ++entry) {
      const auto id = fields.next(longItemIds ? 4 : 2);
      const auto count = fields.next(1);
      if (!id || !count) break;
      for (uint64_t i = 0; i < *count; ++i) {
        const auto association = fields.next(longIndices ? 2 : 1);
        if (!association) break;
        // The top bit marks the property as essential; the rest is the index.
        const uint32_t index = static_cast<uint32_t>(*association & (longIndices ? 0x7FFF : 0x7F));
        if (*id == item && index != 0) indices.push_back(index);
      }
    }
  }
  return indices;
}

std::optional<HeifTransform> transformOf(const IsoByteSource& source, const IsoBox& property) {
  const std::string_view type = property.typeName();
  if (type != "irot" && type != "imir" && type != "clap") return std::nullopt;
  const auto content = contentOf(source, property);
  if (!content || content->empty()) return std::nullopt;
  HeifTransform transform;
  if (type == "irot") {
    transform.kind = HeifTransform::Kind::Rotation;
    transform.anticlockwiseQuarterTurns = (*content)[0] & 3;
    return transform;
  }
  if (type == "imir") {
    transform.kind = HeifTransform::Kind::Mirror;
    transform.mirrorAxis = (*content)[0] & 1;
    return transform;
  }
  if (type == "clap") {
    Fields fields(*content);
    int64_t values[8];
    for (int64_t& value : values) {
      const auto field = fields.next(4);
      if (!field) return std::nullopt;
      value = static_cast<int64_t>(*field);
    }
    transform.kind = HeifTransform::Kind::CleanAperture;
    transform.widthN = values[0], transform.widthD = values[1];
    transform.heightN = values[2], transform.heightD = values[3];
    // The offsets' numerators are signed.
    transform.horizontalOffsetN = static_cast<int32_t>(values[4]), transform.horizontalOffsetD = values[5];
    transform.verticalOffsetN = static_cast<int32_t>(values[6]), transform.verticalOffsetD = values[7];
    return transform;
  }
  return std::nullopt;
}

// How a transform moves a pixel, on coordinates centred on the picture (x
// to the right, y down): (x, y) -> (xx x + xy y, yx x + yy y).
struct Turn {
  int xx, xy, yx, yy;
  friend bool operator==(const Turn&, const Turn&) = default;
  // This turn after `first`.
  Turn after(const Turn& first) const {
    return {xx * first.xx + xy * first.yx, xx * first.xy + xy * first.yy, yx * first.xx + yy * first.yx,
            yx * first.xy + yy * first.yy};
  }
  bool swapsSides() const { return xx == 0; }
};

constexpr Turn kUnturned{1, 0, 0, 1};
constexpr Turn kAnticlockwiseQuarter{0, 1, -1, 0};
constexpr Turn kTopBottomFlip{1, 0, 0, -1};
constexpr Turn kLeftRightFlip{-1, 0, 0, 1};

// The turn each EXIF orientation (1 to 8) calls for.
constexpr Turn kByExif[] = {
    {1, 0, 0, 1},    // 1 as stored
    {-1, 0, 0, 1},   // 2 left-right flip
    {-1, 0, 0, -1},  // 3 half turn
    {1, 0, 0, -1},   // 4 top-bottom flip
    {0, 1, 1, 0},    // 5 transpose
    {0, -1, 1, 0},   // 6 quarter turn clockwise
    {0, -1, -1, 0},  // 7 transverse
    {0, 1, -1, 0},   // 8 quarter turn anticlockwise
};

Turn turnOf(const HeifTransform& transform) {
  switch (transform.kind) {
    case HeifTransform::Kind::Rotation: {
      Turn turn = kUnturned;
      for (int i = 0; i < transform.anticlockwiseQuarterTurns; ++i) turn = kAnticlockwiseQuarter.after(turn);
      return turn;
    }
    case HeifTransform::Kind::Mirror: return transform.mirrorAxis == 0 ? kTopBottomFlip : kLeftRightFlip;
    case HeifTransform::Kind::CleanAperture: break;
  }
  return kUnturned;
}

}  // namespace

std::vector<HeifTransform> readHeifPrimaryTransforms(std::span<const uint8_t> file) {
  const IsoMemorySource source(file);
  const auto meta = findIsoBox(source, 0, source.size(), "meta");
  if (!meta || meta->end - meta->payload < 4) return {};
  const auto item = primaryItem(source, *meta);
  const auto iprp = findIsoBox(source, meta->payload + 4, meta->end, "iprp");
  if (!item || !iprp) return {};
  const auto ipco = findIsoBox(source, iprp->payload, iprp->end, "ipco");
  if (!ipco) return {};
  const std::vector<IsoBox> properties = isoBoxesIn(source, ipco->payload, ipco->end);
  std::vector<HeifTransform> transforms;
  for (const uint32_t index : propertiesOf(source, *iprp, *item)) {
    if (index > properties.size()) continue;
    if (auto transform = transformOf(source, properties[index - 1])) transforms.push_back(*transform);
  }
  return transforms;
}

int heifExifOrientation(const std::vector<HeifTransform>& transforms) {
  Turn turn = kUnturned;
  for (const HeifTransform& transform : transforms) turn = turnOf(transform).after(turn);
  const auto found = std::find(std::begin(kByExif), std::end(kByExif), turn);
  return static_cast<int>(found - std::begin(kByExif)) + 1;  // every product of these is one of the eight
}

std::optional<HeifCrop> heifCrop(const std::vector<HeifTransform>& transforms, int64_t codedWidth,
                                 int64_t codedHeight) {
  HeifCrop crop{0, 0, codedWidth, codedHeight};
  Turn turn = kUnturned;
  for (const HeifTransform& transform : transforms) {
    if (transform.kind != HeifTransform::Kind::CleanAperture) {
      turn = turnOf(transform).after(turn);
      continue;
    }
    if (transform.widthD <= 0 || transform.heightD <= 0 || transform.horizontalOffsetD <= 0 ||
        transform.verticalOffsetD <= 0) {
      return std::nullopt;
    }
    // The picture as shown at this point, and the aperture on it: centred on
    // the picture's centre moved by the offsets, rounded as libheif rounds.
    const int64_t shownWidth = turn.swapsSides() ? crop.height : crop.width;
    const int64_t shownHeight = turn.swapsSides() ? crop.width : crop.height;
    const auto side = [](int64_t n, int64_t d) { return static_cast<int64_t>(std::llround(double(n) / double(d))); };
    const auto start = [](int64_t shown, int64_t kept, int64_t offsetN, int64_t offsetD) {
      const double centre = double(offsetN) / double(offsetD) + double(shown - 1) / 2;
      return static_cast<int64_t>(std::floor(centre - double(kept - 1) / 2));
    };
    const int64_t keptWidth = side(transform.widthN, transform.widthD);
    const int64_t keptHeight = side(transform.heightN, transform.heightD);
    int64_t left = start(shownWidth, keptWidth, transform.horizontalOffsetN, transform.horizontalOffsetD);
    int64_t top = start(shownHeight, keptHeight, transform.verticalOffsetN, transform.verticalOffsetD);
    // An aperture reaching past the picture keeps what lies inside it.
    int64_t right = std::min(left + keptWidth, shownWidth), bottom = std::min(top + keptHeight, shownHeight);
    left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
    if (keptWidth <= 0 || keptHeight <= 0 || right <= left || bottom <= top) return std::nullopt;

    // Its first and last pixels, back in the picture as stored: doubled
    // centred coordinates keep the half-pixel centres whole.
    int64_t storedLeft = INT64_MAX, storedTop = INT64_MAX, storedRight = INT64_MIN, storedBottom = INT64_MIN;
    for (const auto& [u, v] : {std::pair{left, top}, std::pair{right - 1, bottom - 1}}) {
      const int64_t shownX = 2 * u - (shownWidth - 1), shownY = 2 * v - (shownHeight - 1);
      // The inverse of a turn is its transpose.
      const int64_t x = turn.xx * shownX + turn.yx * shownY, y = turn.xy * shownX + turn.yy * shownY;
      const int64_t storedX = (x + crop.width - 1) / 2, storedY = (y + crop.height - 1) / 2;
      storedLeft = std::min(storedLeft, storedX), storedRight = std::max(storedRight, storedX);
      storedTop = std::min(storedTop, storedY), storedBottom = std::max(storedBottom, storedY);
    }
    crop = {crop.x + storedLeft, crop.y + storedTop, storedRight - storedLeft + 1, storedBottom - storedTop + 1};
  }
  return crop;
}

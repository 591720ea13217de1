#include "tests/platform/uikit/GifFixtures.h"

#include <gif_lib.h>

#include <memory>
#include <stdexcept>

namespace fixtures {
namespace {

int appendTo(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

using ColourMap = std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)>;

// giflib wants a table of a power of two entries; the rest are black.
ColourMap colourMapOf(const std::vector<std::array<uint8_t, 3>>& table) {
  if (table.empty()) return ColourMap(nullptr, GifFreeMapObject);
  int size = 2;
  while (size < static_cast<int>(table.size())) size *= 2;
  ColourMap map(GifMakeMapObject(size, nullptr), GifFreeMapObject);
  for (size_t i = 0; i < table.size(); ++i) map->Colors[i] = {table[i][0], table[i][1], table[i][2]};
  return map;
}

void check(int result) {
  if (result != GIF_OK) throw std::runtime_error("giflib refused a GIF fixture");
}

// The order giflib takes an interlaced frame's rows in: every 8th from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> rowOrder(const GifFrame& frame) {
  std::vector<int> rows;
  if (!frame.interlaced) {
    for (int y = 0; y < frame.height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < frame.height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

}  // namespace

NSDataPtr gifAnimation(int screenWidth, int screenHeight, const std::vector<std::array<uint8_t, 3>>& globalTable,
                       const std::vector<GifFrame>& frames) {
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, appendTo, &error);
  if (!gif) throw std::runtime_error("giflib cannot open a GIF fixture");
  try {
    const ColourMap global = colourMapOf(globalTable);
    EGifSetGifVersion(gif, true);
    check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global.get()));
    for (const GifFrame& frame : frames) {
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, frame.transparentIndex};
      GifByteType extension[4];
      EGifGCBToExtension(&control, extension);
      check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));
      const ColourMap local = colourMapOf(frame.colourTable);
      // giflib keeps a copy of the last frame's own table and, when the next
      // frame has none, drops the pointer without freeing it.
      if (!local && gif->Image.ColorMap) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
      }
      check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local.get()));
      for (const int y : rowOrder(frame)) {
        std::vector<GifPixelType> row(frame.indices.begin() + y * frame.width,
                                      frame.indices.begin() + (y + 1) * frame.width);
        check(EGifPutLine(gif, row.data(), frame.width));
      }
    }
  } catch (...) {
    EGifCloseFile(gif, &error);
    throw;
  }
  check(EGifCloseFile(gif, &error));
  return NSData::dataWithVector(std::move(bytes));
}

}  // namespace fixtures

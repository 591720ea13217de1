// GIF through giflib: the first frame only, placed on its logical screen,
// transparent outside the frame and at the transparent index of the frame's
// graphic control extension, in the colours of the frame's own table or
// else the global one; every palette size from 2 to 256 colours.
//
// Where giflib's defaults break the rule that the bitmap holds the picture
// as the file shows it: it hands an interlaced frame's rows over in the
// order they are stored, which is not the picture's, so readFrameRows puts
// them back in place.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/uikit/ImageDecoding.h"

namespace {

struct Reader {
  const NSData& data;
  size_t offset = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(wanted), reader->data.length() - reader->offset);
  std::memcpy(into, reader->data.bytes() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

void closeGif(GifFileType* gif) {
  int error = 0;
  DGifCloseFile(gif, &error);
}

// Reads the first frame's rows into `indices` (frame width x height),
// undoing GIF interlacing.
bool readFrameRows(GifFileType* gif, int width, int height, std::vector<GifPixelType>& indices) {
  indices.assign(static_cast<size_t>(width) * height, 0);
  const auto row = [&](int y) { return indices.data() + static_cast<size_t>(y) * width; };
  if (gif->Image.Interlace) {
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < height; y += kStep[pass]) {
        if (DGifGetLine(gif, row(y), width) != GIF_OK) return false;
      }
    }
    return true;
  }
  for (int y = 0; y < height; ++y) {
    if (DGifGetLine(gif, row(y), width) != GIF_OK) return false;
  }
  return true;
}

using GifHandle = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

// A GIF read up to its first frame's descriptor, the part both the size read
// and the decoder need.
struct FirstFrame {
  GifHandle gif{nullptr, closeGif};
  int transparentIndex = NO_TRANSPARENT_COLOR;
  int screenWidth = 0;   // the logical screen, or the frame's where the
  int screenHeight = 0;  // screen declares no size
};

std::optional<FirstFrame> readUpToFirstFrame(Reader& reader, size_t maxPixels) {
  FirstFrame first;
  int error = 0;
  first.gif.reset(DGifOpen(&reader, readFromMemory, &error));
  GifFileType* gif = first.gif.get();
  if (!gif) return std::nullopt;

  GifRecordType record;
  do {
    if (DGifGetRecordType(gif, &record) != GIF_OK) return std::nullopt;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return std::nullopt;
      while (block != nullptr) {
        if (code == GRAPHICS_EXT_FUNC_CODE) {
          GraphicsControlBlock control;
          if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            first.transparentIndex = control.TransparentColor;
          }
        }
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return std::nullopt;
      }
    }
  } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
  if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) return std::nullopt;

  const GifImageDesc& frame = gif->Image;
  first.screenWidth = gif->SWidth > 0 ? gif->SWidth : frame.Width;
  first.screenHeight = gif->SHeight > 0 ? gif->SHeight : frame.Height;
  if (!withinPixelLimit(first.screenWidth, first.screenHeight, maxPixels) ||
      !withinPixelLimit(frame.Width, frame.Height, maxPixels)) {
    return std::nullopt;
  }
  return first;
}

}  // namespace

std::optional<PixelSize> readGIFSize(const NSData& data, size_t maxPixels) {
  Reader reader{data};
  const auto first = readUpToFirstFrame(reader, maxPixels);
  if (!first) return std::nullopt;
  return PixelSize{static_cast<size_t>(first->screenWidth), static_cast<size_t>(first->screenHeight)};
}

// The first frame only, placed on its logical screen; pixels outside the
// frame and of the transparent colour are transparent.
std::optional<DecodedPixels> decodeGIF(const NSData& data, size_t maxPixels) {
  Reader reader{data};
  auto first = readUpToFirstFrame(reader, maxPixels);
  if (!first) return std::nullopt;
  GifFileType* gif = first->gif.get();
  const GifImageDesc frame = gif->Image;
  const int screenWidth = first->screenWidth;
  const int screenHeight = first->screenHeight;
  const int transparentIndex = first->transparentIndex;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return std::nullopt;
  std::vector<GifPixelType> indices;
  if (!readFrameRows(gif, frame.Width, frame.Height, indices)) return std::nullopt;

  DecodedPixels pixels;
  const bool coversScreen = frame.Left == 0 && frame.Top == 0 && frame.Width == screenWidth &&
                            frame.Height == screenHeight;
  pixels.kind = coversScreen && transparentIndex == NO_TRANSPARENT_COLOR
                    ? DecodedPixels::Kind::RGBX
                    : DecodedPixels::Kind::PremultipliedRGBA;
  pixels.width = static_cast<size_t>(screenWidth);
  pixels.height = static_cast<size_t>(screenHeight);
  pixels.bytes.assign(pixels.width * pixels.height * 4, 0);
  for (int y = 0; y < frame.Height; ++y) {
    const int screenY = frame.Top + y;
    if (screenY < 0 || screenY >= screenHeight) continue;
    for (int x = 0; x < frame.Width; ++x) {
      const int screenX = frame.Left + x;
      const int index = indices[static_cast<size_t>(y) * frame.Width + x];
      if (screenX < 0 || screenX >= screenWidth || index == transparentIndex) continue;
      const GifColorType colour = colours->Colors[std::min(index, colours->ColorCount - 1)];
      uint8_t* out = pixels.bytes.data() + (static_cast<size_t>(screenY) * pixels.width + screenX) * 4;
      out[0] = colour.Red, out[1] = colour.Green, out[2] = colour.Blue, out[3] = 255;
    }
  }
  return pixels;
}

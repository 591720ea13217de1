/*
 * Builds WebP byte streams for decoding tests with libwebp and libwebpmux. Each frame is first
 * encoded losslessly to a bare bitstream; then a mux holding the canvas, animation parameters and
 * frames, or a still image with ICC and EXIF chunks, assembles the container, which is copied into
 * NSData. Any libwebp failure throws, and the mux is still freed by its unique_ptr.
 */
#include "tests/platform/uikit/WebPFixtures.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <stdexcept>

namespace fixtures {
namespace {

using Mux = std::unique_ptr<WebPMux, void (*)(WebPMux*)>;

std::vector<uint8_t> losslessBitstream(const WebPFrame& frame) {
  uint8_t* encoded = nullptr;
  // Rows are packed, so the stride is width x 4; a returned size of 0 is libwebp's failure.
  const size_t size = WebPEncodeLosslessRGBA(frame.rgba.data(), frame.width, frame.height, frame.width * 4, &encoded);
  if (size == 0) throw std::runtime_error("libwebp refused a WebP fixture frame");
  std::vector<uint8_t> bytes(encoded, encoded + size);
  // The encoded buffer belongs to libwebp until it is freed here, after it has been copied.
  WebPFree(encoded);
  return bytes;
}

void check(WebPMuxError error) {
  if (error != WEBP_MUX_OK) throw std::runtime_error("libwebpmux refused a WebP fixture");
}

NSDataPtr assembled(const Mux& mux) {
  WebPData assembled{};
  check(WebPMuxAssemble(mux.get(), &assembled));
  auto data = NSData::dataWithBytes(assembled.bytes, assembled.size);
  // NSData holds its own copy, so the assembled buffer can be released.
  WebPDataClear(&assembled);
  return data;
}

}  // namespace

NSDataPtr webpAnimation(int width, int height, const std::vector<WebPFrame>& frames) {
  const Mux mux(WebPMuxNew(), WebPMuxDelete);
  check(WebPMuxSetCanvasSize(mux.get(), width, height));
  const WebPMuxAnimParams animation{0xFF0000FF, 0};  // an opaque background colour, which viewers ignore
  check(WebPMuxSetAnimationParams(mux.get(), &animation));
  for (const WebPFrame& frame : frames) {
    const std::vector<uint8_t> bitstream = losslessBitstream(frame);
    WebPMuxFrameInfo info{};
    info.bitstream = {bitstream.data(), bitstream.size()};
    info.x_offset = frame.x;
    info.y_offset = frame.y;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    // The final 1 asks the mux to copy the bitstream, which lets the vector die at the end of each
    // iteration; no disposal plus blending draws every frame over the previous ones.
    check(WebPMuxPushFrame(mux.get(), &info, 1));
  }
  return assembled(mux);
}

NSDataPtr webpWithChunks(const WebPFrame& picture, const std::vector<uint8_t>& iccProfile,
                         const std::vector<uint8_t>& exif) {
  const std::vector<uint8_t> bitstream = losslessBitstream(picture);
  const WebPData image{bitstream.data(), bitstream.size()};
  const Mux mux(WebPMuxNew(), WebPMuxDelete);
  check(WebPMuxSetImage(mux.get(), &image, 1));
  // An empty profile or EXIF block adds no chunk at all.
  if (!iccProfile.empty()) {
    const WebPData chunk{iccProfile.data(), iccProfile.size()};
    check(WebPMuxSetChunk(mux.get(), "ICCP", &chunk, 1));
  }
  if (!exif.empty()) {
    const WebPData chunk{exif.data(), exif.size()};
    check(WebPMuxSetChunk(mux.get(), "EXIF", &chunk, 1));
  }
  return assembled(mux);
}

}  // namespace fixtures

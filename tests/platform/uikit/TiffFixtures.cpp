/*
 * Builds TIFF files in memory by driving libtiff through its client interface, with a MemoryFile
 * standing in for a disk file. tiff() sets the tags from a TiffPicture, and writePixels then packs
 * and writes the samples as interleaved strips, one plane at a time, or 16 x 16 tiles. Closing the
 * TIFF writes the directory last through the same callbacks, so the bytes are taken only after
 * TIFFClose. Any refused write throws std::runtime_error once the handle is closed.
 */
#include "tests/platform/uikit/TiffFixtures.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fixtures {
namespace {

// A growable file in memory for libtiff's client interface.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  // A seek may leave `offset` past the end of `bytes`. The next write then grows the vector to
  // reach it.
  size_t offset = 0;
};

tmsize_t readFrom(thandle_t handle, void* into, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // The count is clamped to the bytes left, so a read at or past the end copies nothing and
  // returns 0.
  const size_t count = std::min(static_cast<size_t>(size), file->bytes.size() - std::min(file->offset, file->bytes.size()));
  std::memcpy(into, file->bytes.data() + file->offset, count);
  file->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t writeTo(thandle_t handle, void* from, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const size_t end = file->offset + static_cast<size_t>(size);
  // resize zero-fills any gap that a seek past the end left before this write.
  if (file->bytes.size() < end) file->bytes.resize(end);
  std::memcpy(file->bytes.data() + file->offset, from, static_cast<size_t>(size));
  file->offset = end;
  return size;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  // Any `whence` other than SEEK_CUR and SEEK_END counts from the start, as SEEK_SET does.
  const size_t base = whence == SEEK_CUR ? file->offset : whence == SEEK_END ? file->bytes.size() : 0;
  file->offset = base + static_cast<size_t>(offset);
  return file->offset;
}

// Closing does nothing, so the bytes stay in the MemoryFile for tiff() to return.
int closeFile(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }

// `count` samples packed at `bits` per sample, most significant bits first;
// 16-bit samples in the host's order, as libtiff takes them.
std::vector<uint8_t> pack(const uint16_t* samples, size_t count, int bits) {
  std::vector<uint8_t> packed((count * static_cast<size_t>(bits) + 7) / 8, 0);
  for (size_t i = 0; i < count; ++i) {
    if (bits == 16) {
      // The two bytes are copied as they sit in memory (host order) rather than swapped.
      std::memcpy(packed.data() + 2 * i, &samples[i], 2);
    } else {
      const size_t bit = i * static_cast<size_t>(bits);
      packed[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - bits - bit % 8));
    }
  }
  return packed;
}

void check(bool done) {
  if (!done) throw std::runtime_error("libtiff refused the TIFF fixture");
}

void writePixels(TIFF* tiff, const TiffPicture& p) {
  const size_t spp = static_cast<size_t>(p.samplesPerPixel);
  // `samples` is interleaved: pixel (x, y) starts at (y * width + x) * samplesPerPixel.
  const auto sample = [&](int x, int y, size_t s) { return p.samples[(static_cast<size_t>(y) * p.width + x) * spp + s]; };
  switch (p.layout) {
    case TiffLayout::Strips:
      for (int y = 0; y < p.height; ++y) {
        // Each scanline is one packed row of interleaved samples, so sample index 0 stands for all
        // channels.
        auto row = pack(&p.samples[static_cast<size_t>(y) * p.width * spp], p.width * spp, p.bitsPerSample);
        check(TIFFWriteScanline(tiff, row.data(), y, 0) == 1);
      }
      break;
    case TiffLayout::PlanarStrips:
      // Every row of one plane is written before the next plane starts, each row holding only
      // sample s of each pixel.
      for (size_t s = 0; s < spp; ++s) {
        for (int y = 0; y < p.height; ++y) {
          std::vector<uint16_t> plane;
          for (int x = 0; x < p.width; ++x) plane.push_back(sample(x, y, s));
          auto row = pack(plane.data(), plane.size(), p.bitsPerSample);
          check(TIFFWriteScanline(tiff, row.data(), y, static_cast<uint16_t>(s)) == 1);
        }
      }
      break;
    case TiffLayout::Tiles: {
      constexpr int kTile = 16;
      for (int top = 0; top < p.height; top += kTile) {
        for (int left = 0; left < p.width; left += kTile) {
          // Tiles are always full 16 x 16 blocks. Pixels outside the picture stay 0, so a 4 x 1
          // picture fills only the first four pixels of row 0 of a single tile.
          std::vector<uint16_t> tile(kTile * kTile * spp, 0);
          for (int y = top; y < std::min(top + kTile, p.height); ++y) {
            for (int x = left; x < std::min(left + kTile, p.width); ++x) {
              for (size_t s = 0; s < spp; ++s) tile[((y - top) * kTile + (x - left)) * spp + s] = sample(x, y, s);
            }
          }
          auto packed = pack(tile.data(), tile.size(), p.bitsPerSample);
          // TIFFWriteTile returns -1 on failure, so any non-negative byte count passes.
          check(TIFFWriteTile(tiff, packed.data(), left, top, 0, 0) >= 0);
        }
      }
      break;
    }
  }
}

}  // namespace

NSDataPtr tiff(const TiffPicture& p) {
  MemoryFile file;
  // The MemoryFile lives on this stack frame and must outlive every call on `tiff`, including
  // TIFFClose.
  TIFF* tiff = TIFFClientOpen("fixture", "w", &file, readFrom, writeTo, seekTo, closeFile, sizeOf, nullptr, nullptr);
  if (!tiff) throw std::runtime_error("libtiff cannot open a TIFF fixture");
  // If a write throws, the handle is still closed before the exception leaves.
  try {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 p.layout == TiffLayout::PlanarStrips ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, p.orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (p.extraSample) {
      const uint16_t kind = *p.extraSample;
      // One extra sample is declared, of the given kind. With no extraSample, the tag is left out
      // entirely.
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (!p.colourMap.empty()) {
      std::vector<uint16_t> red, green, blue;
      for (const auto& entry : p.colourMap) {
        red.push_back(entry[0]), green.push_back(entry[1]), blue.push_back(entry[2]);
      }
      // libtiff reads 2^BitsPerSample entries from each array, so colourMap must have exactly that
      // many entries.
      TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (!p.iccProfile.empty()) {
      TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(p.iccProfile.size()), p.iccProfile.data());
    }
    if (p.layout == TiffLayout::Tiles) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);  // several strips even for small pictures
    }
    writePixels(tiff, p);
  } catch (...) {
    TIFFClose(tiff);
    throw;
  }
  // TIFFClose flushes the remaining data and the directory through writeTo, so `file.bytes` is
  // complete only after this call.
  TIFFClose(tiff);
  return NSData::dataWithVector(std::move(file.bytes));
}

}  // namespace fixtures

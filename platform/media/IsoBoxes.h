// A walker over the boxes of an ISO base media file (MP4, QuickTime, HEIF,
// AVIF): each box is a 32-bit big-endian size (1: a 64-bit size follows;
// 0: the box runs to the end of its container) and a four-letter type.
//
// It reads through an IsoByteSource: an open file read with pread only (its
// offset is left alone, so several threads may read one file at once), or
// bytes in memory that outlive the source. Never throws. A damaged box
// header, or one that does not fit its container, ends the walk; the walk
// looks at a bounded number of boxes, so a crafted file cannot keep it busy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class IsoByteSource {
 public:
  virtual ~IsoByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when they are not all there.
  virtual bool read(uint64_t offset, uint8_t* out, size_t count) const = 0;
};

class IsoFileSource final : public IsoByteSource {
 public:
  explicit IsoFileSource(int fd);
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, uint8_t* out, size_t count) const override;

 private:
  int fd_;
  uint64_t size_ = 0;  // 0 when the file cannot be examined
};

class IsoMemorySource final : public IsoByteSource {
 public:
  explicit IsoMemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, uint8_t* out, size_t count) const override;

 private:
  std::span<const uint8_t> bytes_;
};

struct IsoBox {
  uint64_t start;    // offset of the box header
  uint64_t payload;  // offset of its content
  uint64_t end;      // offset just past the box
  std::array<char, 4> type;

  std::string_view typeName() const { return {type.data(), type.size()}; }
};

// The most boxes one walk looks at.
inline constexpr int kIsoBoxWalkLimit = 4096;

// The box at `offset` that must end by `limit`, or none when its header is
// damaged or does not fit.
std::optional<IsoBox> isoBoxAt(const IsoByteSource& source, uint64_t offset, uint64_t limit);

// The first box of `type` among the boxes from `from` up to `limit`.
std::optional<IsoBox> findIsoBox(const IsoByteSource& source, uint64_t from, uint64_t limit,
                                 std::string_view type);

// Every box from `from` up to `limit`, in order, up to the first damaged one.
std::vector<IsoBox> isoBoxesIn(const IsoByteSource& source, uint64_t from, uint64_t limit);

// A big-endian unsigned number of `count` bytes (at most 8).
uint64_t isoBigEndian(const uint8_t* bytes, size_t count);

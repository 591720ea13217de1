/*
 * Checks three things: reading the primary item's transform properties from hand-built ISO boxes,
 * folding rotations and mirrors into one EXIF orientation, and the crop that clean-aperture
 * properties give on a picture of a given size. The helpers build boxes and transforms, so each
 * case states only its parameters.
 */
#include "platform/media/HeifTransforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the four bytes of value, most significant first.
void put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The size field counts the 8-byte header. The four type characters are copied without the array's
// terminating NUL, and then the content follows. For example, box("irot", {1}) is 9 bytes long.
Bytes box(const char (&type)[5], const Bytes& content) {
  Bytes out(8 + content.size());
  const auto size = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
  std::copy(type, type + 4, out.begin() + 4);
  std::copy(content.begin(), content.end(), out.begin() + 8);
  return out;
}

// Concatenates the parts in the order given.
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

HeifTransform rotation(int quarterTurns) {
  HeifTransform t;
  t.kind = HeifTransform::Kind::Rotation;
  t.anticlockwiseQuarterTurns = quarterTurns;
  return t;
}

HeifTransform mirror(int axis) {
  HeifTransform t;
  t.kind = HeifTransform::Kind::Mirror;
  t.mirrorAxis = axis;
  return t;
}

// Offset denominators are fixed at 2, so dx2 = -24 moves the aperture's centre 12 pixels left.
HeifTransform aperture(int64_t width, int64_t height, int64_t dx2 = 0, int64_t dy2 = 0) {
  HeifTransform t;
  t.kind = HeifTransform::Kind::CleanAperture;
  t.widthN = width, t.heightN = height;
  t.horizontalOffsetN = dx2, t.horizontalOffsetD = 2;  // offsets in half pixels
  t.verticalOffsetN = dy2, t.verticalOffsetD = 2;
  return t;
}

}  // namespace

TEST(HeifTransformsTest, ReadsThePrimaryItemsTransformsInTheOrderTheyAreListed) {
  const Bytes ispe = box("ispe", {0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 32});
  const Bytes irot = box("irot", {1});
  const Bytes imir = box("imir", {0});
  Bytes clapContent;
  // Eight big-endian 32-bit values, read as the clean aperture's numerator and denominator pairs.
  for (const uint32_t value : {60u, 1u, 30u, 1u, 0u, 1u, 0u, 1u}) put32(clapContent, value);
  const Bytes clap = box("clap", clapContent);
  const Bytes ipco = box("ipco", joined({ispe, irot, imir, clap}));
  // Version 0, flags 1 (15-bit indices): item 7 lists ispe (essential),
  // imir, then irot; item 8 lists the clean aperture.
  const Bytes ipma = box("ipma", {0, 0, 0, 1, 0, 0, 0, 2,
                                  0, 7, 3, 0x80, 1, 0, 3, 0, 2,
                                  0, 8, 1, 0, 4});
  const Bytes pitm = box("pitm", {0, 0, 0, 0, 0, 7});
  // meta is a full box, so its content opens with four bytes of version and flags before hdlr,
  // pitm and iprp.
  const Bytes meta = box("meta", joined({{0, 0, 0, 0}, box("hdlr", Bytes(25, 0)), pitm, box("iprp", joined({ipco, ipma}))}));
  const Bytes file = joined({box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0}), meta});

  // Only the primary item's entries count. ispe is not a transform, and clap belongs to item 8.
  // The result follows ipma's order (imir, then irot) rather than the order of the boxes in ipco.
  const std::vector<HeifTransform> transforms = readHeifPrimaryTransforms(file);
  ASSERT_EQ(transforms.size(), 2u);
  EXPECT_EQ(transforms[0].kind, HeifTransform::Kind::Mirror);
  EXPECT_EQ(transforms[0].mirrorAxis, 0);
  EXPECT_EQ(transforms[1].kind, HeifTransform::Kind::Rotation);
  EXPECT_EQ(transforms[1].anticlockwiseQuarterTurns, 1);

  // Damaged or missing structure reads as no transforms.
  EXPECT_TRUE(readHeifPrimaryTransforms(Bytes(file.begin(), file.end() - 5)).empty());
  // An ftyp box with no meta after it also reads as no transforms.
  EXPECT_TRUE(readHeifPrimaryTransforms(box("ftyp", {'h', 'e', 'i', 'c'})).empty());
}

// Rotations are anticlockwise quarter turns, and a clean aperture leaves the orientation
// unchanged. In the last case, three quarter turns equal rotation(3), which is orientation 6.
// Order matters: a mirror after a turn gives 5, while the mirror first gives 7. Mirrors across
// both axes together equal a half turn, which is orientation 3.
TEST(HeifTransformsTest, RotationsAndMirrorsComposeInOrderIntoOneOrientation) {
  struct Case {
    std::vector<HeifTransform> transforms;
    int exif;
  };
  const Case cases[] = {
      {{}, 1},
      {{rotation(0)}, 1},
      {{mirror(1)}, 2},
      {{rotation(2)}, 3},
      {{mirror(0)}, 4},
      {{rotation(3), mirror(1)}, 5},
      {{rotation(3)}, 6},
      {{rotation(3), mirror(0)}, 7},
      {{rotation(1)}, 8},
      // The same orientations reached another way, and order mattering.
      {{rotation(1), mirror(0)}, 5},
      {{mirror(0), rotation(1)}, 7},
      {{mirror(0), mirror(1)}, 3},
      {{rotation(1), aperture(2, 2), rotation(1), rotation(1)}, 6},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(heifExifOrientation(cases[i].transforms), cases[i].exif) << "case " << i;
  }
}

// The picture is 64x48. Centred, 40x30 starts at (12, 9). Offsets of -24 and 18 half pixels move
// it by -12 and 9, to (0, 18). After a quarter turn the picture is 48x64, and the crop is given
// back in the stored picture's frame as {2, 4, 60, 40}. A second aperture is measured on the first
// crop: 10 + 1 + 12 = 23 and 10 + 9 = 19. A 24-pixel shift puts x at 36, so the width is clipped
// to 64 - 36 = 28. An x of 112 lies outside the picture and gives no crop.
TEST(HeifTransformsTest, TheCleanApertureIsMeasuredOnThePictureAsTurnedSoFar) {
  struct Case {
    const char* name;
    std::vector<HeifTransform> transforms;
    std::optional<HeifCrop> expected;
  };
  const Case cases[] = {
      {"none", {}, HeifCrop{0, 0, 64, 48}},
      {"centred", {aperture(40, 30)}, HeifCrop{12, 9, 40, 30}},
      {"moved by offsets", {aperture(40, 30, -24, 18)}, HeifCrop{0, 18, 40, 30}},
      {"after a quarter turn", {rotation(1), aperture(40, 60)}, HeifCrop{2, 4, 60, 40}},
      {"before a quarter turn", {aperture(40, 30), rotation(1)}, HeifCrop{12, 9, 40, 30}},
      {"after a mirror, off centre", {mirror(1), aperture(40, 30, -24, 0)}, HeifCrop{24, 9, 40, 30}},
      {"twice", {aperture(40, 30), aperture(20, 10, 2, 0)}, HeifCrop{23, 19, 20, 10}},
      {"reaching past the picture", {aperture(40, 30, 48, 0)}, HeifCrop{36, 9, 28, 30}},
      {"outside the picture", {aperture(40, 30, 200, 0)}, std::nullopt},
      {"of no width", {aperture(0, 30)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto crop = heifCrop(c.transforms, 64, 48);
    ASSERT_EQ(crop.has_value(), c.expected.has_value());
    if (!crop) continue;
    EXPECT_EQ(crop->x, c.expected->x);
    EXPECT_EQ(crop->y, c.expected->y);
    EXPECT_EQ(crop->width, c.expected->width);
    EXPECT_EQ(crop->height, c.expected->height);
  }

  // A zero denominator gives no crop rather than a division by zero.
  HeifTransform zeroDenominator = aperture(40, 30);
  zeroDenominator.widthD = 0;
  EXPECT_FALSE(heifCrop({zeroDenominator}, 64, 48));
}

/*
 * Checks the order in which composed affine transforms act on points. A step added by Translate,
 * Rotate or Scale acts on a point before the transform it is added to. Concat applies its first
 * argument before its second.
 */
#include "platform/graphics/CGAffineTransform.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(CGAffineTransformTest, NewStepActsFirst) {
  // Translate then rotate: a point is rotated first, then translated.
  const CGAffineTransform t =
      CGAffineTransformRotate(CGAffineTransformTranslate(CGAffineTransformIdentity, 10, 0),
                              std::numbers::pi / 2);
  const CGPoint p = CGPointApplyAffineTransform({1, 0}, t);
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);  // x axis turned toward y

  const CGAffineTransform mirrored =
      CGAffineTransformScale(CGAffineTransformTranslate(CGAffineTransformIdentity, 4, 0), -1, 1);
  // The new scale acts first, then the translation: (1, 2) becomes (-1, 2), then (3, 2).
  EXPECT_EQ(CGPointApplyAffineTransform({1, 2}, mirrored), (CGPoint{3, 2}));
}

TEST(CGAffineTransformTest, ConcatAppliesFirstArgumentFirst) {
  const CGAffineTransform scale{2, 0, 0, 2, 0, 0};
  const CGAffineTransform move{1, 0, 0, 1, 5, 0};
  // Scale first: (1, 1) becomes (2, 2), then moves to (7, 2). Reversed, it moves to (6, 1), then
  // scales to (12, 2).
  EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, CGAffineTransformConcat(scale, move)),
            (CGPoint{7, 2}));
  EXPECT_EQ(CGPointApplyAffineTransform({1, 1}, CGAffineTransformConcat(move, scale)),
            (CGPoint{12, 2}));
}

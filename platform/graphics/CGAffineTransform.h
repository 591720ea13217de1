// Affine transforms of the drawing model.
//
// A transform (a, b, c, d, tx, ty) carries a point (x, y) to
// (a*x + c*y + tx, b*x + d*y + ty). Translate, Rotate and Scale return a new
// transform that applies the new step first and `t` after it, so a chain of
// calls reads in the order the steps act on the drawing's coordinates from
// last to first. A positive angle turns the x axis toward the y axis.
//
// Plain value types and pure functions: thread-safe.
#pragma once

#include "platform/graphics/CGGeometry.h"

struct CGAffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{1, 0, 0, 1, 0, 0};

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d,
                                        CGFloat tx, CGFloat ty);
// The transform that applies `t1` first, then `t2`.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1,
                                          const CGAffineTransform& t2);
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx,
                                             CGFloat ty);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy);
CGPoint CGPointApplyAffineTransform(CGPoint point, const CGAffineTransform& t);

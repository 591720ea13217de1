/*
 * Implements the transform functions as arithmetic on six-entry matrices. Concat multiplies t1 by
 * t2 so that t1 acts first, and Translate, Rotate and Scale each build an elementary matrix and
 * concatenate it ahead of `t`.
 */
#include "platform/graphics/CGAffineTransform.h"

#include <cmath>

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d,
                                        CGFloat tx, CGFloat ty) {
  return {a, b, c, d, tx, ty};
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1,
                                          const CGAffineTransform& t2) {
  // Example: translating by (5, 0) and then scaling by 2 gives a = d = 2 and tx = 5 * 2 = 10, so
  // the point (1, 0) goes to (12, 0).
  return {t1.a * t2.a + t1.b * t2.c,
          t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,
          t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx,
          t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx,
                                             CGFloat ty) {
  return CGAffineTransformConcat({1, 0, 0, 1, tx, ty}, t);
}

CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle) {
  const CGFloat cosine = std::cos(angle);
  const CGFloat sine = std::sin(angle);
  return CGAffineTransformConcat({cosine, sine, -sine, cosine, 0, 0}, t);
}

CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy) {
  return CGAffineTransformConcat({sx, 0, 0, sy, 0, 0}, t);
}

CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t) {
  return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

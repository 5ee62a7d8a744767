/*
 * Pins down the numeric rules of TPoint3D and TPoint2D with values worked out by hand. Most
 * results go through ExpectPoint, where a tolerance of 0 demands exact floats and the default
 * leaves room for rounding. Degenerate input has fixed answers: dividing by zero or normalising a
 * zero vector gives a zero point, and an angle with a zero vector is pi/2.
 */
#include "core/maths/point.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectPoint(const TPoint3D& p, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

TEST(Point3D, ArithmeticAndDivisionByZero) {
  const TPoint3D a(1, 2, 3), b(0.5f, -1, 4);
  ExpectPoint(a + b, 1.5f, 1, 7, 0);
  ExpectPoint(a - b, 0.5f, 3, -1, 0);
  ExpectPoint(a * 2, 2, 4, 6, 0);
  ExpectPoint(2.0f * a, 2, 4, 6, 0);
  ExpectPoint(a / 2, 0.5f, 1, 1.5f, 0);
  for (float zero : {0.0f, -0.0f}) {
    const TPoint3D q = a / zero;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
  }
  // A tiny divisor that is not zero still divides, so the guard in operator/ must not treat small
  // values as zero.
  ExpectPoint(a / 1e-30f, 1e30f, 2e30f, 3e30f, 1e24f);
}

TEST(Point3D, LengthNormalizeAndProducts) {
  EXPECT_FLOAT_EQ(TPoint3D(3, 4, 12).Length(), 13);
  EXPECT_EQ(TPoint3D(0, 0, 0).Length(), 0);
  ExpectPoint(Normalize(TPoint3D(0, 3, 4)), 0, 0.6f, 0.8f);
  ExpectPoint(Normalize(TPoint3D(0, 0, 0)), 0, 0, 0, 0);
  EXPECT_EQ(DotProduct(TPoint3D(1, 2, 3), TPoint3D(4, -5, 6)), 12.0L);
  ExpectPoint(CrossProduct(TPoint3D(1, 0, 0), TPoint3D(0, 1, 0)), 0, 0, 1, 0);
  // (3*7 - 4*6, 4*5 - 2*7, 2*6 - 3*5) is (-3, 6, -3).
  ExpectPoint(CrossProduct(TPoint3D(2, 3, 4), TPoint3D(5, 6, 7)), -3, 6, -3, 0);
  ExpectPoint(MaxPoint(TPoint3D(1, 5, -2), TPoint3D(3, 2, -2)), 3, 5, -2, 0);
  ExpectPoint(MinPoint(TPoint3D(1, 5, -2), TPoint3D(3, 2, -1)), 1, 2, -2, 0);
}

TEST(Point3D, IsNearPoint) {
  const TPoint3D a(1, 2, 3);
  EXPECT_TRUE(IsNearPoint(a, TPoint3D(1, 2, 3), 0));
  // The next float above 3 already fails: tolerance 0 means exact equality.
  EXPECT_FALSE(IsNearPoint(a, TPoint3D(1, 2, std::nextafter(3.0f, 4.0f)), 0));
  // Each axis differs by exactly 0.25, so the limit is inclusive. It applies per axis, as the
  // distance between the points is about 0.43.
  EXPECT_TRUE(IsNearPoint(a, TPoint3D(1.25f, 1.75f, 3.25f), 0.25f));
  EXPECT_FALSE(IsNearPoint(a, TPoint3D(1, 2.5f, 3), 0.25f));
}

TEST(Point3D, SignedAngle) {
  const float pi = 3.1415927f;
  struct TCase {
    TPoint3D a, b;
    float angle;
    TPoint3D normal;
  };
  // The first two rows swap the vectors. The normal stays (0, 0, 1) and the sign of the angle
  // changes instead.
  const TCase cases[] = {
      {{1, 0, 0}, {0, 1, 0}, -pi / 2, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}, pi / 2, {0, 0, 1}},
      {{2, 0, 0}, {5, 0, 0}, 0, {1, 0, 0}},           // parallel
      {{0, 3, 0}, {0, -1, 0}, pi, {0, 1, 0}},         // opposite
      {{0, 0, 0}, {1, 0, 0}, pi / 2, {0, 0, 0}},      // zero vector
      {{1, 1, 0}, {0, 0, 0}, pi / 2, {0, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, pi / 2, {0, -1, 0}},     // a normal in the XY plane is kept
      {{1, 0, 0}, {1, 1, 0}, -pi / 4, {0, 0, 1}},     // the normal is turned to z >= 0
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << c.a.y << c.a.z << "/" << c.b.x << c.b.y << c.b.z);
    // Starts at a value that no case expects, so a call that leaves the normal unwritten fails.
    TPoint3D n(9, 9, 9);
    EXPECT_NEAR(SignedAngle(c.a, c.b, &n), c.angle, 1e-6f);
    ExpectPoint(n, c.normal.x, c.normal.y, c.normal.z);
    EXPECT_NEAR(AngleBetween(c.a, c.b), c.angle, 1e-6f);
  }
}

TEST(Point3D, SphericalRoundTrip) {
  ExpectPoint(ToSpherical(TPoint3D(0, 0, 0)), 0, 0, 1.5707964f, 0);
  // The plain arctangent would be about 0.1 here; so close to the Z axis the angle in the XY plane
  // is taken as 0.
  EXPECT_EQ(ToSpherical(TPoint3D(0.00005f, 0.000005f, 1)).y, 0.0f);
  ExpectPoint(ToSpherical(TPoint3D(0, 2, 0)), 2, 1.5707964f, 1.5707964f);
  ExpectPoint(ToSpherical(TPoint3D(0, 0, -3)), 3, 0, 3.1415927f);
  for (const TPoint3D& p : {TPoint3D(1, 2, 3), TPoint3D(-4, 0.5f, -2), TPoint3D(0, -7, 1)}) {
    const TPoint3D back = FromSpherical(ToSpherical(p));
    ExpectPoint(back, p.x, p.y, p.z, 1e-5f);
  }
}

TEST(Point2D, LengthThresholdIsOnTheSquare) {
  // The squares are 0.000009 and 0.000016, and the cut-off lies between them.
  EXPECT_EQ(TPoint2D(0.003f, 0).Length(), 0.0f);
  EXPECT_FLOAT_EQ(TPoint2D(0.004f, 0).Length(), 0.004f);
  EXPECT_FLOAT_EQ((TPoint2D(4, 6) - TPoint2D(1, 2)).Length(), 5.0f);
}

}  // namespace

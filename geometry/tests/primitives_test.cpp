/*
 * Checks constructions on points, lines and circles, first against hand-computed cases and then
 * against geometric properties on random inputs. Most table rows end in a list of wanted points
 * that goes to ExpectPoints, which also fixes the number and order of the results, so an empty
 * list means the call must return nothing. The property tests use a second fixture that owns the
 * random generator. They build inputs whose number of solutions is known beforehand and measure
 * the results with DistanceToLine and XYDistance.
 */
#include "geometry/features/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "feature_fixture.h"
#include "geometry/features/skeycircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

namespace {

using namespace feature_test;

class Primitives : public FeatureTest {};

// Sets just the centre and the radius; whatever else a TSCircle holds keeps its default.
TSCircle Circle(TPoint3D c, float r) {
  TSCircle k;
  k.Centre = TSPoint(c);
  k.Radius = r;
  return k;
}

std::vector<TPoint3D> PointsOf(const TMapArr<TSPoint>& list) {
  std::vector<TPoint3D> out;
  for (int k = 0; k < list.GetCount(); ++k) out.push_back(list.GetItems()[k].Coords());
  return out;
}

// A tolerance of 0 demands exact equality, used where an input point must come back unchanged.
void ExpectNear(const TPoint3D& got, const TPoint3D& want, float tol, const char* what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

void ExpectPoints(const TMapArr<TSPoint>& list, const std::vector<TPoint3D>& want,
                  const char* what) {
  const std::vector<TPoint3D> got = PointsOf(list);
  // The assertion leaves only this helper, so the indexing below stays in range while the calling
  // test goes on with its next row.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < want.size(); ++k) ExpectNear(got[k], want[k], 1e-3f, what);
}

// Distance of p from the infinite line through l.
double DistanceToLine(const TPoint3D& p, const TSLine& l) {
  // The cross product's length is the area of the parallelogram on d and w, so dividing by the
  // base |d| leaves the height. With d = (2, 0, 0) and w = (1, 3, 0) that is 6 / 2 = 3. The line
  // must have a length, or this divides by zero.
  const TPoint3D d = l.End.Coords() - l.Start.Coords();
  const TPoint3D w = p - l.Start.Coords();
  return CrossProduct(d, w).Length() / d.Length();
}

// Leaves z out, because circle results take their z from a centre and not from the geometry.
// Widening before the subtraction avoids a float rounding step.
double XYDistance(const TPoint3D& a, const TPoint3D& b) {
  return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Height of the crossing points of two unit circles whose centres are 1 apart: 0.5² + 0.866² = 1.
const float S3 = std::sqrt(3.0f) / 2.0f;  // 0.866

TEST_F(Primitives, PointToMatrixIsOneRowOfThreeDoubles) {
  const TMatrix m = PointToMatrix(TPoint3D(1.5f, -2.0f, 0.1f));
  ASSERT_EQ(m.GetRows(), 1);
  ASSERT_EQ(m.GetCols(), 3);
  EXPECT_EQ(m[0][0], 1.5);
  EXPECT_EQ(m[0][1], -2.0);
  EXPECT_EQ(m[0][2], double(0.1f));  // the float widened, not the decimal
}

// Two points on each line, and the wanted intersections; an empty list stands for none.
struct TLinesCase {
  const char* what;
  TPoint3D a1, a2, b1, b2;
  std::vector<TPoint3D> want;
};

TEST_F(Primitives, IntersectLines) {
  // The segments count as infinite lines: y = x and x + y = 4 meet at (2, 2), outside both given
  // pairs of points. For skew lines the argument order matters, since the result lies on the first
  // line: z is 0 one way and 1 when exchanged.
  const TLinesCase cases[] = {
      {"crossing at the start", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {{0, 0, 0}}},
      {"crossing beyond both ends", {0, 0, 0}, {1, 1, 0}, {4, 0, 0}, {3, 1, 0}, {{2, 2, 0}}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {}},
      {"opposite senses", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}},
      {"first of zero length", {2, 2, 0}, {2, 2, 0}, {0, 1, 0}, {0, 2, 0}, {}},
      {"second of zero length", {0, 0, 0}, {1, 0, 0}, {3, 3, 3}, {3, 3, 3}, {}},
      // Skew lines: the point of the first line nearest to the second.
      {"skew, on the first", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 2, 1}, {{0, 0, 0}}},
      {"skew, exchanged", {0, 1, 1}, {0, 2, 1}, {0, 0, 0}, {1, 0, 0}, {{0, 0, 1}}},
  };
  for (const auto& c : cases)
    ExpectPoints(IntersectLines(Seg(c.a1, c.a2), Seg(c.b1, c.b2)), c.want, c.what);
}

struct TLineCircleCase {
  const char* what;
  TPoint3D a, b, centre;
  float r;
  std::vector<TPoint3D> want;
};

TEST_F(Primitives, IntersectLineCircle) {
  // The first point is the one farther along from start to end, so reversing the line reverses the
  // results. Touching does not count as meeting: y = 1 on the unit circle gives no point.
  const TLineCircleCase cases[] = {
      {"through, z of the centre", {-2, 0, 0}, {2, 0, 0}, {0, 0, 5}, 1, {{1, 0, 5}, {-1, 0, 5}}},
      {"reversed: farther along first", {2, 0, 0}, {-2, 0, 0}, {0, 0, 0}, 1,
       {{-1, 0, 0}, {1, 0, 0}}},
      {"short segment still meets", {-0.1f, 0, 0}, {0.1f, 0, 0}, {0, 0, 0}, 1,
       {{1, 0, 0}, {-1, 0, 0}}},
      {"tangent y = 1", {-2, 1, 0}, {2, 1, 0}, {0, 0, 0}, 1, {}},
      {"misses", {-2, 3, 0}, {2, 3, 0}, {0, 0, 0}, 1, {}},
      {"zero length inside", {0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, 1, {}},
  };
  for (const auto& c : cases)
    ExpectPoints(IntersectLineCircle(Seg(c.a, c.b), Circle(c.centre, c.r)), c.want, c.what);
}

struct TCirclesCase {
  const char* what;
  TPoint3D c1;
  float r1;
  TPoint3D c2;
  float r2;
  std::vector<TPoint3D> want;
};

TEST_F(Primitives, IntersectCircles) {
  // With d = 1 and both radii 1, the crossing chord lies at (1 + 1 - 1) / 2 = 0.5 along the centre
  // line, with half-height sqrt(1 - 0.25). Unlike a tangent line, touching circles do give a
  // result, the same point twice. A second circle of radius 0 gives none, even with its centre on
  // the first.
  const TCirclesCase cases[] = {
      {"unit circles, left of c1->c2 first", {0, 0, 0}, 1, {1, 0, 0}, 1,
       {{0.5f, S3, 0}, {0.5f, -S3, 0}}},
      {"exchanged", {1, 0, 0}, 1, {0, 0, 0}, 1, {{0.5f, -S3, 0}, {0.5f, S3, 0}}},
      {"z of the first centre", {0, 0, 7}, 1, {1, 0, -3}, 1, {{0.5f, S3, 7}, {0.5f, -S3, 7}}},
      {"touching: two equal points", {0, 0, 0}, 1, {2, 0, 0}, 1, {{1, 0, 0}, {1, 0, 0}}},
      {"apart", {0, 0, 0}, 1, {3, 0, 0}, 1, {}},
      {"concentric", {0, 0, 0}, 1, {0, 0, 0}, 2, {}},
      {"one inside the other", {0, 0, 0}, 5, {1, 0, 0}, 1, {}},
      {"second of radius 0", {0, 0, 0}, 1, {1, 0, 0}, 0, {}},
  };
  for (const auto& c : cases)
    ExpectPoints(IntersectCircles(Circle(c.c1, c.r1), Circle(c.c2, c.r2)), c.want, c.what);
}

TEST_F(Primitives, AngleBetweenLinesIsSignedFromTheSecondToTheFirst) {
  const TSLine x = Seg({0, 0, 0}, {1, 0, 0});
  // Placed away from the first line on purpose: only the directions enter the angle, not where the
  // lines lie.
  const TSLine y = Seg({5, 5, 0}, {5, 6, 0});
  const float pi = std::numbers::pi_v<float>;
  EXPECT_NEAR(AngleBetweenLines(x, y), -pi / 2, 1e-6);
  EXPECT_NEAR(AngleBetweenLines(y, x), pi / 2, 1e-6);
  // Opposite directions may come out as pi or -pi, both the same turn, so only the size is
  // compared.
  EXPECT_NEAR(std::fabs(AngleBetweenLines(x, Seg({0, 0, 0}, {-1, 0, 0}))), pi, 1e-6);
  EXPECT_NEAR(AngleBetweenLines(Seg({0, 0, 0}, {1, 1, 0}), x), pi / 4, 1e-6);
}

TEST_F(Primitives, TangentsFromPoint) {
  const TSCircle unit = Circle({0, 0, 0}, 1);
  // From distance 2 to a unit circle, the contacts lie at x = r² / d = 0.5 and y = ±sqrt(1 -
  // 0.25). Each line starts at the contact and ends at the given point.
  const TMapArr<TSLine> t = TangentsFromPoint(TPoint3D(2, 0, 0), unit);
  ASSERT_EQ(t.GetCount(), 2);
  ExpectNear(t.GetItems()[0].Start, {0.5f, S3, 0}, 1e-4f, "first contact");
  ExpectNear(t.GetItems()[1].Start, {0.5f, -S3, 0}, 1e-4f, "second contact");
  for (int k = 0; k < 2; ++k) ExpectNear(t.GetItems()[k].End, {2, 0, 0}, 0, "to the point");

  // Contacts at the centre's z, the far end at z = 0.
  const TMapArr<TSLine> lifted = TangentsFromPoint(TPoint3D(0, 3, 9), Circle({0, 0, 4}, 1));
  ASSERT_EQ(lifted.GetCount(), 2);
  EXPECT_EQ(lifted.GetItems()[0].Start.z, 4);
  EXPECT_EQ(lifted.GetItems()[0].End.z, 0);

  // A point on the circle gives no line at all, not one doubled tangent.
  EXPECT_EQ(TangentsFromPoint(TPoint3D(1, 0, 0), unit).GetCount(), 0);     // on the circle
  EXPECT_EQ(TangentsFromPoint(TPoint3D(0.2f, 0, 0), unit).GetCount(), 0);  // inside
}

TEST_F(Primitives, PerpendicularLine) {
  const TSLine xAxis = Seg({0, 0, 0}, {10, 0, 0});
  // From the foot to the point, at the point's z.
  TSLine p = PerpendicularLine(xAxis, TSPoint(3, 4, 2));
  // The foot takes z = 2 from the point although the line runs at z = 0, so the perpendicular
  // stays level.
  ExpectNear(p.Start, {3, 0, 2}, 1e-5f, "foot");
  ExpectNear(p.End, {3, 4, 2}, 0, "point");

  // A slanted line: the foot is the orthogonal projection.
  p = PerpendicularLine(Seg({0, 0, 0}, {2, 2, 0}), TSPoint(0, 2, 0));
  // The projection parameter is (0·2 + 2·2) / 8 = 0.5, half way along the line.
  ExpectNear(p.Start, {1, 1, 0}, 1e-5f, "slanted foot");

  // On the line: a unit step across it from the foot.
  p = PerpendicularLine(xAxis, TSPoint(3, 0, 1));
  ExpectNear(p.Start, {3, 0, 1}, 1e-5f, "on the line");
  EXPECT_NEAR(p.End.x - p.Start.x, 0, 1e-5);
  // Which side the unit step goes to is left open, hence the absolute value. The vertical line
  // below repeats the check with x and y exchanged.
  EXPECT_NEAR(std::fabs(p.End.y - p.Start.y), 1, 1e-5);
  const TSLine yAxis = Seg({0, 0, 0}, {0, 10, 0});
  p = PerpendicularLine(yAxis, TSPoint(0, 4, 0));
  EXPECT_NEAR(std::fabs(p.End.x - p.Start.x), 1, 1e-5);
  EXPECT_NEAR(p.End.y - p.Start.y, 0, 1e-5);

  // A line without a form gives no numbers that are not numbers.
  p = PerpendicularLine(TSLine(), TSPoint(1, 2, 3));
  // isfinite refuses infinities as well as NaN; the actual coordinates are left open.
  for (float v : {p.Start.x, p.Start.y, p.Start.z, p.End.x, p.End.y, p.End.z})
    EXPECT_TRUE(std::isfinite(v));
}

// ---- properties on random inputs -----------------------------------------------

class PrimitiveProperties : public FeatureTest {
 protected:
  // A fixed seed, and a new fixture object for each test, make a failure repeatable with the same
  // build. Another library or compiler may draw other values, since neither the distribution's
  // algorithm nor the order of evaluating arguments is fixed.
  std::mt19937 Rng{20261218};
  float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Rng); }
  // A unit vector in the XY plane, so a factor applied to it is a distance.
  TPoint3D Dir() {
    const float a = U(0, 2 * std::numbers::pi_v<float>);
    return TPoint3D(std::cos(a), std::sin(a), 0);
  }
};

TEST_F(PrimitiveProperties, AnIntersectionOfTwoLinesLiesOnBoth) {
  for (int n = 0; n < 500; ++n) {
    const TPoint3D x(U(-100, 100), U(-100, 100), U(-5, 5));
    const TPoint3D d1 = Dir();
    // For unit directions the z of the cross product is the sine of the angle between them, so the
    // limit 0.2 drops pairs within about 11.5 degrees of parallel. Fewer than 500 rounds are
    // therefore checked.
    TPoint3D d2 = Dir();
    // Keep away from nearly parallel pairs, whose point is ill-conditioned.
    if (std::fabs(CrossProduct(d1, d2).z) < 0.2f) continue;
    // Both lines run through x, which makes x the expected meeting point. The parameter ranges are
    // at least 10 apart, so neither line can shrink to zero length, while x may lie inside or
    // outside the segment.
    const TSLine a = Seg(x + d1 * U(-50, 50), x + d1 * U(60, 120));
    const TSLine b = Seg(x + d2 * U(-120, -60), x + d2 * U(-50, 50));
    const TMapArr<TSPoint> hit = IntersectLines(a, b);
    ASSERT_EQ(hit.GetCount(), 1);
    const TPoint3D p = hit.GetItems()[0].Coords();
    EXPECT_LT(DistanceToLine(p, a), 1e-3) << n;
    EXPECT_LT(DistanceToLine(p, b), 1e-3) << n;
  }
}

TEST_F(PrimitiveProperties, LineCircleIntersectionsLieOnBoth) {
  for (int n = 0; n < 500; ++n) {
    const TPoint3D c(U(-100, 100), U(-100, 100), U(-5, 5));
    const float r = U(1, 50);
    // A line through a point well inside the circle always meets it.
    const TPoint3D inner = c + Dir() * (r * U(0, 0.9f));
    const TPoint3D d = Dir();
    // The line runs at z = 0 while the centre's z varies, so the results also show that the height
    // difference plays no part.
    const TSLine line = Seg(TPoint3D(inner.x, inner.y, 0) - d * U(1, 80),
                            TPoint3D(inner.x, inner.y, 0) + d * U(1, 80));
    const TMapArr<TSPoint> hit = IntersectLineCircle(line, Circle(c, r));
    ASSERT_EQ(hit.GetCount(), 2);
    for (const TPoint3D& p : PointsOf(hit)) {
      // The tolerance grows with the radius, as float rounding does: 0.004 for r = 1, about 0.1
      // for r = 50.
      EXPECT_NEAR(XYDistance(p, c), r, 2e-3 * (1 + r)) << n;
      // The point is brought down to the line's z first; otherwise the centre's height would count
      // as distance.
      EXPECT_LT(DistanceToLine(TPoint3D(p.x, p.y, 0), line), 2e-3) << n;
      EXPECT_EQ(p.z, c.z);
    }
  }
}

TEST_F(PrimitiveProperties, CircleCircleIntersectionsLieOnBoth) {
  for (int n = 0; n < 500; ++n) {
    const TPoint3D c1(U(-100, 100), U(-100, 100), 0);
    const float r1 = U(1, 50);
    const float r2 = U(1, 50);
    // A centre distance well between |r1 - r2| and r1 + r2.
    const float lo = std::fabs(r1 - r2), hi = r1 + r2;
    // Radii 10 and 4 give lo = 6 and hi = 14, so dist runs from 6.8 to 13.2, clear of both
    // touching positions. Equal radii give lo = 0, but dist is still at least a tenth of hi, so
    // the circles are never concentric.
    const float dist = lo + (hi - lo) * U(0.1f, 0.9f);
    const TPoint3D c2 = c1 + Dir() * dist;
    const TMapArr<TSPoint> hit = IntersectCircles(Circle(c1, r1), Circle(c2, r2));
    ASSERT_EQ(hit.GetCount(), 2) << n;
    for (const TPoint3D& p : PointsOf(hit)) {
      EXPECT_NEAR(XYDistance(p, c1), r1, 5e-3 * (1 + r1)) << n;
      EXPECT_NEAR(XYDistance(p, c2), r2, 5e-3 * (1 + r2)) << n;
    }
    // The first solution lies to the left of c1 -> c2.
    const TPoint3D p0 = hit.GetItems()[0].Coords();
    EXPECT_GE(CrossProduct(c2 - c1, p0 - c1).z, 0) << n;
  }
}

TEST_F(PrimitiveProperties, TangentsTouchTheCirclePerpendicularToTheRadius) {
  for (int n = 0; n < 300; ++n) {
    const TPoint3D c(U(-100, 100), U(-100, 100), 0);
    const float r = U(1, 30);
    // The factor of at least 1.2 keeps the point outside, where two tangents exist.
    const TPoint3D p = c + Dir() * (r * U(1.2f, 5));
    const TMapArr<TSLine> t = TangentsFromPoint(p, Circle(c, r));
    ASSERT_EQ(t.GetCount(), 2) << n;
    for (int k = 0; k < 2; ++k) {
      const TSLine& l = t.GetItems()[k];
      EXPECT_NEAR(XYDistance(l.Start, c), r, 5e-3 * (1 + r)) << n;
      const TPoint3D radius = Normalize(l.Start.Coords() - c);
      const TPoint3D along = Normalize(l.End.Coords() - l.Start.Coords());
      // Both vectors have unit length, so this is the cosine of their angle; 2e-3 allows about 0.1
      // degree off square.
      EXPECT_NEAR(DotProduct(radius, along), 0, 2e-3) << n;
    }
  }
}

}  // namespace

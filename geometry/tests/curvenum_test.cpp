/*
 * Checks the numerical routines that turn measured points into sampled curves, mostly against a
 * second calculation: a closed formula, a full elimination, a long double evaluation or another
 * method that must agree. Points are flattened to x, y, z triples and handed to a routine together
 * with the number of samples wanted; a result of 0 means the input was refused. Kind, smoothing
 * and unit area are session settings that the routines read, so a test sets the ones it needs
 * before running a curve, and the fixture resets the session around each test. The last tests
 * enter through InterpolatePoints, which picks the routine by the current kind.
 */
#include "geometry/features/curvenum.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/features/spoint.h"

namespace {

using TTriples = std::vector<float>;

TTriples Triples(const std::vector<TPoint3D>& pts) {
  TTriples t;
  for (const auto& p : pts) {
    t.push_back(p.x);
    t.push_back(p.y);
    t.push_back(p.z);
  }
  return t;
}

// Counts points, not floats: each point takes three entries.
int Count(const TTriples& t) { return static_cast<int>(t.size() / 3); }

struct TCurve {
  int Result = 0;
  TTriples Out;
};

TCurve RunCurve(TCurveRoutine routine, const TTriples& in, int m) {
  TCurve c;
  // Out gets room for m points and is filled with an unlikely value, so samples that a routine
  // leaves unwritten stand out in a comparison.
  c.Out.assign(3 * static_cast<size_t>(m), -12345.0f);
  c.Result = routine(Count(in), in.data(), m, c.Out.data());
  return c;
}

// Reference Bezier point by de Casteljau in long double.
TPoint3D DeCasteljau(const TTriples& in, long double t) {
  const int n = Count(in);
  // Long double keeps the rounding of up to 400 rounds far below the tolerances it is compared
  // with.
  std::vector<long double> x(n), y(n), z(n);
  for (int i = 0; i < n; ++i) x[i] = in[3 * i], y[i] = in[3 * i + 1], z[i] = in[3 * i + 2];
  // Each round replaces neighbours by their blend and leaves one point fewer, until entry 0 is the
  // curve point. Working in place is correct because i rises: entry i + 1 still holds the value of
  // the previous round when it is read. No binomials are formed, so a large count cannot overflow.
  for (int r = 1; r < n; ++r)
    for (int i = 0; i < n - r; ++i) {
      x[i] = (1 - t) * x[i] + t * x[i + 1];
      y[i] = (1 - t) * y[i] + t * y[i + 1];
      z[i] = (1 - t) * z[i] + t * z[i + 1];
    }
  return TPoint3D(static_cast<float>(x[0]), static_cast<float>(y[0]), static_cast<float>(z[0]));
}

class CurveNumerics : public ::testing::Test {
 protected:
  // Resetting before and after keeps settings from leaking in from other tests or out to them.
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
};

// Each setter returns the value it replaces, so previous follows the chain from case to case.
// Above the limit a value becomes 0 and below zero it becomes the limit: kind 7 gives 0, not 1.
TEST_F(CurveNumerics, SettingsWrapAtTheirLimitsAndReturnThePreviousValue) {
  struct {
    int set, stored;
  } kinds[] = {{3, 3}, {5, 5}, {6, 0}, {7, 0}, {-1, 5}, {0, 0}};
  int previous = GetSplineKind();
  EXPECT_EQ(previous, 4);
  EXPECT_STREQ(GetSplineKindName(), "B-Spline");
  for (const auto& c : kinds) {
    EXPECT_EQ(SetSplineKind(c.set), previous) << c.set;
    EXPECT_EQ(GetSplineKind(), c.stored) << c.set;
    EXPECT_STREQ(GetSplineKindName(), SplineKindNames[c.stored]);
    previous = c.stored;
  }
  struct {
    int set, stored;
  } smooths[] = {{50, 50}, {100, 100}, {101, 0}, {-5, 100}, {0, 0}};
  previous = GetSplineSmooth();
  EXPECT_EQ(previous, 10);
  for (const auto& c : smooths) {
    EXPECT_EQ(SetSplineSmooth(c.set), previous) << c.set;
    EXPECT_EQ(GetSplineSmooth(), c.stored) << c.set;
    previous = c.stored;
  }
  // Unlike the other two settings the unit area has no range; even a negative value is kept.
  EXPECT_EQ(SetSplineUnitArea(-2.5f), 1.0f);
  EXPECT_EQ(GetSplineUnitArea(), -2.5f);
  // The name table ends with a null entry after the last kind, while SplineKindName answers an
  // index out of range with an empty string.
  EXPECT_EQ(SplineKindNames[SplineKindCount], nullptr);
  EXPECT_STREQ(SplineKindName(9), "");
}

TEST_F(CurveNumerics, LagrangeReproducesAParabolaAndRefusesEqualX) {
  // Five points allow degree 4, but the polynomial through points of a parabola is that parabola,
  // so y = x * x must hold between the points too.
  const TTriples parabola = Triples({{-2, 4, 1}, {-1, 1, 1}, {0.5f, 0.25f, 1}, {1, 1, 1}, {3, 9, 1}});
  const int m = 51;
  TCurve c = RunCurve(CurveLagrange, parabola, m);
  ASSERT_EQ(c.Result, m);
  for (int j = 0; j < m; ++j) {
    const float x = c.Out[3 * j];
    // 51 samples divide the x range of -2 to 3 into 50 equal steps of 0.1.
    EXPECT_NEAR(x, -2.0f + 5.0f * j / (m - 1), 1e-5f);
    EXPECT_NEAR(c.Out[3 * j + 1], x * x, 2e-4f) << j;
    EXPECT_EQ(c.Out[3 * j + 2], 1.0f);
  }
  // The curve is the product formula of the evaluator, sample by sample.
  std::vector<TPoint3D> wiggly;
  for (int i = 0; i < 12; ++i)
    wiggly.push_back(TPoint3D(0.7f * i + 0.05f * (i % 3), std::sin(0.9f * i) * 3, 0));
  const TTriples w = Triples(wiggly);
  c = RunCurve(CurveLagrange, w, 101);
  ASSERT_EQ(c.Result, 101);
  for (int j = 0; j < 101; ++j) {
    float y = 0;
    ASSERT_EQ(LagrangeAt(c.Out[3 * j], Count(w), w.data(), y), 1);
    // The tolerance grows with y once it exceeds 1, since float rounding does the same.
    EXPECT_NEAR(c.Out[3 * j + 1], y, 1e-5f * std::max(1.0f, std::fabs(y))) << j;
  }
  // Two points with equal x would put a zero into the denominators of the product formula.
  EXPECT_EQ(RunCurve(CurveLagrange, Triples({{0, 0, 0}, {1, 1, 0}, {1, 2, 0}}), m).Result, 0);
  EXPECT_EQ(RunCurve(CurveLagrange, parabola, 2).Result, 0);
}

TEST_F(CurveNumerics, TridiagonalSolveEqualsTheFullEliminationBitForBit) {
  const TTriples cases[] = {
      Triples({{0, 1, 0}, {1, 3, 0}, {2.5f, -1, 0}, {3, 2, 0}, {4.2f, 0.5f, 0}, {6, 4, 0}}),
      // A spacing below the elimination threshold: its entry is skipped.
      Triples({{0, 0, 0}, {1, 1, 0}, {1.0000005f, 1, 0}, {2.5f, -2, 0}, {3, 0, 0}, {5, 1, 0}}),
      Triples({{0, 0, 0}, {1, 5, 0}, {2, 0, 0}}),
  };
  for (const TTriples& in : cases) {
    const int n = Count(in);
    // Only the n - 2 inner points have an unknown second derivative, and one more column holds the
    // right side. Six points give 4 rows of 5.
    const int r = n - 2, c = n - 1;
    std::vector<float> full(static_cast<size_t>(r) * c, 0.0f);
    for (int i = 1; i <= r; ++i) {
      TCubicRow row;
      ASSERT_EQ(CubicSplineRow(i, n, in.data(), row), 1);
      float* line = &full[static_cast<size_t>(i - 1) * c];
      // The first row has no unknown to its left and the last none to its right. Without the tests
      // the first would write before its row and the last into the column of the right side.
      if (i > 1) line[i - 2] = row.Left;
      line[i - 1] = row.Diagonal;
      if (i < n - 2) line[i] = row.Right;
      line[c - 1] = row.Rhs;
    }
    ASSERT_EQ(SolveGaussJordan(r, c, full.data()), 1);
    std::vector<float> inner;
    ASSERT_TRUE(CubicSecondDerivatives(n, in.data(), inner));
    ASSERT_EQ(static_cast<int>(inner.size()), r);
    // The elimination leaves each solution in the last column of its row. Comparing bytes is
    // stricter than comparing values: it even tells 0 from -0.
    for (int i = 0; i < r; ++i)
      EXPECT_EQ(std::memcmp(&inner[i], &full[static_cast<size_t>(i) * c + c - 1], sizeof(float)), 0)
          << "n " << n << " M" << i + 1 << ": " << inner[i] << " vs "
          << full[static_cast<size_t>(i) * c + c - 1];
  }
}

TEST_F(CurveNumerics, CubicPassesThroughItsPointsAndKeepsALineStraight) {
  // Samples fall on the points: x = 0, 0.5, ..., 4.
  const TTriples wavy = Triples({{0, 0, 2}, {1, 2, 2}, {2, -1, 2}, {3, 3, 2}, {4, 1, 2}});
  TCurve c = RunCurve(CurveCubic, wavy, 9);
  ASSERT_EQ(c.Result, 9);
  for (int i = 0; i < 5; ++i) {
    // Nine samples over x = 0 to 4 are 0.5 apart, so point i is sample 2 * i.
    EXPECT_NEAR(c.Out[3 * (2 * i)], static_cast<float>(i), 1e-6f);
    EXPECT_NEAR(c.Out[3 * (2 * i) + 1], wavy[3 * i + 1], 1e-5f) << i;
    EXPECT_EQ(c.Out[3 * (2 * i) + 2], 2.0f);
  }
  // All points lie on y = 2x + 1, where the second derivatives are zero and the spline has to stay
  // straight between them.
  const TTriples line = Triples({{0, 1, 0}, {1, 3, 0}, {2.5f, 6, 0}, {4, 9, 0}});
  c = RunCurve(CurveCubic, line, 21);
  ASSERT_EQ(c.Result, 21);
  for (int j = 0; j < 21; ++j) EXPECT_NEAR(c.Out[3 * j + 1], 2 * c.Out[3 * j] + 1, 1e-5f) << j;

  // Rounding of the accumulated step carries the last samples past the
  // largest x: they are taken at it, the curve ends on the last point.
  // (200 steps of 0.03 end at 6.0000105.)
  const TTriples wide = Triples({{0, 0, 0}, {2, 3, 0}, {4.5f, -2, 0}, {6, 1, 0}});
  c = RunCurve(CurveCubic, wide, 201);
  ASSERT_EQ(c.Result, 201);
  EXPECT_EQ(c.Out[3 * 200], 6.0f);
  EXPECT_NEAR(c.Out[3 * 200 + 1], 1.0f, 1e-5f);

  struct {
    const char* what;
    TTriples in;
  } refused[] = {
      {"x descending", Triples({{3, 0, 0}, {2, 1, 0}, {1, 0, 0}, {0, 1, 0}})},
      {"two points", Triples({{0, 0, 0}, {1, 1, 0}})},
      {"equal x", Triples({{0, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 0, 0}})},
  };
  for (const auto& r : refused) EXPECT_EQ(RunCurve(CurveCubic, r.in, 11).Result, 0) << r.what;
}

TEST_F(CurveNumerics, LeastAtSmoothingZeroIsTheLeastSquaresLine) {
  SetSplineSmooth(0);
  const TTriples noisy =
      Triples({{0, 1.1f, 3}, {2, 1.9f, 3}, {4, 3.2f, 3}, {6, 3.8f, 3}, {8, 5.1f, 3}, {12, 7.0f, 3}});
  // The line fitted in double by the closed form.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const int n = Count(noisy);
  for (int i = 0; i < n; ++i) {
    const double x = noisy[3 * i], y = noisy[3 * i + 1];
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  // The usual normal equations for a line, solved in double so that the reference is more exact
  // than the float fit under test.
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double icept = (sy - slope * sx) / n;
  const int m = 13;
  TCurve c = RunCurve(CurveLeast, noisy, m);
  ASSERT_NE(c.Result, 0);
  for (int j = 0; j < m; ++j) {
    // Thirteen samples over x = 0 to 12 are exactly 1 apart.
    EXPECT_NEAR(c.Out[3 * j], 1.0f * j, 1e-5f);
    EXPECT_NEAR(c.Out[3 * j + 1], icept + slope * c.Out[3 * j], 1e-4) << j;
    EXPECT_EQ(c.Out[3 * j + 2], 3.0f);
  }
}

TEST_F(CurveNumerics, LeastFitsXAsAFunctionOfYWhenThePointsSpreadInY) {
  SetSplineSmooth(0);
  // x = 0.5 y + 2, ten times more spread in y than in x.
  const TTriples steep = Triples({{2, 0, 0}, {2.5f, 1, 0}, {3, 2, 0}, {3.5f, 3, 0}, {4, 4, 0}});
  // y spans 4 and x only 2, so y becomes the free variable: nine samples step through it by 0.5,
  // and x is computed from the fit.
  const int m = 9;
  TCurve c = RunCurve(CurveLeast, steep, m);
  ASSERT_NE(c.Result, 0);
  for (int j = 0; j < m; ++j) {
    EXPECT_NEAR(c.Out[3 * j + 1], 0.5f * j, 1e-5f);
    EXPECT_NEAR(c.Out[3 * j], 0.5f * c.Out[3 * j + 1] + 2, 1e-4f) << j;
  }
}

TEST_F(CurveNumerics, LeastFailsWhenThePowerSumsLeaveTheFloatRange) {
  SetSplineSmooth(100);  // degree 11 for 13 points: x^22 is summed
  std::vector<TPoint3D> pts;
  for (int i = 0; i < 13; ++i) pts.push_back(TPoint3D(1e4f + 100 * i, static_cast<float>(i % 3), 0));
  // With x near 1e4 the sum of x^22 is about 1e88 or more, far past the float limit of 3.4e38.
  // Near the origin the largest term is 1.2^22, about 55.
  EXPECT_EQ(RunCurve(CurveLeast, Triples(pts), 20).Result, 0);
  // The same shape near the origin fits.
  pts.clear();
  for (int i = 0; i < 13; ++i) pts.push_back(TPoint3D(0.1f * i, static_cast<float>(i % 3), 0));
  EXPECT_NE(RunCurve(CurveLeast, Triples(pts), 20).Result, 0);
}

TEST_F(CurveNumerics, GaussNeedsFivePointsAndFollowsItsCentreFormula) {
  // Every count below five has to be refused, down to a single point.
  for (int n = 1; n <= 4; ++n) {
    std::vector<TPoint3D> pts;
    for (int i = 0; i < n; ++i) pts.push_back(TPoint3D(static_cast<float>(i), 1, 0));
    EXPECT_EQ(RunCurve(CurveGauss, Triples(pts), 11).Result, 0) << n;
  }
  const TTriples five = Triples({{-2, 1, 7}, {-1, 2, 7}, {0, 5, 7}, {1, 3, 7}, {2, 4, 7}});
  TCurve c = RunCurve(CurveGauss, five, 5);
  ASSERT_EQ(c.Result, 5);
  // x = 0: the middle point's y.
  EXPECT_NEAR(c.Out[3 * 2 + 1], 5.0f, 1e-6f);
  // x = 1: e^-0.5 * 5 + e^-0.5 * (3 - 2) + e^-2 * 2 * (4 - 1).
  EXPECT_NEAR(c.Out[3 * 3 + 1], 0.60653066 * 6 + 0.13533528 * 6, 1e-5);
  EXPECT_EQ(c.Out[3 * 3 + 2], 7.0f);
}

TEST_F(CurveNumerics, BSplineAtSmoothingZeroIsThePolylineThroughThePoints) {
  SetSplineSmooth(0);
  const TTriples pts = Triples({{0, 0, 0}, {2, 1, 1}, {3, 4, -1}, {1, 5, 0}, {-1, 2, 3}});
  const int n = Count(pts);
  const int m = 2 * (n - 1) + 1;  // t = 0, 0.5, 1, ...
  TCurve c = RunCurve(CurveBSpline, pts, m);
  ASSERT_EQ(c.Result, m);
  for (int j = 0; j < m; ++j) {
    // Even samples fall on a point, odd ones midway between two. Sample 3 lies between (2, 1, 1)
    // and (3, 4, -1), at (2.5, 2.5, 0). The limit on b keeps the last sample from reading past the
    // end.
    const int a = j / 2, b = std::min(a + 1, n - 1);
    for (int k = 0; k < 3; ++k) {
      const float want = j % 2 == 0 ? pts[3 * a + k] : 0.5f * (pts[3 * a + k] + pts[3 * b + k]);
      EXPECT_NEAR(c.Out[3 * j + k], want, 1e-5f) << "sample " << j << " coord " << k;
    }
  }
  EXPECT_EQ(c.Out[0], 0.0f);
  EXPECT_EQ(c.Out[1], 0.0f);
}

TEST_F(CurveNumerics, BSplineOfFullOrderIsTheBezierCurve) {
  // Smoothing 100 raises the order to the number of points, and a B-spline of that order is the
  // Bezier curve that CurveBernstein computes in its own way.
  SetSplineSmooth(100);
  const TTriples pts = Triples({{0, 0, 0}, {1, 3, 1}, {3, 4, 0}, {5, 1, 2}, {6, 2, 0}, {7, -1, 1}});
  const int m = 33;
  TCurve b = RunCurve(CurveBSpline, pts, m);
  TCurve z = RunCurve(CurveBernstein, pts, m);
  ASSERT_EQ(b.Result, m);
  ASSERT_EQ(z.Result, m);
  for (int j = 0; j < 3 * m; ++j) EXPECT_NEAR(b.Out[j], z.Out[j], 2e-5f) << j;
  EXPECT_NEAR(b.Out[3 * (m - 1)], 7.0f, 1e-5f);
  EXPECT_NEAR(b.Out[3 * (m - 1) + 1], -1.0f, 1e-5f);
}

TEST_F(CurveNumerics, BernsteinRunsFromTheFirstToTheLastPointForAnyCount) {
  // 170! is the largest factorial a double can hold. 171 points need degree 170 and 172 need 171,
  // so these counts stand on both sides of that limit, and 400 lies far beyond it.
  for (int n : {3, 12, 171, 172, 400}) {
    std::vector<TPoint3D> pts;
    for (int i = 0; i < n; ++i) {
      const float a = 6.0f * i / n;
      pts.push_back(TPoint3D(10 * std::cos(a) + i * 0.01f, 10 * std::sin(a), 0.1f * i));
    }
    const TTriples in = Triples(pts);
    const int m = 41;
    TCurve c = RunCurve(CurveBernstein, in, m);
    ASSERT_EQ(c.Result, m) << n;
    // Stops at the first infinity or NaN, the sign of binomials or powers that overflowed.
    for (int j = 0; j < 3 * m; ++j) ASSERT_TRUE(std::isfinite(c.Out[j])) << n << " " << j;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c.Out[k], in[k], 1e-5f) << n;
      EXPECT_NEAR(c.Out[3 * (m - 1) + k], in[3 * (n - 1) + k], 2e-3f) << n;
    }
    // The ends cannot reveal wrong weights in between, so inner samples at t = 0.125, 0.5 and
    // 0.825 are compared with the reference.
    for (int j : {5, 20, 33}) {
      const TPoint3D want = DeCasteljau(in, static_cast<long double>(j) / (m - 1));
      EXPECT_NEAR(c.Out[3 * j], want.x, 1e-3f) << n << " " << j;
      EXPECT_NEAR(c.Out[3 * j + 1], want.y, 1e-3f) << n << " " << j;
      EXPECT_NEAR(c.Out[3 * j + 2], want.z, 1e-3f) << n << " " << j;
    }
  }
}

TEST_F(CurveNumerics, GaussJordanNeedsItsPivotsInPlace) {
  // Regular, but the first pivot is 0 and rows are never exchanged.
  float swapped[] = {0, 1, 1, 1, 0, 2};
  // The system has the solution x = 2, y = 1, yet it is refused; callers have to supply rows with
  // nonzero pivots in place.
  EXPECT_EQ(SolveGaussJordan(2, 3, swapped), 0);
  float regular[] = {2, 1, 1, 8, 1, 3, 2, 13, 1, 0, 0, 2};  // x = 2, y = 3, z = 1
  ASSERT_EQ(SolveGaussJordan(3, 4, regular), 1);
  // Entries 3, 7 and 11 are the last column of the three rows, where the solution replaces the
  // right side.
  EXPECT_NEAR(regular[3], 2.0f, 1e-5f);
  EXPECT_NEAR(regular[7], 3.0f, 1e-5f);
  EXPECT_NEAR(regular[11], 1.0f, 1e-5f);
}

TEST_F(CurveNumerics, InterpolatePointsNeedsThreePointsAndRefusesCurvesBeyondTheNumberRange) {
  TMapArr<TSPoint> pts(10, 0, 10);
  TMapArr<TPoint3D> out(10, 0, 10);
  pts.Add(TSPoint(0, 0, 0));
  pts.Add(TSPoint(1, 1, 0));
  // Two points are refused; the third makes the same call succeed with exactly 11 samples.
  EXPECT_EQ(InterpolatePoints(pts, 11, out), 0);
  pts.Add(TSPoint(2, 0, 0));
  ASSERT_NE(InterpolatePoints(pts, 11, out), 0);
  EXPECT_EQ(out.GetCount(), 11);

  // Forty close points and a far one: the polynomial leaves the float range.
  SetSplineKind(skLagrange);
  TMapArr<TSPoint> wild(50, 0, 10);
  // Halfway to the far point each near point's term is a product of 39 ratios of about 50 / 0.039
  // or more, well over 1e100. The call has to fail and leave the output empty.
  for (int i = 0; i < 40; ++i) wild.Add(TSPoint(0.001f * i, static_cast<float>(i % 2), 0));
  wild.Add(TSPoint(100, 0, 0));
  TMapArr<TPoint3D> none(10, 0, 10);
  EXPECT_EQ(InterpolatePoints(wild, 201, none), 0);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(CurveNumerics, EveryMethodCurvesASmallArcOfPoints) {
  // A well-behaved input every method takes: the table as the dialog offers it.
  TMapArr<TSPoint> pts(10, 0, 10);
  // Seven points satisfy the five that the Gauss method needs, and x rises by 1 each time, as the
  // cubic and Lagrange methods require distinct x.
  for (int i = 0; i < 7; ++i) pts.Add(TSPoint(static_cast<float>(i), 0.2f * i * (6 - i), 0));
  for (int kind = 0; kind < SplineKindCount; ++kind) {
    SetSplineKind(kind);
    TMapArr<TPoint3D> out(10, 0, 10);
    EXPECT_NE(InterpolatePoints(pts, 201, out), 0) << SplineKindNames[kind];
    EXPECT_EQ(out.GetCount(), 201) << SplineKindNames[kind];
  }
}

}  // namespace

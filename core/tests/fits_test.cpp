#include "core/maths/fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TMapArr<TPoint3D> Points(const std::vector<TPoint3D>& v) {
  TMapArr<TPoint3D> a(10, 0, 10, false);
  for (const TPoint3D& p : v) a.Add(p);
  return a;
}

// n points on an arc of the circle (cx, cy, r) in the plane z = zc.
std::vector<TPoint3D> ArcPoints(double cx, double cy, double r, double fromDeg, double spanDeg,
                                int n, double zc = 0) {
  std::vector<TPoint3D> v;
  for (int i = 0; i < n; ++i) {
    double t = (fromDeg + spanDeg * i / n) * kPi / 180;
    v.emplace_back(float(cx + r * std::cos(t)), float(cy + r * std::sin(t)), float(zc));
  }
  return v;
}

// Points spread over a sphere by the golden angle, polar angle from 0 up to
// maxPolarDeg.
std::vector<TPoint3D> SpherePoints(double cx, double cy, double cz, double r, int n,
                                   double maxPolarDeg) {
  std::vector<TPoint3D> v;
  const double zlow = std::cos(maxPolarDeg * kPi / 180);
  for (int i = 0; i < n; ++i) {
    double zz = 1 - (1 - zlow) * (i + 0.5) / n;
    double rr = std::sqrt(1 - zz * zz), t = i * 2.399963229728653;
    v.emplace_back(float(cx + r * rr * std::cos(t)), float(cy + r * rr * std::sin(t)),
                   float(cz + r * zz));
  }
  return v;
}

// ---- circle ---------------------------------------------------------------

struct TCircleCase {
  const char* name;
  double cx, cy, r, fromDeg, spanDeg;
  int n;
  double tol;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const TCircleCase& c, std::ostream* os) { *os << c.name; }


class CircleFit : public ::testing::TestWithParam<TCircleCase> {};

TEST_P(CircleFit, RecoversCircleFromExactPoints) {
  const TCircleCase& c = GetParam();
  TMapArr<TPoint3D> pts = Points(ArcPoints(c.cx, c.cy, c.r, c.fromDeg, c.spanDeg, c.n, 7.5));
  float cx = 0, cy = 0, r = 0;
  ASSERT_EQ(FitCircleLeastSquares(pts, cx, cy, r), 1);
  EXPECT_NEAR(cx, c.cx, c.tol);
  EXPECT_NEAR(cy, c.cy, c.tol);
  EXPECT_NEAR(r, c.r, c.tol);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CircleFit,
    ::testing::Values(TCircleCase{"ThreePoints", 100, 50, 10, 10, 360, 3, 1e-4},
                      TCircleCase{"UnitFull", 0, 0, 1, 0, 360, 100, 1e-6},
                      TCircleCase{"QuarterArcFarAway", 5000, -3000, 2, 30, 90, 50, 2e-3},
                      TCircleCase{"Tiny", -20, 30, 0.05, 0, 360, 12, 1e-5},
                      TCircleCase{"FlatArcLarge", 1, 1, 1000, 80, 10, 20, 0.05}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircleFitNoise, RecoversCircleFromNoisyPoints) {
  std::mt19937 rng(12345);
  std::normal_distribution<double> noise(0.0, 0.002);
  std::vector<TPoint3D> v;
  for (int i = 0; i < 2000; ++i) {
    double t = 2 * kPi * i / 2000, r = 25 + noise(rng);
    v.emplace_back(float(-40 + r * std::cos(t)), float(12 + r * std::sin(t)), 0.f);
  }
  TMapArr<TPoint3D> pts = Points(v);
  float cx, cy, r;
  ASSERT_EQ(FitCircleLeastSquares(pts, cx, cy, r), 1);
  EXPECT_NEAR(cx, -40, 3e-4);
  EXPECT_NEAR(cy, 12, 3e-4);
  EXPECT_NEAR(r, 25, 3e-4);
}

TEST(CircleFitFailure, DegenerateInputGivesZeroAndLeavesOutputs) {
  const std::vector<std::vector<TPoint3D>> cases = {
      {{0, 0, 0}, {1, 1, 0}},                         // two points
      {{3, 0, 0}, {3, 1, 2}, {3, 5, 4}},              // all x equal, z varies
      {{0, 2, 0}, {1, 2, 0}, {4, 2, 0}},              // all y equal
      {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},              // on the line y = x
      {{-1, 3, 0}, {2, 9, 0}, {5, 15, 0}, {0, 5, 0}}, // on y = 2x + 5
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    TMapArr<TPoint3D> pts = Points(cases[k]);
    float cx = -7, cy = -7, r = -7;
    EXPECT_EQ(FitCircleLeastSquares(pts, cx, cy, r), 0) << "case " << k;
    EXPECT_EQ(cx, -7) << "case " << k;
    EXPECT_EQ(cy, -7) << "case " << k;
    EXPECT_EQ(r, -7) << "case " << k;
  }
}

// ---- sphere ---------------------------------------------------------------

struct TSphereCase {
  const char* name;
  double cx, cy, cz, r;
  int n;
  double maxPolarDeg, tol;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const TSphereCase& c, std::ostream* os) { *os << c.name; }


class SphereFit : public ::testing::TestWithParam<TSphereCase> {};

TEST_P(SphereFit, RecoversSphereFromExactPoints) {
  const TSphereCase& c = GetParam();
  TMapArr<TPoint3D> pts = Points(SpherePoints(c.cx, c.cy, c.cz, c.r, c.n, c.maxPolarDeg));
  float cx, cy, cz, r;
  ASSERT_EQ(FitSphereLeastSquares(pts, cx, cy, cz, r), 1);
  EXPECT_NEAR(cx, c.cx, c.tol);
  EXPECT_NEAR(cy, c.cy, c.tol);
  EXPECT_NEAR(cz, c.cz, c.tol);
  EXPECT_NEAR(r, c.r, c.tol);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SphereFit,
    ::testing::Values(TSphereCase{"WholeSphere", 1, 2, 3, 5, 200, 180, 1e-5},
                      TSphereCase{"Hemisphere", -30, 40, 12, 8, 100, 90, 1e-4},
                      TSphereCase{"CapFarAway", 800, -600, 250, 12.5, 80, 60, 2e-3},
                      TSphereCase{"Ball", 0, 0, 0, 0.5, 30, 180, 1e-6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SphereFitSmall, FourPointsNotCoplanar) {
  // On the sphere of centre (1, -2, 3) and radius 2.
  TMapArr<TPoint3D> pts = Points({{3, -2, 3}, {1, 0, 3}, {1, -2, 5}, {-1, -2, 3}});
  float cx, cy, cz, r;
  ASSERT_EQ(FitSphereLeastSquares(pts, cx, cy, cz, r), 1);
  EXPECT_NEAR(cx, 1, 1e-5);
  EXPECT_NEAR(cy, -2, 1e-5);
  EXPECT_NEAR(cz, 3, 1e-5);
  EXPECT_NEAR(r, 2, 1e-5);
}

TEST(SphereFitNoise, RecoversSphereFromNoisyPoints) {
  std::mt19937 rng(777);
  std::normal_distribution<double> noise(0.0, 0.001);
  std::vector<TPoint3D> v = SpherePoints(10, 20, -5, 15, 3000, 120);
  for (TPoint3D& p : v) {
    TPoint3D d(p.x - 10, p.y - 20, p.z + 5);
    double k = 1 + noise(rng) / 15;
    p = TPoint3D(float(10 + d.x * k), float(20 + d.y * k), float(-5 + d.z * k));
  }
  TMapArr<TPoint3D> pts = Points(v);
  float cx, cy, cz, r;
  ASSERT_EQ(FitSphereLeastSquares(pts, cx, cy, cz, r), 1);
  EXPECT_NEAR(cx, 10, 2e-4);
  EXPECT_NEAR(cy, 20, 2e-4);
  EXPECT_NEAR(cz, -5, 2e-4);
  EXPECT_NEAR(r, 15, 2e-4);
}

TEST(SphereFitFailure, DegenerateInputGivesZeroAndLeavesOutputs) {
  const std::vector<std::vector<TPoint3D>> cases = {
      {{0, 0, 0}, {1, 1, 1}},                          // two points
      {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},  // equal z
      {{2, 0, 0}, {2, 1, 1}, {2, 3, 0}, {2, 1, -4}},   // equal x
      {{0, 0, 2.5}, {1, 3, 2.5}, {4, 1, 2.5}},          // a plane z = 2.5
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    TMapArr<TPoint3D> pts = Points(cases[k]);
    float cx = -7, cy = -7, cz = -7, r = -7;
    EXPECT_EQ(FitSphereLeastSquares(pts, cx, cy, cz, r), 0) << "case " << k;
    EXPECT_EQ(cx, -7);
    EXPECT_EQ(cy, -7);
    EXPECT_EQ(cz, -7);
    EXPECT_EQ(r, -7);
  }
}

// The closed formulas alone refuse what the refined fits refuse: too few
// points, a box flat in one axis, and points on a line (circle) or a plane
// (sphere) that no axis shows, whose equations are singular but for
// rounding; the larger counts also take the sums' last, partial turn.
TEST(ClosedFormFailure, DegenerateInputGivesZeroAndLeavesOutputs) {
  std::vector<TPoint3D> line, plane;
  for (int i = 0; i < 9; ++i) line.emplace_back(float(i * 0.75 - 2), float(2 * (i * 0.75 - 2) + 5), 0.f);
  for (int i = 0; i < 10; ++i) {
    const float x = float(i % 4) * 1.5f - 2, y = float(i / 4) * 2.5f + 1;
    plane.emplace_back(x, y, x + 2 * y - 3);
  }
  const std::vector<std::vector<TPoint3D>> circles = {
      {{0, 0, 0}, {1, 1, 0}},
      {{3, 0, 0}, {3, 1, 2}, {3, 5, 4}},
      {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
      line,
  };
  for (size_t k = 0; k < circles.size(); ++k) {
    float cx = -7, cy = -7, r = -7;
    EXPECT_EQ(FitCircleClosedForm(circles[k].data(), int(circles[k].size()), cx, cy, r), 0)
        << "circle case " << k << " gave r " << r;
    EXPECT_EQ(cx, -7);
    EXPECT_EQ(cy, -7);
    EXPECT_EQ(r, -7);
  }
  const std::vector<std::vector<TPoint3D>> spheres = {
      {{0, 0, 0}, {1, 1, 1}},
      {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
      {{0, 0, 2.5}, {1, 3, 2.5}, {4, 1, 2.5}},
      plane,
  };
  for (size_t k = 0; k < spheres.size(); ++k) {
    float cx = -7, cy = -7, cz = -7, r = -7;
    EXPECT_EQ(FitSphereClosedForm(spheres[k].data(), int(spheres[k].size()), cx, cy, cz, r), 0)
        << "sphere case " << k << " gave r " << r;
    EXPECT_EQ(cx, -7);
    EXPECT_EQ(cy, -7);
    EXPECT_EQ(cz, -7);
    EXPECT_EQ(r, -7);
    TMapArr<TPoint3D> pts = Points(spheres[k]);
    EXPECT_EQ(FitSphereLeastSquares(pts, cx, cy, cz, r), 0) << "sphere case " << k;
  }
  TMapArr<TPoint3D> pts = Points(line);
  float cx, cy, r;
  EXPECT_EQ(FitCircleLeastSquares(pts, cx, cy, r), 0);
}

// ---- plane ----------------------------------------------------------------

// Largest distance of the points from the plane a x + b y + c z = d.
double MaxDistance(const std::vector<TPoint3D>& v, float a, float b, float c, float d) {
  const double len = std::sqrt(double(a) * a + double(b) * b + double(c) * c);
  double worst = 0;
  for (const TPoint3D& p : v)
    worst = std::max(worst, std::fabs(a * double(p.x) + b * double(p.y) + c * double(p.z) - d) / len);
  return worst;
}

// Angle between the fitted normal and the expected one (either sense).
double NormalAngle(float a, float b, float c, double nx, double ny, double nz) {
  const double l1 = std::sqrt(double(a) * a + double(b) * b + double(c) * c);
  const double l2 = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double cx = b * nz - c * ny, cy = c * nx - a * nz, cz = a * ny - b * nx;
  return std::asin(std::min(1.0, std::sqrt(cx * cx + cy * cy + cz * cz) / (l1 * l2)));
}

// A grid of points on the plane n . p = k, around the point o, spanned by
// two directions in the plane with the given half-extent.
std::vector<TPoint3D> PlaneGrid(double nx, double ny, double nz, double ox, double oy, double oz,
                                double half, int steps) {
  double l = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= l, ny /= l, nz /= l;
  // First in-plane direction: the normal crossed with the axis it is least along.
  double ax = 0, ay = 0, az = 0;
  if (std::fabs(nx) <= std::fabs(ny) && std::fabs(nx) <= std::fabs(nz)) ax = 1;
  else if (std::fabs(ny) <= std::fabs(nz)) ay = 1;
  else az = 1;
  double ux = ny * az - nz * ay, uy = nz * ax - nx * az, uz = nx * ay - ny * ax;
  l = std::sqrt(ux * ux + uy * uy + uz * uz);
  ux /= l, uy /= l, uz /= l;
  double vx = ny * uz - nz * uy, vy = nz * ux - nx * uz, vz = nx * uy - ny * ux;
  std::vector<TPoint3D> v;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      double s = -half + 2 * half * i / steps, t = -half + 2 * half * j / steps;
      v.emplace_back(float(ox + s * ux + t * vx), float(oy + s * uy + t * vy),
                     float(oz + s * uz + t * vz));
    }
  return v;
}

// Points on z = z0 + gx x + gy y over a square from (x0, y0) of side side.
std::vector<TPoint3D> SlopeGrid(double z0, double gx, double gy, double x0, double y0,
                                double side, int steps) {
  std::vector<TPoint3D> v;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      double x = x0 + side * i / steps, y = y0 + side * j / steps;
      v.emplace_back(float(x), float(y), float(z0 + gx * x + gy * y));
    }
  return v;
}

struct TPlaneCase {
  const char* name;
  std::vector<TPoint3D> points;
  double nx, ny, nz;  // the true normal
  double angleTol, distTol;
  float expectD;      // 1, or 0 for a plane through the origin
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const TPlaneCase& c, std::ostream* os) { *os << c.name; }


class PlaneFit : public ::testing::TestWithParam<TPlaneCase> {};

TEST_P(PlaneFit, FitsTiltedAndOffsetPlanes) {
  const TPlaneCase& c = GetParam();
  TMapArr<TPoint3D> pts = Points(c.points);
  float a, b, cc, d;
  ASSERT_EQ(FitPlaneLeastSquares(pts, a, b, cc, d), 1);
  ASSERT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(cc));
  EXPECT_EQ(d, c.expectD);
  EXPECT_LT(NormalAngle(a, b, cc, c.nx, c.ny, c.nz), c.angleTol);
  EXPECT_LT(MaxDistance(c.points, a, b, cc, d), c.distTol);
}

// Planes rising in +x and +y pass through the minimum corner of their
// bounding box; the others miss it. Both kinds must fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneFit,
    ::testing::Values(
        TPlaneCase{"RisingThroughBoxCorner", SlopeGrid(0, 1, 1, 0, 0, 10, 8), 1, 1, -1, 1e-5, 1e-4, 0},
        TPlaneCase{"GentleTiltThroughCorner", SlopeGrid(0, 0.001, 0.002, 0, 0, 50, 10),
                   0.001, 0.002, -1, 1e-5, 1e-4, 0},
        TPlaneCase{"GentleTiltOffset", SlopeGrid(5, 0.001, 0.001, 20, 30, 50, 10), 0.001, 0.001, -1,
                   1e-5, 1e-4, 1},
        TPlaneCase{"SteepThroughCorner", SlopeGrid(-3, 40, 25, 2, 2, 10, 6), 40, 25, -1, 1e-5, 1e-3, 1},
        TPlaneCase{"FallingPlane", SlopeGrid(30, -1, -1, 0, 0, 10, 8), 1, 1, 1, 1e-5, 1e-4, 1},
        TPlaneCase{"MixedSlope", SlopeGrid(5, 0.1, -0.2, 0, 0, 10, 4), 0.1, -0.2, -1, 1e-5, 1e-4, 1},
        TPlaneCase{"ObliqueFarFromOrigin", PlaneGrid(2, -3, 1, 1000, 1000, 1000, 20, 6), 2, -3, 1,
                   1e-5, 2e-3, 1},
        TPlaneCase{"NearlyVertical", PlaneGrid(1, 0, -0.01, 3, 0, 0, 15, 6), 1, 0, -0.01, 1e-5,
                   1e-4, 1},
        TPlaneCase{"DiagonalThroughOrigin", PlaneGrid(1, 1, 1, 0, 0, 0, 5, 6), 1, 1, 1, 1e-5, 1e-4, 0},
        TPlaneCase{"UnitCubeDiagonal", PlaneGrid(1, 1, 1, 0.5, 0.5, 0.5, 0.4, 4), 1, 1, 1, 1e-5,
                   1e-5, 1},
        TPlaneCase{"CornerOfNegativeBox", PlaneGrid(-1, -1, 1, -20, -20, -30, 10, 6), -1, -1, 1, 1e-5,
                   1e-4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaneFitNoise, GentleTiltThroughCornerWithNoise) {
  // A workpiece face with a small tilt: its lowest point is the box's
  // minimum corner, so the corner lies on the plane within the noise.
  std::mt19937 rng(4242);
  std::normal_distribution<double> noise(0.0, 0.0005);
  std::vector<TPoint3D> v = SlopeGrid(2, 0.001, 0.0015, 0, 0, 50, 20);
  for (TPoint3D& p : v) p.z = float(p.z + noise(rng));
  TMapArr<TPoint3D> pts = Points(v);
  float a, b, c, d;
  ASSERT_EQ(FitPlaneLeastSquares(pts, a, b, c, d), 1);
  EXPECT_LT(NormalAngle(a, b, c, 0.001, 0.0015, -1), 3e-5);
  // The fitted plane passes through the centroid of the points.
  double mx = 0, my = 0, mz = 0;
  for (const TPoint3D& p : v) mx += p.x, my += p.y, mz += p.z;
  mx /= v.size(), my /= v.size(), mz /= v.size();
  const double len = std::sqrt(double(a) * a + double(b) * b + double(c) * c);
  EXPECT_LT(std::fabs(a * mx + b * my + c * mz - d) / len, 1e-4);
}

TEST(PlaneFitNoise, NoisyPlaneAwayFromCornerGivesOrthogonalFit) {
  // z = 5 + 0.1 x - 0.2 y with fixed errors, far from the box corner where
  // the closed formula is sound but biased: the least-squares plane of the
  // orthogonal distances is (-0.0194911, 0.0398471, 0.1995552), the closed
  // formula's (-0.0194477, 0.0398605, 0.1994672) differs in the fifth digit.
  const double e[9] = {0.05, -0.03, 0.02, -0.05, 0.04, 0.01, -0.02, 0.03, -0.04};
  std::vector<TPoint3D> v;
  int k = 0;
  for (int x = 0; x <= 10; x += 5)
    for (int y = 0; y <= 10; y += 5) v.emplace_back(float(x), float(y), float(5 + 0.1 * x - 0.2 * y + e[k++]));
  TMapArr<TPoint3D> pts = Points(v);
  float a, b, c, d;
  ASSERT_EQ(FitPlaneLeastSquares(pts, a, b, c, d), 1);
  EXPECT_EQ(d, 1);
  EXPECT_NEAR(a, -0.0194911, 5e-7);
  EXPECT_NEAR(b, 0.0398471, 5e-7);
  EXPECT_NEAR(c, 0.1995552, 5e-7);
}

TEST(PlaneFitAxisPlanes, FlatExtentsGiveAxisPlanesWithoutSolving) {
  struct TCase {
    std::vector<TPoint3D> pts;
    float a, b, c, d;
  } cases[] = {
      {{{0, 0, 2.5f}, {3, 1, 2.5f}, {1, 4, 2.5f}, {5, 5, 2.5f}}, 0, 0, 1, 2.5f},
      {{{4, 0, 0}, {4, 1, 3}, {4, 2, -1}}, 1, 0, 0, 4},
      {{{0, -2, 0}, {1, -2, 3}, {2, -2, -1}}, 0, 1, 0, -2},
      // z is tested first: a line along y in z = 1 still gives z = 1
      {{{1, 0, 1}, {1, 5, 1}, {1, 9, 1}}, 0, 0, 1, 1},
  };
  for (const TCase& t : cases) {
    TMapArr<TPoint3D> pts = Points(t.pts);
    float a, b, c, d;
    ASSERT_EQ(FitPlaneLeastSquares(pts, a, b, c, d), 1);
    EXPECT_EQ(a, t.a);
    EXPECT_EQ(b, t.b);
    EXPECT_EQ(c, t.c);
    EXPECT_EQ(d, t.d);
  }
}

TEST(PlaneFitOrigin, PlaneThroughOriginGivesUnnormalisedSolution) {
  // x + y + z = 0; shifted to the box corner (-1, -1, -1) and scaled by 3
  // it reads u + v + w = 1.
  TMapArr<TPoint3D> pts = Points({{1, 0, -1}, {0, 1, -1}, {-1, -1, 2}, {2, -1, -1}, {-1, 2, -1}});
  float a, b, c, d = -7;
  ASSERT_EQ(FitPlaneLeastSquares(pts, a, b, c, d), 1);
  EXPECT_EQ(d, 0);
  EXPECT_NEAR(a, 1, 1e-6);
  EXPECT_NEAR(b, 1, 1e-6);
  EXPECT_NEAR(c, 1, 1e-6);
}

TEST(PlaneFitFailure, TooFewOrCollinearPointsGiveZero) {
  const std::vector<std::vector<TPoint3D>> cases = {
      {{0, 0, 0}, {1, 2, 3}},
      {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}},  // one line, no axis extent flat
      {{5, 1, 2}, {6, 3, 5}, {8, 7, 11}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    TMapArr<TPoint3D> pts = Points(cases[k]);
    float a = -7, b = -7, c = -7, d = -7;
    EXPECT_EQ(FitPlaneLeastSquares(pts, a, b, c, d), 0) << "case " << k;
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(c, -7);
  }
}

}  // namespace

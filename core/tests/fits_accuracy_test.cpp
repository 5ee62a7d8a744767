// The fits against an independent orthogonal least-squares reference on
// noisy parts, the way reference data sets test measuring software: for
// every seeded draw the fitted feature must agree with the feature that
// minimises the sum of squared orthogonal distances (computed here in long
// double by Levenberg-Marquardt from the true feature, or for planes by
// power iteration on the scatter), and over the draws the fit's mean bias
// must be that of the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/maths/fits.h"

namespace {

using LD = long double;
constexpr double kPi = 3.14159265358979323846;
// The standard error of a mean over 100 draws is a tenth of the spread of a single draw.
constexpr int kDraws = 100;
// Differences are divided by the size of the feature's coordinates before this limit applies. At
// 1000 it allows 1e-4, where neighbouring floats lie about 6.1e-5 apart, so the fits have to be
// right to nearly the last float digit.
constexpr double kRel = 1e-7;

// Solves the small system A x = b (Gaussian elimination, long double).
template <int N>
bool Solve(LD (&A)[N][N], LD (&b)[N], LD (&x)[N]) {
  // Elimination works in place: A and b are overwritten, so a caller that wants to solve again
  // must rebuild both. Taking the largest entry left in the column as pivot keeps the factors f at
  // or below 1 in size, which limits the growth of rounding errors.
  for (int c = 0; c < N; ++c) {
    int piv = c;
    for (int r = c + 1; r < N; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
    // Just an exact zero counts as singular. x has not been written at this point, so it must not
    // be read after a false return.
    if (A[piv][c] == 0) return false;
    for (int j = 0; j < N; ++j) std::swap(A[c][j], A[piv][j]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < N; ++r) {
      const LD f = A[r][c] / A[c][c];
      for (int j = c; j < N; ++j) A[r][j] -= f * A[c][j];
      b[r] -= f * b[c];
    }
  }
  // Back substitution runs from the last row up, because row i needs the x[j] of the rows below
  // it.
  for (int i = N - 1; i >= 0; --i) {
    LD t = b[i];
    for (int j = i + 1; j < N; ++j) t -= A[i][j] * x[j];
    x[i] = t / A[i][i];
  }
  return true;
}

// Orthogonal least-squares circle (D = 2) or sphere (D = 3): parameters
// centre then radius, by Levenberg-Marquardt from the start given.
template <int D>
std::vector<LD> OrthogonalShape(const std::vector<TPoint3D>& pts, std::vector<LD> c) {
  constexpr int N = D + 1;
  // Sum of squared distances from the points to the surface, the quantity being minimised.
  // Coordinates are read by index from &p.x, which relies on x, y and z lying next to each other
  // in TPoint3D.
  auto ssd = [&](const std::vector<LD>& q) {
    LD s = 0;
    for (const TPoint3D& p : pts) {
      LD d2 = 0;
      for (int k = 0; k < D; ++k) {
        const LD d = LD((&p.x)[k]) - q[k];
        d2 += d * d;
      }
      const LD r = std::sqrt(d2) - q[D];
      s += r * r;
    }
    return s;
  };
  // The search starts from the true feature, already close to the minimum, so the damping starts
  // small and the first steps are nearly plain Gauss-Newton.
  LD lambda = 1e-6L, cur = ssd(c);
  for (int it = 0; it < 200; ++it) {
    // JJ collects J^T J and Jr collects -J^T r, so solving JJ x = Jr gives the step to add to the
    // parameters.
    LD JJ[N][N] = {}, Jr[N] = {};
    for (const TPoint3D& p : pts) {
      LD d[D], d2 = 0;
      for (int k = 0; k < D; ++k) d[k] = LD((&p.x)[k]) - c[k], d2 += d[k] * d[k];
      const LD rho = std::sqrt(d2), r = rho - c[D];
      LD J[N];
      // Derivatives of r = rho - radius. A point at offset (3, 4) from the centre has rho = 5 and
      // the row (-0.6, -0.8, -1). No point may sit on the current centre, where rho would be 0.
      for (int k = 0; k < D; ++k) J[k] = -d[k] / rho;
      J[D] = -1;
      for (int j = 0; j < N; ++j) {
        Jr[j] -= J[j] * r;
        for (int l = 0; l < N; ++l) JJ[j][l] += J[j] * J[l];
      }
    }
    bool better = false;
    // Up to 30 attempts at one step from the same JJ and Jr, with ten times more damping after
    // each failure. More damping shortens the step and turns it towards steepest descent.
    for (int tries = 0; tries < 30 && !better; ++tries) {
      LD A[N][N], b[N], x[N];
      for (int j = 0; j < N; ++j) {
        b[j] = Jr[j];
        // Damping scales the diagonal by 1 + lambda instead of adding a constant, so it follows
        // the scale of each parameter. A and b are refilled on every attempt because Solve
        // destroys them.
        for (int l = 0; l < N; ++l) A[j][l] = JJ[j][l] * (j == l ? 1 + lambda : 1);
      }
      if (!Solve(A, b, x)) break;
      std::vector<LD> t = c;
      LD step = 0;
      for (int j = 0; j < N; ++j) t[j] += x[j], step = std::max(step, std::fabs(x[j]));
      const LD s = ssd(t);
      // An equal sum is accepted too: near the minimum rounding can leave the sum unchanged, and
      // the step still has to reach the convergence test below.
      if (s <= cur) {
        better = true;
        c = t, cur = s, lambda = std::max(lambda / 10, 1e-12L);
        // Converged when the largest parameter change is below 1e-14 of the radius, or below 1e-14
        // outright for radii under 1.
        if (step < 1e-14L * std::max(LD(1), c[D])) return c;
      } else {
        lambda *= 10;
      }
    }
    // Reached with better still false when the system was singular or no damping helped. The last
    // accepted parameters are then the answer.
    if (!better) break;
  }
  return c;
}

// Running sums over the draws, enough for a mean and its standard error without keeping the
// values. Mean needs at least one Add and StdError at least two.
struct TStats {
  double sum = 0, sumSq = 0;
  int n = 0;
  void Add(double v) { sum += v, sumSq += v * v, ++n; }
  double Mean() const { return sum / n; }
  double StdError() const {
    const double m = Mean();
    // The variance is corrected by n / (n - 1), then divided by n for the error of the mean.
    // Values 1 and 3 give 5 - 4 = 1, times 2 / 1, over 2, so 1. The max stops rounding from
    // putting a tiny negative number under the root when the values are almost equal.
    return std::sqrt(std::max(sumSq / n - m * m, 0.0) * n / (n - 1) / n);
  }
};

// ---- circles and arcs ---------------------------------------------------

struct TArcCase {
  const char* name;
  // Lengths are in millimetres. sigma is the standard deviation of the noise along the radius.
  double cx, cy, r, spanDeg, sigma;
  int n;
};
// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const TArcCase& c, std::ostream* os) { *os << c.name; }

class NoisyArc : public ::testing::TestWithParam<TArcCase> {};

TEST_P(NoisyArc, AgreesWithTheOrthogonalFitAndItsBias) {
  const TArcCase& c = GetParam();
  // A fixed seed makes failures repeatable with a given standard library. The distributions'
  // algorithms are left to the library, so another one may draw other points.
  std::mt19937 rng(20261219);
  std::normal_distribution<double> noise(0.0, c.sigma);
  std::uniform_real_distribution<double> start(0.0, 360.0);
  TStats ours, ref;
  double worst = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    const double from = start(rng);
    std::vector<TPoint3D> pts;
    for (int i = 0; i < c.n; ++i) {
      // An open arc divides by n - 1 so that both ends are sampled; a full circle divides by n so
      // that the last point does not fall on the first. With 200 points, 90 degrees ends at 90 and
      // 360 ends at 358.2.
      const double t = (from + c.spanDeg * i / (c.spanDeg >= 360 ? c.n : c.n - 1)) * kPi / 180;
      const double rr = c.r + noise(rng);
      // Noise moves the point along its radius. Rounding to float happens before either fit runs,
      // so both see identical input and the rounding cannot count as a difference between them.
      pts.emplace_back(float(c.cx + rr * std::cos(t)), float(c.cy + rr * std::sin(t)), 0.f);
    }
    const std::vector<LD> want = OrthogonalShape<2>(pts, {c.cx, c.cy, c.r});
    float cx = 0, cy = 0, r = 0;
    ASSERT_EQ(FitCircleLeastSquares(pts.data(), int(pts.size()), cx, cy, r), 1) << "draw " << draw;
    // The largest of the centre coordinates and the radius: 5 near the origin, about 1000 a metre
    // away, where float output cannot resolve the radius any finer than the centre allows.
    const double scale = std::max({std::fabs(double(want[0])), std::fabs(double(want[1])), c.r});
    const double err = std::max({std::fabs(cx - double(want[0])), std::fabs(cy - double(want[1])),
                                 std::fabs(r - double(want[2]))}) /
                       scale;
    worst = std::max(worst, err);
    EXPECT_LE(err, kRel) << "draw " << draw << ": r " << r << " against " << double(want[2]);
    // Both sides record the error against the true radius, so the means compared after the loop
    // are biases.
    ours.Add(r - c.r);
    ref.Add(double(want[2]) - c.r);
  }
  // A short arc has a radius bias of its own even with a perfect fit, so the mean is held to the
  // reference's and not to zero. Both come from the same draws, which cancels most of the scatter.
  EXPECT_LE(std::fabs(ours.Mean() - ref.Mean()), ref.StdError())
      << "radius bias " << ours.Mean() << ", the reference's " << ref.Mean() << " +- "
      << ref.StdError() << " (worst relative difference " << worst << ")";
}

// Radius 5 mm, 5 um noise, 200 points: from a tenth of a quadrant to the
// whole circle, near the origin and a metre away.
INSTANTIATE_TEST_SUITE_P(
    Spans, NoisyArc,
    ::testing::Values(TArcCase{"Span10", 0.3, -0.2, 5, 10, 0.005, 200},
                      TArcCase{"Span20", 0.3, -0.2, 5, 20, 0.005, 200},
                      TArcCase{"Span45", 0.3, -0.2, 5, 45, 0.005, 200},
                      TArcCase{"Span90", 0.3, -0.2, 5, 90, 0.005, 200},
                      TArcCase{"Span180", 0.3, -0.2, 5, 180, 0.005, 200},
                      TArcCase{"Full", 0.3, -0.2, 5, 360, 0.005, 200},
                      TArcCase{"Span20AtOneMetre", 1000, 700, 5, 20, 0.005, 200},
                      TArcCase{"Span90AtOneMetre", 1000, 700, 5, 90, 0.005, 200},
                      TArcCase{"FullAtOneMetre", 1000, 700, 5, 360, 0.005, 200},
                      TArcCase{"CoarseNoiseSpan45", 0, 0, 5, 45, 0.1, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// Three points of which two nearly coincide fix no radius: float resolution
// alone moves it in the first digits. Such fits are refused, not reported.
TEST(CircleTrust, NearlyCoincidentPointsAreRefused) {
  // In the first case the close points are the floats just below and just above 7.5, about 9.5e-7
  // apart, so moving one of them by a single float step changes their gap by half. The last case
  // shows that a fourth point in the same cluster does not help.
  const std::vector<std::vector<TPoint3D>> cases = {
      {{15, 10, 0}, {7.4999995f, 0, 0}, {7.5000005f, 0, 0}},
      {{6.46f, 8.04f, 0}, {0, 0, 0}, {4.8e-11f, 0, 0}},
      {{6.46f, 8.04f, 0}, {1e-9f, 0, 0}, {0, 0, 0}, {4.8e-11f, 0, 0}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    // No fit can give a radius of -7, so finding it afterwards proves that a refusal left r
    // unwritten.
    float cx = -7, cy = -7, r = -7;
    EXPECT_EQ(FitCircleLeastSquares(cases[k].data(), int(cases[k].size()), cx, cy, r), 0)
        << "case " << k << " gave r " << r;
    EXPECT_EQ(r, -7);
  }
  // A short arc through three well-spaced points still fits.
  const std::vector<TPoint3D> arc = {{1000, 0, 0},
                                     {float(1000 * std::cos(0.01)), float(1000 * std::sin(0.01)), 0},
                                     {float(1000 * std::cos(0.02)), float(1000 * std::sin(0.02)), 0}};
  float cx, cy, r;
  // The arc is about 20 long and bulges by 1000 * (1 - cos 0.01) = 0.05, some 800 float steps at
  // this size, so its curvature is well resolved.
  EXPECT_EQ(FitCircleLeastSquares(arc.data(), 3, cx, cy, r), 1);
}

// ---- spheres --------------------------------------------------------------

struct TSphereCase {
  const char* name;
  // maxPolarDeg is measured from the +z pole: 90 covers the upper half and 180 the whole sphere.
  double cx, cy, cz, r, maxPolarDeg, sigma;
  int n;
};
void PrintTo(const TSphereCase& c, std::ostream* os) { *os << c.name; }

class NoisySphere : public ::testing::TestWithParam<TSphereCase> {};

TEST_P(NoisySphere, AgreesWithTheOrthogonalFitAndItsBias) {
  const TSphereCase& c = GetParam();
  std::mt19937 rng(777);
  std::normal_distribution<double> noise(0.0, c.sigma);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  TStats ours, ref;
  double worst = 0;
  const double zlow = std::cos(c.maxPolarDeg * kPi / 180);
  for (int draw = 0; draw < kDraws; ++draw) {
    std::vector<TPoint3D> pts;
    for (int i = 0; i < c.n; ++i) {
      // Equal steps in z cover equal areas of a sphere, so a uniform z spreads the points evenly
      // over the cap. For 60 degrees zlow is 0.5 and z runs from 0.5 to 1.
      const double z = 1 - (1 - zlow) * unit(rng), rr = std::sqrt(1 - z * z);
      const double t = 2 * kPi * unit(rng), rad = c.r + noise(rng);
      pts.emplace_back(float(c.cx + rad * rr * std::cos(t)), float(c.cy + rad * rr * std::sin(t)),
                       float(c.cz + rad * z));
    }
    const std::vector<LD> want = OrthogonalShape<3>(pts, {c.cx, c.cy, c.cz, c.r});
    float cx, cy, cz, r;
    ASSERT_EQ(FitSphereLeastSquares(pts.data(), int(pts.size()), cx, cy, cz, r), 1);
    // Taken from the true sphere, not the fitted one, so it stays the same for all draws of a
    // case.
    const double scale = std::max({std::fabs(c.cx), std::fabs(c.cy), std::fabs(c.cz), c.r});
    const double err = std::max({std::fabs(cx - double(want[0])), std::fabs(cy - double(want[1])),
                                 std::fabs(cz - double(want[2])), std::fabs(r - double(want[3]))}) /
                       scale;
    worst = std::max(worst, err);
    EXPECT_LE(err, kRel) << "draw " << draw;
    ours.Add(r - c.r);
    ref.Add(double(want[3]) - c.r);
  }
  EXPECT_LE(std::fabs(ours.Mean() - ref.Mean()), ref.StdError())
      << "radius bias " << ours.Mean() << ", the reference's " << ref.Mean() << " (worst "
      << worst << ")";
}

// The names become part of the test names, so they must be unique within the suite and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, NoisySphere,
    ::testing::Values(TSphereCase{"Cap60", 0.2, -0.1, 0.3, 10, 60, 0.005, 300},
                      TSphereCase{"Hemisphere", 0.2, -0.1, 0.3, 10, 90, 0.005, 300},
                      TSphereCase{"Whole", 0.2, -0.1, 0.3, 10, 180, 0.005, 300},
                      TSphereCase{"Cap60AtOneMetre", 1000, -600, 400, 10, 60, 0.005, 300},
                      TSphereCase{"HemisphereAtOneMetre", 1000, -600, 400, 10, 90, 0.005, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- every count of points -------------------------------------------------

// The closed formula (x^2 + y^2 [+ z^2] + D x + E y [+ F z] + G = 0 by
// least squares) in long double, from sums centred on the true centre.
template <int D>
std::vector<LD> ClosedShape(const std::vector<TPoint3D>& pts, const double* centre) {
  constexpr int N = D + 1;
  LD A[N][N] = {}, b[N] = {}, x[N];
  for (const TPoint3D& p : pts) {
    LD row[N], z = 0;
    // Subtracting the true centre first keeps the squares small; at coordinates near 1000 they
    // would swamp a radius of 5. z is the squared distance from that centre, not a coordinate.
    for (int k = 0; k < D; ++k) row[k] = LD((&p.x)[k]) - centre[k], z += row[k] * row[k];
    row[D] = 1;
    for (int j = 0; j < N; ++j) {
      b[j] -= row[j] * z;
      for (int l = 0; l < N; ++l) A[j][l] += row[j] * row[l];
    }
  }
  // An empty result marks a singular system, so callers must check the size before indexing.
  if (!Solve(A, b, x)) return {};
  std::vector<LD> c(N);
  LD rr = -x[D];
  // Completing the square gives centre -D/2 and r^2 = centre^2 - G. For x^2 + y^2 - 2x - 3 = 0
  // that is centre (1, 0) and r^2 = 1 + 3 = 4. The true centre is added back only after c[k] has
  // entered rr, which needs the shifted value.
  for (int k = 0; k < D; ++k) c[k] = -x[k] / 2, rr += c[k] * c[k], c[k] += centre[k];
  c[D] = std::sqrt(rr);
  return c;
}

// Noisy points of a circle or sphere in every count from the fewest to 13:
// the sums take four points a turn, so these meet every number left over
// for the last turn, near the origin and a metre from it. Both the closed
// formula and the refined fit must agree with their long-double references.
struct TCountCase {
  const char* name;
  int dims;
  double c[3], r;
};

TEST(EveryCount, ClosedAndRefinedFitsAgreeWithTheirReferences) {
  const TCountCase cases[] = {{"Circle", 2, {0.3, -0.2, 0}, 5},
                              {"CircleAtOneMetre", 2, {1000, 700, 0}, 5},
                              {"Sphere", 3, {0.2, -0.1, 0.3}, 10},
                              {"SphereAtOneMetre", 3, {1000, -600, 400}, 10}};
  // One generator serves all cases in turn, so adding a case or changing a count changes the
  // points of those after it.
  std::mt19937 rng(31);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const TCountCase& c : cases) {
    const double scale = std::max({std::fabs(c.c[0]), std::fabs(c.c[1]), std::fabs(c.c[2]), c.r});
    for (int n = c.dims + 1; n <= 13; ++n) {
      std::vector<TPoint3D> pts;
      for (int i = 0; i < n; ++i) {
        // Spread around the whole circle or sphere, each point jittered.
        const double t = 2 * kPi * (i + 0.5 * unit(rng)) / n, rad = c.r + noise(rng);
        // Heights are the middles of n equal slices, so no point lands on a pole: four points give
        // 0.75, 0.25, -0.25 and -0.75. Circles keep z = 0 and rr = 1.
        const double z = c.dims == 3 ? 1 - 2 * (i + 0.5) / n : 0, rr = std::sqrt(1 - z * z);
        pts.emplace_back(float(c.c[0] + rad * rr * std::cos(t)), float(c.c[1] + rad * rr * std::sin(t)),
                         float(c.c[2] + rad * z));
      }
      const std::string at = std::string(c.name) + ", " + std::to_string(n) + " points";
      // got receives the closed formula's result and ref the refined fit's. Both are under test;
      // the references are wantClosed and wantRefined.
      float got[4] = {}, ref[4] = {};
      int closed = 0, refined = 0;
      std::vector<LD> wantClosed, wantRefined;
      if (c.dims == 2) {
        closed = FitCircleClosedForm(pts.data(), n, got[0], got[1], got[2]);
        wantClosed = ClosedShape<2>(pts, c.c);
        refined = FitCircleLeastSquares(pts.data(), n, ref[0], ref[1], ref[2]);
        wantRefined = OrthogonalShape<2>(pts, {c.c[0], c.c[1], c.r});
      } else {
        closed = FitSphereClosedForm(pts.data(), n, got[0], got[1], got[2], got[3]);
        wantClosed = ClosedShape<3>(pts, c.c);
        refined = FitSphereLeastSquares(pts.data(), n, ref[0], ref[1], ref[2], ref[3]);
        wantRefined = OrthogonalShape<3>(pts, {c.c[0], c.c[1], c.c[2], c.r});
      }
      ASSERT_EQ(closed, 1) << at;
      ASSERT_EQ(refined, 1) << at;
      ASSERT_EQ(wantClosed.size(), size_t(c.dims + 1)) << at;
      // The bound is inclusive because the radius follows the centre, at index dims.
      for (int k = 0; k <= c.dims; ++k) {
        EXPECT_LE(std::fabs(got[k] - double(wantClosed[k])) / scale, kRel) << at << ", closed " << k;
        EXPECT_LE(std::fabs(ref[k] - double(wantRefined[k])) / scale, kRel) << at << ", refined " << k;
      }
    }
  }
}

// ---- planes ---------------------------------------------------------------

struct TPlaneRef {
  LD n[3], e;  // unit normal and offset: n . p = e
};

// Centroid and the scatter's least direction by power iteration on
// trace - scatter (its largest direction).
TPlaneRef OrthogonalPlane(const std::vector<TPoint3D>& pts) {
  LD m[3] = {};
  for (const TPoint3D& p : pts)
    for (int k = 0; k < 3; ++k) m[k] += (&p.x)[k];
  for (LD& v : m) v /= pts.size();
  LD S[3][3] = {};
  for (const TPoint3D& p : pts)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) S[j][l] += (LD((&p.x)[j]) - m[j]) * (LD((&p.x)[l]) - m[l]);
  // Subtracting from the trace turns the smallest eigenvalue into the largest, which power
  // iteration then finds. Eigenvalues 9, 4 and 1 have trace 14 and become 5, 10 and 13.
  const LD tr = S[0][0] + S[1][1] + S[2][2];
  // The start needs some component along the normal sought, or the iteration could settle on
  // another direction.
  LD v[3] = {0.3L, -0.5L, 0.8L};
  // For a square patch with little noise the competing directions shrink by about half a turn, so
  // 2000 turns go far beyond long double precision.
  for (int it = 0; it < 2000; ++it) {
    LD w[3];
    for (int j = 0; j < 3; ++j) w[j] = tr * v[j] - (S[j][0] * v[0] + S[j][1] * v[1] + S[j][2] * v[2]);
    const LD len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (int j = 0; j < 3; ++j) v[j] = w[j] / len;
  }
  // The least-squares plane passes through the centroid, so the offset is the normal's dot product
  // with it.
  return {{v[0], v[1], v[2]}, v[0] * m[0] + v[1] * m[1] + v[2] * m[2]};
}

struct TPlaneCase {
  const char* name;
  double ox, oy, oz, half, sigma;
  // The normal may have any length, but nx and ny must not both be 0, since the first in-plane
  // direction is built from them.
  double nx, ny, nz;
  int n;
};
void PrintTo(const TPlaneCase& c, std::ostream* os) { *os << c.name; }

class NoisyPlane : public ::testing::TestWithParam<TPlaneCase> {};

TEST_P(NoisyPlane, AgreesWithTheOrthogonalFitAndItsBias) {
  const TPlaneCase& c = GetParam();
  std::mt19937 rng(4242);
  std::normal_distribution<double> noise(0.0, c.sigma);
  std::uniform_real_distribution<double> pos(-c.half, c.half);
  const double nl = std::sqrt(c.nx * c.nx + c.ny * c.ny + c.nz * c.nz);
  const double n0[3] = {c.nx / nl, c.ny / nl, c.nz / nl};
  // Two directions in the plane.
  double u[3] = {n0[1], -n0[0], 0};
  double ul = std::sqrt(u[0] * u[0] + u[1] * u[1]);
  for (double& v : u) v /= ul;
  // The cross product of two perpendicular unit vectors is itself of unit length, so s and t are
  // true distances in the plane.
  const double w[3] = {n0[1] * u[2] - n0[2] * u[1], n0[2] * u[0] - n0[0] * u[2],
                       n0[0] * u[1] - n0[1] * u[0]};
  TStats ours, ref;
  double worstAngle = 0, worstOffset = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    std::vector<TPoint3D> pts;
    for (int i = 0; i < c.n; ++i) {
      const double s = pos(rng), t = pos(rng), e = noise(rng);
      pts.emplace_back(float(c.ox + s * u[0] + t * w[0] + e * n0[0]),
                       float(c.oy + s * u[1] + t * w[1] + e * n0[1]),
                       float(c.oz + s * u[2] + t * w[2] + e * n0[2]));
    }
    const TPlaneRef want = OrthogonalPlane(pts);
    float a, b, cc, d;
    ASSERT_EQ(FitPlaneLeastSquares(pts.data(), int(pts.size()), a, b, cc, d), 1);
    // Dividing by the normal's length makes the comparison independent of how the fit scales its
    // coefficients.
    const double len = std::sqrt(double(a) * a + double(b) * b + double(cc) * cc);
    double got[3] = {a / len, b / len, cc / len}, off = d / len;
    // A plane has two opposite unit normals. The fit's is turned to the reference's side, and the
    // offset changes sign with it.
    if (got[0] * double(want.n[0]) + got[1] * double(want.n[1]) + got[2] * double(want.n[2]) < 0)
      got[0] = -got[0], got[1] = -got[1], got[2] = -got[2], off = -off;
    const double cx = got[1] * double(want.n[2]) - got[2] * double(want.n[1]);
    const double cy = got[2] * double(want.n[0]) - got[0] * double(want.n[2]);
    const double cz = got[0] * double(want.n[1]) - got[1] * double(want.n[0]);
    // The length of the cross product is the sine of the angle, equal to the angle at this size.
    // An arc cosine would be poor here: at 1e-7 the cosine differs from 1 by just 5e-15.
    const double angle = std::sqrt(cx * cx + cy * cy + cz * cz);
    // Offsets compared at the reference's foot of the box centre.
    const double foot[3] = {c.ox, c.oy, c.oz};
    // Signed distances of the patch centre from the two planes. Offsets at the origin would mix in
    // the tilt, multiplied by the distance to the patch.
    double mine = -off, theirs = -double(want.e);
    for (int k = 0; k < 3; ++k) mine += got[k] * foot[k], theirs += double(want.n[k]) * foot[k];
    const double offErr = std::fabs(mine - theirs) /
                          std::max({std::fabs(c.ox), std::fabs(c.oy), std::fabs(c.oz), c.half});
    worstAngle = std::max(worstAngle, angle), worstOffset = std::max(worstOffset, offErr);
    EXPECT_LE(angle, kRel) << "draw " << draw;
    EXPECT_LE(offErr, kRel) << "draw " << draw;
    // The true plane passes through the patch centre, so this distance is already the error and
    // nothing is subtracted.
    ours.Add(mine);
    ref.Add(theirs);
  }
  EXPECT_LE(std::fabs(ours.Mean() - ref.Mean()), ref.StdError())
      << "offset bias " << ours.Mean() << " against " << ref.Mean() << " (worst angle "
      << worstAngle << ", offset " << worstOffset << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Patches, NoisyPlane,
    ::testing::Values(
        TPlaneCase{"HalfMetrePatch", 10, -20, 5, 250, 0.5, 0.01, 0.02, 1, 603},
        TPlaneCase{"HalfMetrePatchAtOneMetre", 1000, -600, 400, 250, 0.5, 0.01, 0.02, 1, 603},
        TPlaneCase{"TiltedPatchAtOneMetre", 1000, 500, 300, 250, 0.5, 0.3, -0.2, 1, 603},
        TPlaneCase{"MillimetrePatch", 2, 3, 1, 0.5, 0.001, 0.001, 0.002, 1, 400}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

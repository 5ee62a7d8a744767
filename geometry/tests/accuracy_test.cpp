// Features measured near the origin and a metre away from it, tilted or
// not, against the same definitions computed here in long double from the
// same float points: an eigenvector plane, algebraic circle and sphere
// fits, the circumscribed circle, the least-squares line and its
// straightness. Every value must agree within a few float ulp of the
// largest coordinate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/maths/fits.h"
#include "geometry/features/curvenum.h"
#include "geometry/features/sarc.h"
#include "geometry/features/scurve.h"
#include "feature_fixture.h"

namespace {

using LD = long double;
constexpr LD kPi = 3.141592653589793238462643383279502884L;

struct V3 {
  LD x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(LD s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
LD Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
LD Norm(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Unit(V3 a) { return (1 / Norm(a)) * a; }
V3 Of(const TPoint3D& p) { return {p.x, p.y, p.z}; }

// ---- the references ----------------------------------------------------------

// Gaussian elimination with partial pivoting, long double.
std::vector<LD> Solve(std::vector<std::vector<LD>> a, std::vector<LD> b) {
  const int n = static_cast<int>(b.size());
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    std::swap(b[c], b[p]);
    for (int r = c + 1; r < n; ++r) {
      const LD f = a[r][c] / a[c][c];
      for (int j = c; j < n; ++j) a[r][j] -= f * a[c][j];
      b[r] -= f * b[c];
    }
  }
  std::vector<LD> x(n);
  for (int i = n - 1; i >= 0; --i) {
    LD s = b[i];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

V3 Centroid(const std::vector<TPoint3D>& pts) {
  V3 c;
  for (const auto& p : pts) c = c + Of(p);
  return (LD(1) / pts.size()) * c;
}

// Orthogonal plane: centroid and the eigenvector of least spread of the
// scatter matrix (cyclic Jacobi).
struct TPlaneRef {
  V3 centroid, normal;
};
TPlaneRef EigenPlane(const std::vector<TPoint3D>& pts) {
  const V3 c = Centroid(pts);
  LD a[3][3] = {};
  for (const auto& p : pts) {
    const V3 d = Of(p) - c;
    const LD q[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] += q[i] * q[j];
  }
  LD v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 100; ++sweep)
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0) continue;
        const LD th = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const LD t = (th >= 0 ? 1 : -1) / (std::fabs(th) + std::sqrt(th * th + 1));
        const LD cs = 1 / std::sqrt(t * t + 1), sn = t * cs;
        for (int k = 0; k < 3; ++k) {
          const LD x = a[k][p], y = a[k][q];
          a[k][p] = cs * x - sn * y, a[k][q] = sn * x + cs * y;
        }
        for (int k = 0; k < 3; ++k) {
          const LD x = a[p][k], y = a[q][k];
          a[p][k] = cs * x - sn * y, a[q][k] = sn * x + cs * y;
        }
        for (int k = 0; k < 3; ++k) {
          const LD x = v[k][p], y = v[k][q];
          v[k][p] = cs * x - sn * y, v[k][q] = sn * x + cs * y;
        }
      }
  int least = 0;
  for (int j = 1; j < 3; ++j)
    if (a[j][j] < a[least][least]) least = j;
  return {c, Unit(V3{v[0][least], v[1][least], v[2][least]})};
}

// In-plane orthonormal basis of a normal.
void Basis(V3 n, V3& e1, V3& e2) {
  const V3 axis = std::fabs(n.x) < 0.6L ? V3{1, 0, 0} : V3{0, 1, 0};
  e1 = Unit(Cross(n, axis));
  e2 = Cross(n, e1);
}

// Algebraic circle in the eigen plane: centre in 3D at the points' mean
// height along the normal, and radius.
struct TCircleRef {
  V3 centre, normal;
  LD radius;
};
TCircleRef AlgebraicCircle(const std::vector<TPoint3D>& pts) {
  const TPlaneRef pl = EigenPlane(pts);
  V3 e1, e2;
  Basis(pl.normal, e1, e2);
  std::vector<std::vector<LD>> A(3, std::vector<LD>(3, 0));
  std::vector<LD> B(3, 0);
  for (const auto& p : pts) {
    const V3 d = Of(p) - pl.centroid;
    const LD u = Dot(d, e1), v = Dot(d, e2), w = u * u + v * v;
    const LD row[3] = {u, v, 1};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) A[i][j] += row[i] * row[j];
      B[i] -= row[i] * w;
    }
  }
  const std::vector<LD> x = Solve(A, B);
  const LD a = -x[0] / 2, b = -x[1] / 2;
  return {pl.centroid + a * e1 + b * e2, pl.normal, std::sqrt(a * a + b * b - x[2])};
}

// Algebraic sphere.
TCircleRef AlgebraicSphere(const std::vector<TPoint3D>& pts) {
  const V3 c = Centroid(pts);
  std::vector<std::vector<LD>> A(4, std::vector<LD>(4, 0));
  std::vector<LD> B(4, 0);
  for (const auto& p : pts) {
    const V3 d = Of(p) - c;
    const LD row[4] = {d.x, d.y, d.z, 1};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) A[i][j] += row[i] * row[j];
      B[i] -= row[i] * Dot(d, d);
    }
  }
  const std::vector<LD> x = Solve(A, B);
  const V3 o{-x[0] / 2, -x[1] / 2, -x[2] / 2};
  return {c + o, {0, 0, 1}, std::sqrt(Dot(o, o) - x[3])};
}

// Circle through three points.
TCircleRef Circumcircle(const std::vector<TPoint3D>& pts) {
  const V3 c = Of(pts[2]), a = Of(pts[0]) - c, b = Of(pts[1]) - c;
  const V3 axb = Cross(a, b);
  const V3 o = (1 / (2 * Dot(axb, axb))) * Cross(Dot(a, a) * b - Dot(b, b) * a, axb);
  return {c + o, Unit(axb), Norm(o)};
}

// Largest minus smallest distance from the centre in the circle's plane.
LD Roundness(const std::vector<TPoint3D>& pts, const TCircleRef& c) {
  LD hi = -1, lo = 1e30L;
  for (const auto& p : pts) {
    const V3 d = Of(p) - c.centre;
    const V3 w = d - Dot(d, c.normal) * c.normal;
    hi = std::max(hi, Norm(w));
    lo = std::min(lo, Norm(w));
  }
  return hi - lo;
}

// The least-squares line of the straight-line feature: y(x), or x(y) when
// the points spread more in y, from the smallest to the largest abscissa,
// at the first point's z.
struct TLineRef {
  V3 start, end;
};
TLineRef LeastLine(const std::vector<TPoint3D>& pts) {
  LD xlo = 1e30L, xhi = -1e30L, ylo = 1e30L, yhi = -1e30L;
  for (const auto& p : pts) {
    xlo = std::min<LD>(xlo, p.x), xhi = std::max<LD>(xhi, p.x);
    ylo = std::min<LD>(ylo, p.y), yhi = std::max<LD>(yhi, p.y);
  }
  const bool swapped = xhi - xlo < yhi - ylo;
  LD mu = 0, mv = 0;
  for (const auto& p : pts) mu += swapped ? p.y : p.x, mv += swapped ? p.x : p.y;
  mu /= pts.size(), mv /= pts.size();
  LD suu = 0, suv = 0;
  for (const auto& p : pts) {
    const LD u = (swapped ? p.y : p.x) - mu, v = (swapped ? p.x : p.y) - mv;
    suu += u * u, suv += u * v;
  }
  const LD slope = suv / suu;
  auto at = [&](LD u) -> V3 {
    const LD v = mv + slope * (u - mu);
    return swapped ? V3{v, u, pts[0].z} : V3{u, v, pts[0].z};
  };
  return swapped ? TLineRef{at(ylo), at(yhi)} : TLineRef{at(xlo), at(xhi)};
}

// Straightness about the chord: the largest distance (in XY, from the 3D
// foot) on either side, summed.
LD Straightness(const std::vector<TPoint3D>& pts, V3 s, V3 e) {
  LD pos = 0, neg = 0;
  const V3 v = e - s;
  for (const auto& p : pts) {
    const V3 w = Of(p) - s;
    const V3 f = w - (Dot(v, w) / Dot(v, v)) * v;
    const LD d = std::sqrt(f.x * f.x + f.y * f.y);
    LD& side = w.x * v.y - w.y * v.x >= 0 ? pos : neg;
    side = std::max(side, d);
  }
  return pos + neg;
}

// ---- point sets ----------------------------------------------------------------

std::vector<TPoint3D> Rounded(const std::vector<V3>& v) {
  std::vector<TPoint3D> out;
  for (const V3& p : v) out.emplace_back(float(p.x), float(p.y), float(p.z));
  return out;
}

// Points at the given angles on a circle (radius lobed by `lobe` three
// times around) in the plane through c turned by tilt about the in-plane
// axis of angle azimuth in XY.
std::vector<TPoint3D> CircleAt(V3 c, LD r, LD tilt, LD azimuth, const std::vector<LD>& angles,
                               LD lobe = 0) {
  const V3 axis{std::cos(azimuth), std::sin(azimuth), 0};
  const V3 n0{std::sin(tilt) * std::sin(azimuth), -std::sin(tilt) * std::cos(azimuth),
              std::cos(tilt)};
  const V3 e2 = Cross(n0, axis);
  std::vector<V3> v;
  for (LD t : angles) {
    const LD rr = r + lobe * std::cos(3 * t);
    v.push_back(c + (rr * std::cos(t)) * axis + (rr * std::sin(t)) * e2);
  }
  return Rounded(v);
}

// n points from `from` over `span` radians (the whole turn without its end
// when closed).
std::vector<TPoint3D> CirclePts(V3 c, LD r, int n, LD tilt = 0, LD azimuth = 0, LD from = 0,
                                LD span = 2 * kPi, LD lobe = 0, bool closed = true) {
  std::vector<LD> angles;
  for (int i = 0; i < n; ++i) angles.push_back(from + span * i / (closed ? n : n - 1));
  return CircleAt(c, r, tilt, azimuth, angles, lobe);
}

std::vector<TPoint3D> SpherePts(V3 c, LD r, int n) {
  std::vector<V3> v;
  for (int i = 0; i < n; ++i) {
    const LD z = 1 - 1.6L * (i + 0.5L) / n, rr = std::sqrt(1 - z * z), t = i * 2.399963229728653L;
    v.push_back(c + r * V3{rr * std::cos(t), rr * std::sin(t), z});
  }
  return Rounded(v);
}

// A square grid of side 2 half on the plane through c with normal n.
std::vector<TPoint3D> PlanePts(V3 c, V3 n, LD half, int steps) {
  V3 e1, e2;
  Basis(Unit(n), e1, e2);
  std::vector<V3> v;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j)
      v.push_back(c + (-half + 2 * half * i / steps) * e1 + (-half + 2 * half * j / steps) * e2);
  return Rounded(v);
}

// n points from a to b, each moved across the line (in XY) by dev[k].
std::vector<TPoint3D> LinePts(V3 a, V3 b, int n, std::vector<LD> dev = {}) {
  const V3 d = b - a, across = Unit(V3{-d.y, d.x, 0});
  std::vector<V3> v;
  for (int k = 0; k < n; ++k)
    v.push_back(a + (LD(k) / (n - 1)) * d + (k < int(dev.size()) ? dev[k] : 0) * across);
  return Rounded(v);
}

// ---- the table ---------------------------------------------------------------------

enum TKind { kCircle, kCircle3, kSphere, kPlane, kLine, kArc, kCurve, kBezier };

struct TRow {
  const char* name;
  TKind kind;
  std::vector<TPoint3D> pts;
  int curveKind = 0;  // kCurve, kBezier: the method
};

// Point at t of the Bezier curve of the points, by de Casteljau.
V3 DeCasteljau(const std::vector<TPoint3D>& pts, LD t) {
  std::vector<V3> v;
  for (const auto& p : pts) v.push_back(Of(p));
  for (size_t r = 1; r < v.size(); ++r)
    for (size_t i = 0; i + r < v.size(); ++i) v[i] = (1 - t) * v[i] + t * v[i + 1];
  return v[0];
}
void PrintTo(const TRow& r, std::ostream* os) { *os << r.name; }

// One value compared: its name, measured and reference, and how many units
// of the tolerance one unit of it is (1 for lengths; the radius for angles).
struct TCheck {
  std::string what;
  LD got, want, weight = 1;
};

void AddPoint(std::vector<TCheck>& c, const std::string& what, const TPoint3D& got, V3 want) {
  c.push_back({what + ".x", got.x, want.x});
  c.push_back({what + ".y", got.y, want.y});
  c.push_back({what + ".z", got.z, want.z});
}

template <class F>
int Measure(F& f, const std::vector<TPoint3D>& pts) {
  ClearInputPoints();
  for (const auto& p : pts) PushInputPoint(p.x, p.y, p.z);
  const int r = f.Calculate();
  ClearInputPoints();
  return r;
}

// Normal compared as the offset it makes across the points' extent.
void AddNormal(std::vector<TCheck>& c, V3 got, V3 want, LD extent) {
  if (Dot(got, want) < 0) want = LD(-1) * want;
  c.push_back({"normal.x", got.x, want.x, extent});
  c.push_back({"normal.y", got.y, want.y, extent});
  c.push_back({"normal.z", got.z, want.z, extent});
}

LD Extent(const std::vector<TPoint3D>& pts) {
  LD hi = 0;
  const V3 c = Centroid(pts);
  for (const auto& p : pts) hi = std::max(hi, Norm(Of(p) - c));
  return hi;
}

std::vector<TCheck> Checks(const TRow& row, bool& built) {
  std::vector<TCheck> c;
  built = true;
  const auto& pts = row.pts;
  switch (row.kind) {
    case kCircle:
    case kCircle3: {
      TSLeastCircle k(static_cast<int>(pts.size()));
      TSCircleP3 k3;
      TSLeastCircle& f = row.kind == kCircle3 ? k3 : k;
      built = Measure(f, pts) == 1;
      if (!built) break;
      const TCircleRef ref = row.kind == kCircle3 ? Circumcircle(pts) : AlgebraicCircle(pts);
      AddPoint(c, "centre", f.Centre.Coords(), ref.centre);
      c.push_back({"radius", f.Radius, ref.radius});
      c.push_back({"roundness", f.GetValue(9), Roundness(pts, ref)});
      AddNormal(c, Of(f.Normal), ref.normal, ref.radius);
      break;
    }
    case kSphere: {
      TSSphere f(static_cast<int>(pts.size()));
      built = Measure(f, pts) == 1;
      if (!built) break;
      const TCircleRef ref = AlgebraicSphere(pts);
      AddPoint(c, "centre", f.Centre.Coords(), ref.centre);
      c.push_back({"radius", f.Radius, ref.radius});
      break;
    }
    case kPlane: {
      float a = 0, b = 0, cc = 0, d = 0;
      TMapArr<TPoint3D> arr(static_cast<int>(pts.size()), 0, 10);
      for (const auto& p : pts) arr.Add(p);
      built = FitPlaneLeastSquares(arr, a, b, cc, d) == 1;
      if (!built) break;
      const TPlaneRef ref = EigenPlane(pts);
      const V3 n{a, b, cc};
      const LD len = Norm(n);
      AddNormal(c, (1 / len) * n, ref.normal, Extent(pts));
      // The plane's offset from the origin along its normal.
      LD want = Dot(ref.centroid, ref.normal);
      if (Dot(n, ref.normal) < 0) want = -want;
      c.push_back({"offset", d / len, want});
      break;
    }
    case kLine: {
      TSLeastLine f(static_cast<int>(pts.size()), 200);
      built = Measure(f, pts) == 1;
      if (!built) break;
      const TLineRef ref = LeastLine(pts);
      AddPoint(c, "start", f.Start.Coords(), ref.start);
      AddPoint(c, "end", f.End.Coords(), ref.end);
      c.push_back({"length", f.Length, Norm(ref.end - ref.start)});
      c.push_back({"straightness", f.GetValue(5), Straightness(pts, ref.start, ref.end)});
      break;
    }
    case kArc: {
      TSArc f(static_cast<int>(pts.size()));
      built = Measure(f, pts) == 1;
      if (!built) break;
      const TCircleRef ref = AlgebraicCircle(pts);
      AddPoint(c, "centre", f.Centre.Coords(), ref.centre);
      c.push_back({"radius", f.Radius, ref.radius});
      // Angles about the centre in the XY projection, running the way the
      // first three points turn.
      auto angle = [&](const TPoint3D& p) {
        return std::atan2(LD(p.y) - ref.centre.y, LD(p.x) - ref.centre.x);
      };
      auto wrap = [](LD a) {
        while (a < 0) a += 2 * kPi;
        while (a > 2 * kPi) a -= 2 * kPi;
        return a;
      };
      const LD a0 = angle(pts[0]);
      const bool ccw = wrap(angle(pts[2]) - a0) - wrap(angle(pts[1]) - a0) > 0;
      const LD sweep = ccw ? wrap(angle(pts.back()) - a0) : 2 * kPi - wrap(angle(pts.back()) - a0);
      c.push_back({"sweep", f.Sweep.GetValue(), sweep, ref.radius});
      c.push_back({"length", f.GetValue(6), sweep * ref.radius});
      break;
    }
    case kCurve: {
      TSBSpline f(static_cast<int>(pts.size()), 1, row.curveKind, 10, 200);
      built = Measure(f, pts) == 1;
      if (!built) break;
      // Every method ends on the first and the last measured point.
      AddPoint(c, "start", f.Start.Coords(), Of(pts.front()));
      AddPoint(c, "end", f.End.Coords(), Of(pts.back()));
      break;
    }
    case kBezier: {
      // B-spline at full order and Bernstein: the Bezier curve, sampled
      // evenly in its parameter.
      TSBSpline f(static_cast<int>(pts.size()), 1, row.curveKind, 100, 200);
      built = Measure(f, pts) == 1 && f.CurvePoints.GetCount() == 201;
      if (!built) break;
      for (int j = 0; j <= 200; j += 10)
        AddPoint(c, "curve[" + std::to_string(j) + "]", f.CurvePoints.GetItems()[j],
                 DeCasteljau(pts, LD(j) / 200));
      break;
    }
  }
  return c;
}

// Units in the last place of the largest coordinate, as a float holds it.
LD UlpOfLargest(const std::vector<TPoint3D>& pts) {
  float m = 0;
  for (const auto& p : pts) m = std::max({m, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  return std::nextafter(m, std::numeric_limits<float>::infinity()) - m;
}

const V3 kOrigin{0, 0, 0};
const V3 kMetre{1000, -650, 777.7L};

std::vector<TRow> Rows() {
  return {
      // circles and roundness
      {"CircleAtOrigin", kCircle, CirclePts(kOrigin, 50, 360)},
      {"CentreHeightOf1000PointsAtZ777_7", kCircle, CirclePts(V3{1000, 500, 777.7L}, 100, 1000)},
      {"TiltedCircleOf2000PointsAtZMinus927", kCircle,
       CirclePts(V3{1000, -800, -927.0262L}, 100, 2000, 0.4L, 0.7L)},
      {"SteepCircleAtOneMetre", kCircle, CirclePts(kMetre, 25, 500, 1.2L, -2.0L)},
      {"LobedCircleAtOrigin", kCircle, CirclePts(kOrigin, 20, 720, 0, 0, 0, 2 * kPi, 0.004L)},
      {"LobedTiltedCircleAtOneMetre", kCircle,
       CirclePts(kMetre, 60, 720, 0.3L, 1.1L, 0, 2 * kPi, 0.004L)},
      // three-point circles; the last has a point at its box's minimum corner,
      // where the plane's closed formula is singular
      {"ThreePointsAtOrigin", kCircle3, CirclePts(kOrigin, 40, 3, 0, 0, 0.3L)},
      {"ThreePointsTiltedAtOneMetre", kCircle3, CirclePts(kMetre, 100, 3, 0.8L, 0.2L, 0.1L)},
      {"ThreePointsTiltedOneAtTheBoxCorner", kCircle3,
       CircleAt(V3{1000, 1000, 1000}, 100, 0.457L, 4.493L, {1.1734L, 3.1529L, 5.8405L})},
      // spheres
      {"SphereAtOrigin", kSphere, SpherePts(kOrigin, 30, 400)},
      {"SphereAtOneMetre", kSphere, SpherePts(kMetre, 12.5L, 1000)},
      // planes
      {"PlaneAtOrigin", kPlane, PlanePts(kOrigin, V3{0.1L, -0.2L, 1}, 50, 10)},
      {"TiltedPlaneAtOneMetre", kPlane, PlanePts(kMetre, V3{0.6L, 0.3L, 1}, 80, 12)},
      {"ThreePlanePointsOneAtTheBoxCorner", kPlane,
       Rounded({V3{1004.052L, 1006.67261L, 1004.39502L}, V3{1740.72644L, 1691.30151L, 1786.13049L},
                V3{1157.79114L, 1960.66406L, 1493.81787L}})},
      // least-squares lines and straightness
      {"LineAtOrigin", kLine, LinePts(V3{-40, -30, 0}, V3{60, 45, 0}, 25)},
      {"StraightnessOfFivePointsMicrometresOff", kLine,
       LinePts(V3{-50, 0, 0}, V3{50, 0, 0}, 5, {0, 0.001L, -0.002L, 0.001L, 0})},
      {"ElevenPointsOnAMillimetreAt10Degrees", kLine,
       LinePts(V3{1000, 200, 0}, V3{1000 + std::cos(kPi / 18), 200 + std::sin(kPi / 18), 0}, 11)},
      {"TwentyPointsOnAMillimetreAt10Degrees", kLine,
       LinePts(V3{1000, 200, 0}, V3{1000 + std::cos(kPi / 18), 200 + std::sin(kPi / 18), 0}, 20)},
      {"LineEndAt1010", kLine, LinePts(V3{1000, 500, 0}, V3{1010, 500, 0}, 11)},
      {"SteepLineWithDeviationsAtOneMetre", kLine,
       LinePts(V3{990, -700, 300}, V3{1004, -640, 300}, 9,
               {0, 0.002L, -0.001L, 0.003L, -0.002L, 0.001L, 0, -0.003L, 0})},
      // arcs
      {"ArcAtOrigin", kArc, CirclePts(kOrigin, 30, 40, 0, 0, 0.2L, 2.0L, 0, false)},
      {"ArcAtOneMetre", kArc, CirclePts(V3{1000, 800, 0}, 75, 60, 0, 0, -1.0L, 2.5L, 0, false)},
      {"TiltedArcAtOneMetre", kArc,
       CirclePts(kMetre, 75, 60, 0.25L, 0.4L, 2.0L, -1.5L, 0, false)},
      // curve ends
      {"BSplineEndsAtOneMetre", kCurve, LinePts(V3{1000, 500, 40}, V3{1010, 507, 40}, 9,
                                                {0, 0.5L, -0.3L, 0.2L, 0.1L, -0.4L, 0.3L, 0.2L, 0}),
       skBSpline},
      {"BernsteinEndsAtOneMetre", kCurve,
       LinePts(V3{-1000, 500, 40}, V3{-1010, 493, 40}, 7, {0, 0.4L, -0.2L, 0.3L, -0.1L, 0.2L, 0}),
       skBernstein},
      {"BSplineOfFullOrderAtOneMetre", kBezier,
       LinePts(V3{1000, 500, 40}, V3{1010, 507, 40}, 12,
               {0, 0.5L, -0.3L, 0.2L, 0.1L, -0.4L, 0.3L, 0.2L, -0.2L, 0.4L, 0.1L, 0}),
       skBSpline},
      {"BernsteinCurveAtOneMetre", kBezier,
       LinePts(V3{1000, -500, 40}, V3{1010, -507, 45}, 12,
               {0, 0.5L, -0.3L, 0.2L, 0.1L, -0.4L, 0.3L, 0.2L, -0.2L, 0.4L, 0.1L, 0}),
       skBernstein},
      {"CubicEndsAtOneMetre", kCurve,
       LinePts(V3{1000, 500, 40}, V3{1012, 503, 40}, 7, {0, 0.4L, -0.2L, 0.3L, -0.1L, 0.2L, 0}),
       skCubic},
  };
}

class FeatureAccuracy : public feature_test::FeatureTest,
                        public ::testing::WithParamInterface<TRow> {};

TEST_P(FeatureAccuracy, AgreesWithTheDoublePrecisionDefinition) {
  const TRow& row = GetParam();
  bool built = false;
  const std::vector<TCheck> checks = Checks(row, built);
  ASSERT_TRUE(built) << "the feature was not built";
  const LD ulp = UlpOfLargest(row.pts), tol = 4 * ulp;
  LD worst = 0;
  for (const TCheck& c : checks) worst = std::max(worst, std::fabs(c.got - c.want) * c.weight);
  RecordProperty("worst_ulps", std::to_string(double(worst / ulp)));
  for (const TCheck& c : checks)
    EXPECT_LE(std::fabs(c.got - c.want) * c.weight, tol)
        << c.what << ": " << double(c.got) << " against " << double(c.want) << " (tolerance "
        << double(tol / c.weight) << ")";
}

INSTANTIATE_TEST_SUITE_P(Table, FeatureAccuracy, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

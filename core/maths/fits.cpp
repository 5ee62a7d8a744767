#include "core/maths/fits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Each fit takes one pass over the points for its power sums, shifted to the
// first point (so far-off parts keep their digits) and scaled afterwards by
// a power of two near the extent (exact). The closed formula from those sums
// is the first estimate; circles and spheres are then refined by Gauss-Newton
// on the orthogonal distances, and planes take the orthogonal regression from
// the same sums: the closed formulas are biased on noisy points (short arcs
// above all), the orthogonal least-squares feature is what a measurement
// reports. A refinement is kept only when it lowers the sum of squared
// orthogonal distances, so exact points keep the closed formula's result.

namespace {

// Power of two at or above the largest extent: scaling by it is exact.
double ScaleOf(double extent) {
  int e = 0;
  std::frexp(extent, &e);
  return std::ldexp(1.0, e);
}

// Solves A x = b (N unknowns) by elimination with partial pivoting, on the
// stack. A pivot that is not above a small fraction of A's largest entry
// counts as singular: an absolute threshold lets equations that are singular
// but for rounding pass, whatever their scale.
template <int N>
bool SolveNormalEquations(double (&A)[N][N], double (&b)[N], double (&x)[N]) {
  double scale = 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) scale = std::max(scale, std::fabs(A[i][j]));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  const double tiny = scale * 1e-12;
  for (int c = 0; c < N; ++c) {
    int pivot = c;
    for (int r = c + 1; r < N; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[pivot][c])) pivot = r;
    if (!(std::fabs(A[pivot][c]) > tiny)) return false;
    if (pivot != c) {
      for (int j = 0; j < N; ++j) std::swap(A[c][j], A[pivot][j]);
      std::swap(b[c], b[pivot]);
    }
    for (int r = c + 1; r < N; ++r) {
      const double f = A[r][c] / A[c][c];
      for (int j = c; j < N; ++j) A[r][j] -= f * A[c][j];
      b[r] -= f * b[c];
    }
  }
  for (int i = N - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < N; ++j) s -= A[i][j] * x[j];
    x[i] = s / A[i][i];
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

// Eigen-decomposition of a symmetric 3x3 matrix by cyclic Jacobi rotations.
// On return a's diagonal holds the eigenvalues and v's columns the vectors.
void SymmetricEigen3(double a[3][3], double v[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
    double diag = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
    if (off == 0.0 || off <= 1e-300 || off < diag * 1e-18) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0.0) continue;
        double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; ++k) {  // columns p and q
          double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {  // rows p and q
          double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
}

// Refinement limits. A step below kStepStop (in units of the extent) is far
// under a float's resolution of the result; a few iterations reach it from
// the closed formula.
constexpr double kStepStop = 1e-9;
constexpr int kMaxIterations = 12;

// The fitted radius cannot be trusted when it moves by more than this many
// times as much as the points move (at the least-squares solution): the points'
// own resolution then no longer fixes it. Nearly coincident points give
// equations that pass every pivot test and a radius wrong in the first digits
// (a gain of 1e7 and more); a three-point arc of 2 degrees has about 8000.
constexpr double kMaxRadiusGain = 1e5;

// Float resolution of the largest coordinate, in units of the scale.
double InputResolution(double maxAbs, double s) { return maxAbs * FLT_EPSILON / s; }

// ---- circle ------------------------------------------------------------

// Two doubles a register: the sums over points run two points a lane, so
// the chains of additions stay in registers and in step, without letting the
// compiler reorder the sums (which fast-math would).
typedef double v2d __attribute__((vector_size(16)));

inline v2d Splat(double v) { return v2d{v, v}; }
inline double Lanes(v2d v) { return v[0] + v[1]; }
inline double Sqrt(double v) { return std::sqrt(v); }
inline double Min(double a, double b) { return std::min(a, b); }
inline double Max(double a, double b) { return std::max(a, b); }
inline double Abs(double a) { return std::fabs(a); }
#if defined(__SSE2__)
inline v2d Sqrt(v2d v) { return v2d(_mm_sqrt_pd(__m128d(v))); }
inline v2d Min(v2d a, v2d b) { return v2d(_mm_min_pd(__m128d(a), __m128d(b))); }
inline v2d Max(v2d a, v2d b) { return v2d(_mm_max_pd(__m128d(a), __m128d(b))); }
#else
inline v2d Sqrt(v2d v) { return v2d{std::sqrt(v[0]), std::sqrt(v[1])}; }
inline v2d Min(v2d a, v2d b) { return v2d{std::min(a[0], b[0]), std::min(a[1], b[1])}; }
inline v2d Max(v2d a, v2d b) { return v2d{std::max(a[0], b[0]), std::max(a[1], b[1])}; }
#endif
inline v2d Abs(v2d a) { return Max(a, -a); }
inline double Lane(double v, int) { return v; }
inline double Lane(v2d v, int k) { return v[k]; }

// Coordinate k (0 x, 1 y, 2 z) of point i, or of points i and i + 1.
template <class T>
inline T Coord(const TPoint3D* p, int i, int k);
template <>
inline double Coord<double>(const TPoint3D* p, int i, int k) {
  return (&p[i].x)[k];
}
template <>
inline v2d Coord<v2d>(const TPoint3D* p, int i, int k) {
  return v2d{double((&p[i].x)[k]), double((&p[i + 1].x)[k])};
}

// Runs Acc<T>::Add over the points, two a turn as v2d and a last odd one as
// double, and gives the two accumulators for the caller to add up.
template <template <class> class Acc, class... Args>
void SumPoints(const TPoint3D* p, int n, Acc<v2d>& pairs, Acc<double>& last, Args... args) {
  int i = 0;
  for (; i + 1 < n; i += 2) pairs.Add(p, i, Splat(args)...);
  if (i < n) last.Add(p, i, args...);
}

// ---- circle ------------------------------------------------------------

struct TCircleSums {
  double Su = 0, Sv = 0, Suu = 0, Suv = 0, Svv = 0, Suz = 0, Svz = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Sums of u, v, u^2, uv, v^2 and (u, v) z with z = u^2 + v^2, in u = x - x0,
// v = y - y0, and the box of the points.
template <class T>
struct TCircleAcc {
  T su{}, sv{}, suu{}, suv{}, svv{}, suz{}, svz{};
  T xmin, xmax, ymin, ymax;
  TCircleAcc(double x, double y) : xmin(T{} + x), xmax(T{} + x), ymin(T{} + y), ymax(T{} + y) {}
  void Add(const TPoint3D* p, int i, T x0, T y0) {
    const T x = Coord<T>(p, i, 0), y = Coord<T>(p, i, 1);
    xmin = Min(xmin, x), xmax = Max(xmax, x), ymin = Min(ymin, y), ymax = Max(ymax, y);
    const T u = x - x0, v = y - y0, uu = u * u, vv = v * v, z = uu + vv;
    su += u, sv += v, suu += uu, suv += u * v, svv += vv, suz += u * z, svz += v * z;
  }
};

TCircleSums SumCircle(const TPoint3D* p, int n, double x0, double y0) {
  TCircleAcc<v2d> w(x0, y0);
  TCircleAcc<double> t(x0, y0);
  SumPoints(p, n, w, t, x0, y0);
  TCircleSums m;
  m.Su = Lanes(w.su) + t.su, m.Sv = Lanes(w.sv) + t.sv;
  m.Suu = Lanes(w.suu) + t.suu, m.Suv = Lanes(w.suv) + t.suv, m.Svv = Lanes(w.svv) + t.svv;
  m.Suz = Lanes(w.suz) + t.suz, m.Svz = Lanes(w.svz) + t.svz;
  m.xmin = std::min({w.xmin[0], w.xmin[1], t.xmin});
  m.xmax = std::max({w.xmax[0], w.xmax[1], t.xmax});
  m.ymin = std::min({w.ymin[0], w.ymin[1], t.ymin});
  m.ymax = std::max({w.ymax[0], w.ymax[1], t.ymax});
  return m;
}

// ---- orthogonal refinement ---------------------------------------------

// One Gauss-Newton pass at the parameters c (centre, then radius, in scaled
// units): the sum of squared orthogonal distances, the sum of their sizes,
// and the normal equations J'J d = -J'r of the step. With J = (-e, -1) per
// point, e the unit vector from the centre: a point on the centre adds only
// to the radius's row.
template <int N>
struct TPass {
  double ssd = 0, absr = 0;
  double JJ[N][N] = {};
  double Jr[N] = {};
};

// Per point: the distance from the centre in N - 1 dimensions, and the sums
// of a pass (Full) or only the squared distances (Ssd).
template <int D>
struct TShapePass {
  template <class T>
  struct Full {
    T ssd{}, absr{}, se[D]{}, see[D][D]{}, ser[D]{}, sr{};
    void Add(const TPoint3D* p, int i, T inv, const T* o, const T* c) {
      T d[D], q{};
      for (int k = 0; k < D; ++k) d[k] = (Coord<T>(p, i, k) - o[k]) * inv - c[k], q += d[k] * d[k];
      const T rho = Sqrt(q), w = 1 / (rho + 1e-300), r = rho - c[D];
      ssd += r * r, absr += Abs(r), sr += r;
      for (int k = 0; k < D; ++k) {
        const T e = d[k] * w;
        se[k] += e, ser[k] += e * r;
        for (int l = k; l < D; ++l) see[k][l] += e * d[l] * w;
      }
    }
  };
  template <class T>
  struct Ssd {
    T ssd{};
    void Add(const TPoint3D* p, int i, T inv, const T* o, const T* c) {
      T q{};
      for (int k = 0; k < D; ++k) {
        const T d = (Coord<T>(p, i, k) - o[k]) * inv - c[k];
        q += d * d;
      }
      const T r = Sqrt(q) - c[D];
      ssd += r * r;
    }
  };
};

template <int D>
struct TShapeModel {
  static constexpr int N = D + 1;
  const TPoint3D* p;
  int n;
  double o[D];
  double inv;

  // Runs the pass Acc over the points: two a turn as v2d, a last odd one as
  // double, into the two accumulators given.
  template <template <class> class Acc>
  void Sweep(const double* c, Acc<v2d>& w, Acc<double>& t) const {
    v2d ov[D], cv[N];
    for (int k = 0; k < D; ++k) ov[k] = Splat(o[k]);
    for (int k = 0; k < N; ++k) cv[k] = Splat(c[k]);
    int i = 0;
    for (; i + 1 < n; i += 2) w.Add(p, i, Splat(inv), ov, cv);
    if (i < n) t.Add(p, i, inv, o, c);
  }

  TPass<N> Full(const double* c) const {
    typename TShapePass<D>::template Full<v2d> w;
    typename TShapePass<D>::template Full<double> t;
    Sweep<TShapePass<D>::template Full>(c, w, t);
    TPass<N> q;
    q.ssd = Lanes(w.ssd) + t.ssd, q.absr = Lanes(w.absr) + t.absr;
    for (int k = 0; k < D; ++k) {
      for (int l = k; l < D; ++l) q.JJ[k][l] = q.JJ[l][k] = Lanes(w.see[k][l]) + t.see[k][l];
      q.JJ[k][D] = q.JJ[D][k] = Lanes(w.se[k]) + t.se[k];
      q.Jr[k] = Lanes(w.ser[k]) + t.ser[k];
    }
    q.JJ[D][D] = double(n);
    q.Jr[D] = Lanes(w.sr) + t.sr;
    return q;
  }

  double Ssd(const double* c) const {
    typename TShapePass<D>::template Ssd<v2d> w;
    typename TShapePass<D>::template Ssd<double> t;
    Sweep<TShapePass<D>::template Ssd>(c, w, t);
    return Lanes(w.ssd) + t.ssd;
  }
};

using TCircleModel = TShapeModel<2>;
using TSphereModel = TShapeModel<3>;

// Entry (k, k) of the inverse of the symmetric matrix M, or infinity when M
// cannot be inverted.
template <int N>
double InverseDiagonal(const double (&M)[N][N], int k) {
  double A[N][N], e[N] = {}, x[N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) A[i][j] = M[i][j];
  e[k] = 1;
  if (!SolveNormalEquations(A, e, x)) return HUGE_VAL;
  return x[k];
}

// Whether a step's sum of squared distances is no worse than the last one's:
// lower, or equal within its rounding. Near the minimum of a short arc the
// last steps change the sum by less than its rounding, and they are still
// what brings the feature to the minimum.
inline bool NoWorse(double next, double cur) { return next <= cur + cur * 1e-13; }

// Gauss-Newton from the closed formula's c, each step kept only when it
// lowers the sum of squared orthogonal distances. A step whose remaining
// error (the step times the residuals' share of the curvature, amplified by
// the equations' conditioning, plus the step's own square) is below the stop
// is checked by the distances alone, without another full pass. Returns the
// last full pass: its J'J gives the radius's sensitivity.
template <class Model>
TPass<Model::N> Refine(const Model& m, double* c) {
  constexpr int N = Model::N;
  TPass<N> q = m.Full(c);
  for (int it = 0; it < kMaxIterations; ++it) {
    double JJ[N][N], Jr[N], d[N];
    for (int j = 0; j < N; ++j) {
      Jr[j] = q.Jr[j];
      for (int l = 0; l < N; ++l) JJ[j][l] = q.JJ[j][l];
    }
    if (!SolveNormalEquations(JJ, Jr, d)) break;
    double step = 0, t[N];
    for (int j = 0; j < N; ++j) step = std::max(step, std::fabs(d[j])), t[j] = c[j] + d[j];
    if (step <= kStepStop || !(t[N - 1] > 0)) break;
    double spread = 0;
    for (int j = 0; j < N; ++j) spread = std::max(spread, InverseDiagonal(q.JJ, j));
    const double R = c[N - 1];
    const double rest = step * (q.absr / R * spread + step / R);
    if (rest <= kStepStop) {
      if (NoWorse(m.Ssd(t), q.ssd))
        for (int j = 0; j < N; ++j) c[j] = t[j];
      break;
    }
    const TPass<N> next = m.Full(t);
    if (!NoWorse(next.ssd, q.ssd)) break;
    for (int j = 0; j < N; ++j) c[j] = t[j];
    q = next;
  }
  return q;
}

// ---- sphere ------------------------------------------------------------

struct TSphereSums {
  double Su = 0, Sv = 0, Sw = 0, Suu = 0, Suv = 0, Svv = 0, Suw = 0, Svw = 0, Sww = 0;
  double Suz = 0, Svz = 0, Swz = 0;
  double lo[3] = {}, hi[3] = {};
};

template <class T>
struct TSphereAcc {
  T s1[3]{}, s2[3][3]{}, sz[3]{};
  T lo[3], hi[3];
  explicit TSphereAcc(const double* o) {
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = T{} + o[k];
  }
  void Add(const TPoint3D* p, int i, T x0, T y0, T z0) {
    const T x[3] = {Coord<T>(p, i, 0), Coord<T>(p, i, 1), Coord<T>(p, i, 2)};
    const T u[3] = {x[0] - x0, x[1] - y0, x[2] - z0};
    const T z = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    for (int k = 0; k < 3; ++k) {
      lo[k] = Min(lo[k], x[k]), hi[k] = Max(hi[k], x[k]);
      s1[k] += u[k], sz[k] += u[k] * z;
      for (int l = k; l < 3; ++l) s2[k][l] += u[k] * u[l];
    }
  }
};

// The plane's sums: the sphere's without the third powers.
template <class T>
struct TPlaneAcc {
  T s1[3]{}, s2[3][3]{};
  T lo[3], hi[3];
  explicit TPlaneAcc(const double* o) {
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = T{} + o[k];
  }
  void Add(const TPoint3D* p, int i, T x0, T y0, T z0) {
    const T x[3] = {Coord<T>(p, i, 0), Coord<T>(p, i, 1), Coord<T>(p, i, 2)};
    const T u[3] = {x[0] - x0, x[1] - y0, x[2] - z0};
    for (int k = 0; k < 3; ++k) {
      lo[k] = Min(lo[k], x[k]), hi[k] = Max(hi[k], x[k]);
      s1[k] += u[k];
      for (int l = k; l < 3; ++l) s2[k][l] += u[k] * u[l];
    }
  }
};

TSphereSums SumSphere(const TPoint3D* p, int n, double x0, double y0, double z0) {
  const double o[3] = {x0, y0, z0};
  TSphereAcc<v2d> w(o);
  TSphereAcc<double> t(o);
  SumPoints(p, n, w, t, x0, y0, z0);
  TSphereSums m;
  m.Su = Lanes(w.s1[0]) + t.s1[0], m.Sv = Lanes(w.s1[1]) + t.s1[1], m.Sw = Lanes(w.s1[2]) + t.s1[2];
  m.Suu = Lanes(w.s2[0][0]) + t.s2[0][0], m.Suv = Lanes(w.s2[0][1]) + t.s2[0][1];
  m.Svv = Lanes(w.s2[1][1]) + t.s2[1][1], m.Suw = Lanes(w.s2[0][2]) + t.s2[0][2];
  m.Svw = Lanes(w.s2[1][2]) + t.s2[1][2], m.Sww = Lanes(w.s2[2][2]) + t.s2[2][2];
  m.Suz = Lanes(w.sz[0]) + t.sz[0], m.Svz = Lanes(w.sz[1]) + t.sz[1], m.Swz = Lanes(w.sz[2]) + t.sz[2];
  for (int k = 0; k < 3; ++k) {
    m.lo[k] = std::min({w.lo[k][0], w.lo[k][1], t.lo[k]});
    m.hi[k] = std::max({w.hi[k][0], w.hi[k][1], t.hi[k]});
  }
  return m;
}

}  // namespace

int FitCircleLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& r) {
  return FitCircleLeastSquares(points.GetItems(), points.GetCount(), cx, cy, r);
}

namespace {

// The circle's closed formula in scaled units; false when it has none.
struct TCircleStart {
  double x0, y0, s, c[3];
};

bool CircleClosedForm(const TPoint3D* p, int n, TCircleStart& out) {
  if (n < 3 || !p) return false;
  const double x0 = p[0].x, y0 = p[0].y;
  const TCircleSums m = SumCircle(p, n, x0, y0);
  if (std::fabs(m.xmax - m.xmin) < 1e-10 || std::fabs(m.ymax - m.ymin) < 1e-10) return false;
  const double s = ScaleOf(std::max(m.xmax - m.xmin, m.ymax - m.ymin));
  const double i1 = 1 / s, i2 = i1 * i1, i3 = i2 * i1;
  // x^2 + y^2 + D x + E y + F = 0 in the scaled coordinates.
  const double Suu = m.Suu * i2, Suv = m.Suv * i2, Svv = m.Svv * i2;
  const double Su = m.Su * i1, Sv = m.Sv * i1;
  double A[3][3] = {{Suu, Suv, Su}, {Suv, Svv, Sv}, {Su, Sv, double(n)}};
  double B[3] = {-m.Suz * i3, -m.Svz * i3, -(Suu + Svv)};
  double X[3];
  if (!SolveNormalEquations(A, B, X)) return false;
  const double rr = X[0] * X[0] * 0.25 + X[1] * X[1] * 0.25 - X[2];
  if (!(rr >= 0)) return false;
  out = {x0, y0, s, {-X[0] * 0.5, -X[1] * 0.5, std::sqrt(rr)}};
  return true;
}

}  // namespace

int FitCircleClosedForm(const TPoint3D* p, int n, float& cx, float& cy, float& r) {
  TCircleStart st;
  if (!CircleClosedForm(p, n, st)) return 0;
  cx = float(st.x0 + st.c[0] * st.s);
  cy = float(st.y0 + st.c[1] * st.s);
  r = float(st.c[2] * st.s);
  return 1;
}

int FitCircleLeastSquares(const TPoint3D* p, int n, float& cx, float& cy, float& r) {
  TCircleStart st;
  if (!CircleClosedForm(p, n, st)) return 0;
  const double s = st.s;
  double* c = st.c;
  const TCircleModel model{p, n, {st.x0, st.y0}, 1 / s};
  const TPass<3> q = Refine(model, c);
  if (!(std::sqrt(std::max(InverseDiagonal(q.JJ, 2), 0.0)) <= kMaxRadiusGain)) return 0;
  cx = float(st.x0 + c[0] * s);
  cy = float(st.y0 + c[1] * s);
  r = float(c[2] * s);
  return 1;
}

int FitSphereLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& cz,
                          float& r) {
  return FitSphereLeastSquares(points.GetItems(), points.GetCount(), cx, cy, cz, r);
}

namespace {

struct TSphereStart {
  double o[3], s, c[4];
};

bool SphereClosedForm(const TPoint3D* p, int n, TSphereStart& out) {
  if (n < 3 || !p) return false;
  const double o[3] = {p[0].x, p[0].y, p[0].z};
  const TSphereSums m = SumSphere(p, n, o[0], o[1], o[2]);
  double ext = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(m.hi[k] - m.lo[k]) < 1e-10) return false;
    ext = std::max(ext, m.hi[k] - m.lo[k]);
  }
  const double s = ScaleOf(ext);
  const double i1 = 1 / s, i2 = i1 * i1, i3 = i2 * i1;
  const double Suu = m.Suu * i2, Suv = m.Suv * i2, Svv = m.Svv * i2;
  const double Suw = m.Suw * i2, Svw = m.Svw * i2, Sww = m.Sww * i2;
  const double Su = m.Su * i1, Sv = m.Sv * i1, Sw = m.Sw * i1;
  double A[4][4] = {{Suu, Suv, Suw, Su}, {Suv, Svv, Svw, Sv}, {Suw, Svw, Sww, Sw},
                    {Su, Sv, Sw, double(n)}};
  double B[4] = {-m.Suz * i3, -m.Svz * i3, -m.Swz * i3, -(Suu + Svv + Sww)};
  double X[4];
  if (!SolveNormalEquations(A, B, X)) return false;
  const double rr = (X[0] * X[0] + X[1] * X[1] + X[2] * X[2]) * 0.25 - X[3];
  if (!(rr >= 0)) return false;
  out = {{o[0], o[1], o[2]}, s, {-X[0] * 0.5, -X[1] * 0.5, -X[2] * 0.5, std::sqrt(rr)}};
  return true;
}

}  // namespace

int FitSphereClosedForm(const TPoint3D* p, int n, float& cx, float& cy, float& cz, float& r) {
  TSphereStart st;
  if (!SphereClosedForm(p, n, st)) return 0;
  cx = float(st.o[0] + st.c[0] * st.s);
  cy = float(st.o[1] + st.c[1] * st.s);
  cz = float(st.o[2] + st.c[2] * st.s);
  r = float(st.c[3] * st.s);
  return 1;
}

int FitSphereLeastSquares(const TPoint3D* p, int n, float& cx, float& cy, float& cz, float& r) {
  TSphereStart st;
  if (!SphereClosedForm(p, n, st)) return 0;
  const double s = st.s;
  double* c = st.c;
  const TSphereModel model{p, n, {st.o[0], st.o[1], st.o[2]}, 1 / s};
  const TPass<4> q = Refine(model, c);
  if (!(std::sqrt(std::max(InverseDiagonal(q.JJ, 3), 0.0)) <= kMaxRadiusGain)) return 0;
  cx = float(st.o[0] + c[0] * s);
  cy = float(st.o[1] + c[1] * s);
  cz = float(st.o[2] + c[2] * s);
  r = float(c[3] * s);
  return 1;
}

// The plane's closed formula is A'u + B'v + C'w = 1 in coordinates shifted to
// the box's minimum corner. That form cannot hold a plane through (or very
// near) that corner, which is where every gently rising plane passes: its
// normal equations turn singular there. The orthogonal regression (through
// the centroid, normal along the least spread) holds for any plane that is
// not a line and is the least-squares plane itself; it is taken whenever its
// sum of squared distances is lower than the closed formula's beyond
// rounding, which on noisy points is always.
int FitPlaneLeastSquares(const TMapArr<TPoint3D>& points, float& a, float& b, float& c,
                         float& d) {
  return FitPlaneLeastSquares(points.GetItems(), points.GetCount(), a, b, c, d);
}

int FitPlaneLeastSquares(const TPoint3D* p, int n, float& a, float& b, float& c, float& d) {
  if (n < 3 || !p) return 0;
  const double o[3] = {p[0].x, p[0].y, p[0].z};
  TPlaneAcc<v2d> pw(o);
  TPlaneAcc<double> pt(o);
  SumPoints(p, n, pw, pt, o[0], o[1], o[2]);
  double lo[3], hi[3], S1[3], S2[3][3];
  for (int j = 0; j < 3; ++j) {
    lo[j] = std::min({pw.lo[j][0], pw.lo[j][1], pt.lo[j]});
    hi[j] = std::max({pw.hi[j][0], pw.hi[j][1], pt.hi[j]});
    S1[j] = Lanes(pw.s1[j]) + pt.s1[j];
    for (int l = j; l < 3; ++l) S2[j][l] = Lanes(pw.s2[j][l]) + pt.s2[j][l];
  }
  const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  if (dz < 1e-6) {
    a = 0, b = 0, c = 1, d = float(hi[2]);
    return 1;
  }
  if (dx < 1e-6) {
    a = 1, b = 0, c = 0, d = float(hi[0]);
    return 1;
  }
  if (dy < 1e-6) {
    a = 0, b = 1, c = 0, d = float(hi[1]);
    return 1;
  }
  const double s = ScaleOf(std::max({dx, dy, dz}));
  const double i1 = 1 / s, i2 = i1 * i1;
  d = 1;

  // Centroid (from the first point) and spread, in scaled units.
  double mu[3], cov[3][3];
  for (int j = 0; j < 3; ++j) mu[j] = S1[j] * i1 / n;
  for (int j = 0; j < 3; ++j)
    for (int l = j; l < 3; ++l) cov[j][l] = cov[l][j] = S2[j][l] * i2 / n - mu[j] * mu[l];
  double spread[3][3], vec[3][3];
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 3; ++l) spread[j][l] = cov[j][l];
  SymmetricEigen3(spread, vec);
  const double ev[3] = {spread[0][0], spread[1][1], spread[2][2]};
  int order[3] = {0, 1, 2};  // largest spread first
  std::sort(order, order + 3, [&](int i, int j) { return ev[i] > ev[j]; });
  // Points on one line (across it narrower than the axis-extent threshold):
  // no plane is determined.
  if (!(std::sqrt(std::max(ev[order[1]], 0.0)) >= 1e-6)) return 0;

  // Mean squared distance of the points from the plane with unit normal u at
  // distance e from the first point.
  auto msd = [&](const double (&u)[3], double e) {
    double q = 0;
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) q += u[j] * cov[j][l] * u[l];
    const double off = u[0] * mu[0] + u[1] * mu[1] + u[2] * mu[2] - e;
    return q + off * off;
  };

  // Orthogonal regression.
  const int least = order[2];
  double nrm[3] = {vec[0][least], vec[1][least], vec[2][least]};
  const double nlen = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
  for (double& v : nrm) v /= nlen;
  const double orthMsd = msd(nrm, nrm[0] * mu[0] + nrm[1] * mu[1] + nrm[2] * mu[2]);

  // Closed formula, from the same sums moved to the box corner.
  const double corner[3] = {(lo[0] - o[0]) * i1, (lo[1] - o[1]) * i1, (lo[2] - o[2]) * i1};
  double mc[3], A[3][3], B[3], X[3];
  for (int j = 0; j < 3; ++j) mc[j] = mu[j] - corner[j];
  for (int j = 0; j < 3; ++j) {
    B[j] = mc[j];
    for (int l = 0; l < 3; ++l) A[j][l] = cov[j][l] + mc[j] * mc[l];
  }
  if (SolveNormalEquations(A, B, X)) {
    const double len = std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
    if (std::isfinite(len) && len > 0) {
      const double u[3] = {X[0] / len, X[1] / len, X[2] / len};
      // Its distance from the first point, then its fit.
      const double e = 1 / len + u[0] * corner[0] + u[1] * corner[1] + u[2] * corner[2];
      const double closedMsd = msd(u, e);
      // Rounding level of a mean squared distance for float points.
      const double res = InputResolution(std::max({std::fabs(lo[0]), std::fabs(hi[0]),
                                                   std::fabs(lo[1]), std::fabs(hi[1]),
                                                   std::fabs(lo[2]), std::fabs(hi[2])}),
                                         s);
      if (closedMsd <= orthMsd * (1 + 1e-9) + res * res) {
        // A'x + B'y + C'z = F in the points' own coordinates.
        const double F = X[0] * lo[0] + X[1] * lo[1] + X[2] * lo[2] + s;
        if (std::fabs(F) >= 0.00001) {
          a = float(X[0] / F), b = float(X[1] / F), c = float(X[2] / F), d = 1;
        } else {
          // In units of the box's largest extent, as callers have always had it.
          const double k = std::max({dx, dy, dz}) / s;
          a = float(X[0] * k), b = float(X[1] * k), c = float(X[2] * k), d = 0;
        }
        return 1;
      }
    }
  }

  double nx = nrm[0], ny = nrm[1], nz = nrm[2];
  // Same sign rule for every fit: the largest component positive.
  const double big = std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz) ? nx
                     : std::fabs(ny) >= std::fabs(nz)                               ? ny
                                                                                    : nz;
  if (big < 0) nx = -nx, ny = -ny, nz = -nz;
  // Distance of the origin from the plane through the centroid.
  const double e = nx * (o[0] + mu[0] * s) + ny * (o[1] + mu[1] * s) + nz * (o[2] + mu[2] * s);
  if (std::fabs(e) >= 0.00001) {
    a = float(nx / e), b = float(ny / e), c = float(nz / e), d = 1;
  } else {
    a = float(nx), b = float(ny), c = float(nz), d = 0;
  }
  return 1;
}

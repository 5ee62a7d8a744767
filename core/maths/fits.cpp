#include "core/maths/fits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX2 passes rely on everything being inlined into them (no four-double
// value passed between functions built for different registers), so they
// are built only where the compiler inlines.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && \
    (defined(__x86_64__) || defined(__i386__))
#define MESKORA_FITS_AVX2 1
#include <immintrin.h>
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

// Power of two above the largest extent (the next one up from the extent's
// own): scaling by it is exact. Read off the exponent bits for a normal
// extent below the largest binade, which is every one a fit meets.
double ScaleOf(double extent) {
  uint64_t bits;
  std::memcpy(&bits, &extent, sizeof bits);
  const uint64_t exponent = bits >> 52;  // sign bit clear: positive
  if (exponent - 1 < 0x7fd) {
    bits = (exponent + 1) << 52;
    double s;
    std::memcpy(&s, &bits, sizeof s);
    return s;
  }
  int e = 0;
  std::frexp(extent, &e);
  return std::ldexp(1.0, e);
}

// 1 / s for a power of two s, from its exponent bits: exact as the
// division, without its wait.
double InverseScale(double s) {
  uint64_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  const uint64_t exponent = bits >> 52;
  if ((bits & ((uint64_t(1) << 52) - 1)) != 0 || exponent - 1 >= 0x7fd) return 1 / s;
  bits = (0x7fe - exponent) << 52;
  double inv;
  std::memcpy(&inv, &bits, sizeof inv);
  return inv;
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

// A symmetric positive definite system, as the normal equations of every
// fit but the plane's are (sums of products of a point's terms), solved by
// its LDL' factors: no pivoting, about half the work of elimination, which
// counts for the small contours. A pivot not above a small fraction of the
// matrix's largest entry counts as singular, as in elimination.
template <int N>
struct TSpd {
  double L[N][N];  // unit lower triangle, below the diagonal
  double invD[N];
  bool ok = false;

  explicit TSpd(const double (&A)[N][N]) {
    double scale = 0;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) scale = std::max(scale, std::fabs(A[i][j]));
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const double tiny = scale * 1e-12;
    double W[N][N];  // L times D, below the diagonal
    for (int j = 0; j < N; ++j) {
      double dj = A[j][j];
      for (int k = 0; k < j; ++k) dj -= W[j][k] * L[j][k];
      if (!(dj > tiny)) return;
      invD[j] = 1 / dj;
      for (int i = j + 1; i < N; ++i) {
        double v = A[i][j];
        for (int k = 0; k < j; ++k) v -= W[i][k] * L[j][k];
        W[i][j] = v, L[i][j] = v * invD[j];
      }
    }
    ok = true;
  }

  // x = A^-1 b; false when the factors are not there or x is not finite.
  bool Solve(const double (&b)[N], double (&x)[N]) const {
    if (!ok) return false;
    double y[N];
    for (int i = 0; i < N; ++i) {
      double v = b[i];
      for (int k = 0; k < i; ++k) v -= L[i][k] * y[k];
      y[i] = v;
    }
    for (int i = N - 1; i >= 0; --i) {
      double v = y[i] * invD[i];
      for (int k = i + 1; k < N; ++k) v -= L[k][i] * x[k];
      x[i] = v;
      if (!std::isfinite(v)) return false;
    }
    return true;
  }

  // Entry (k, k) of A^-1: column k of L^-1, squared and weighed by 1/D.
  // Infinity when the factors are not there.
  double InverseDiagonal(int k) const {
    if (!ok) return HUGE_VAL;
    double m[N], sum = invD[k];
    m[k] = 1;
    for (int j = k + 1; j < N; ++j) {
      double v = 0;
      for (int i = k; i < j; ++i) v -= L[j][i] * m[i];
      m[j] = v, sum += v * v * invD[j];
    }
    return sum;
  }
};

// 3x3 (the circle's): the pivots of LDL' are the ratios of the leading
// minors, a00, M2 / a00 and det / M2, so the same singular test needs no
// division, and the solution is the cofactors' over the determinant: one
// division where the factors chain three, which is most of a small fit's
// fixed time.
template <>
struct TSpd<3> {
  double C[3][3];  // cofactors (symmetric)
  double invDet = 0;
  bool ok = false;

  explicit TSpd(const double (&A)[3][3]) {
    // The largest entry of a sum of products' matrix is on its diagonal.
    const double scale = std::max({A[0][0], A[1][1], A[2][2]});
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const double tiny = scale * 1e-12;
    C[0][0] = A[1][1] * A[2][2] - A[1][2] * A[2][1];
    C[0][1] = C[1][0] = A[1][2] * A[2][0] - A[1][0] * A[2][2];
    C[0][2] = C[2][0] = A[1][0] * A[2][1] - A[1][1] * A[2][0];
    C[1][1] = A[0][0] * A[2][2] - A[0][2] * A[2][0];
    C[1][2] = C[2][1] = A[0][1] * A[2][0] - A[0][0] * A[2][1];
    C[2][2] = A[0][0] * A[1][1] - A[0][1] * A[1][0];  // the leading 2x2 minor
    const double det = A[0][0] * C[0][0] + A[0][1] * C[1][0] + A[0][2] * C[2][0];
    if (!(A[0][0] > tiny && C[2][2] > tiny * A[0][0] && det > tiny * C[2][2])) return;
    invDet = 1 / det;
    ok = true;
  }

  bool Solve(const double (&b)[3], double (&x)[3]) const {
    if (!ok) return false;
    for (int i = 0; i < 3; ++i) {
      x[i] = (C[i][0] * b[0] + C[i][1] * b[1] + C[i][2] * b[2]) * invDet;
      if (!std::isfinite(x[i])) return false;
    }
    return true;
  }

  double InverseDiagonal(int k) const { return ok ? C[k][k] * invDet : HUGE_VAL; }
};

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

// ---- lanes -------------------------------------------------------------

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
#if defined(__SSE2__)
inline v2d Abs(v2d a) { return v2d(_mm_andnot_pd(_mm_set1_pd(-0.0), __m128d(a))); }
#else
inline v2d Abs(v2d a) { return Max(a, -a); }
#endif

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

// ---- four lanes --------------------------------------------------------

// The circle's sums and the passes of the refinement run four points a
// turn: as one AVX2 register where the processor has it (half the
// instructions a point, and its divider takes four doubles at the price of
// two), else as two SSE2 pairs. Both keep four lanes and add them up in the
// same order, with the same operations (no fused multiply-add), so a fit
// gives the same bits on either.
typedef double v4d __attribute__((vector_size(32)));

struct TQuad {
  v2d lo, hi;
};
inline TQuad operator+(const TQuad& a, const TQuad& b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline TQuad operator-(const TQuad& a, const TQuad& b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline TQuad operator*(const TQuad& a, const TQuad& b) { return {a.lo * b.lo, a.hi * b.hi}; }
inline TQuad operator/(double a, const TQuad& b) { return {a / b.lo, a / b.hi}; }
inline TQuad operator+(const TQuad& a, double b) { return {a.lo + b, a.hi + b}; }
inline TQuad& operator+=(TQuad& a, const TQuad& b) { return a = a + b; }
inline TQuad Sqrt(const TQuad& a) { return {Sqrt(a.lo), Sqrt(a.hi)}; }
inline TQuad Abs(const TQuad& a) { return {Abs(a.lo), Abs(a.hi)}; }
inline TQuad Min(const TQuad& a, const TQuad& b) { return {Min(a.lo, b.lo), Min(a.hi, b.hi)}; }
inline TQuad Max(const TQuad& a, const TQuad& b) { return {Max(a.lo, b.lo), Max(a.hi, b.hi)}; }
// Lanes that hold points already summed, cleared: the last turn takes the
// last four points, of which only the last `fresh` are new.
alignas(32) constexpr uint64_t kFreshLanes[4][4] = {
    {0, 0, 0, 0}, {0, 0, 0, ~uint64_t(0)}, {0, 0, ~uint64_t(0), ~uint64_t(0)},
    {0, ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)}};
inline double KeepFresh(double a, int) { return a; }
#if defined(__SSE2__)
inline TQuad KeepFresh(const TQuad& a, int fresh) {
  const double* m = reinterpret_cast<const double*>(kFreshLanes[fresh]);
  return {v2d(_mm_and_pd(__m128d(a.lo), _mm_load_pd(m))),
          v2d(_mm_and_pd(__m128d(a.hi), _mm_load_pd(m + 2)))};
}
#else
inline TQuad KeepFresh(const TQuad& a, int fresh) {
  const int from = 4 - fresh;
  return {v2d{from <= 0 ? a.lo[0] : 0.0, from <= 1 ? a.lo[1] : 0.0},
          v2d{from <= 2 ? a.hi[0] : 0.0, a.hi[1]}};
}
#endif
inline double Min4(const TQuad& a) { return std::min({a.lo[0], a.lo[1], a.hi[0], a.hi[1]}); }
inline double Max4(const TQuad& a) { return std::max({a.lo[0], a.lo[1], a.hi[0], a.hi[1]}); }
inline void Min4x2(const TQuad& a, const TQuad& b, double& ma, double& mb) {
  ma = Min4(a), mb = Min4(b);
}
inline void Max4x2(const TQuad& a, const TQuad& b, double& ma, double& mb) {
  ma = Max4(a), mb = Max4(b);
}
inline double Sum4(const TQuad& a) { return (a.lo[0] + a.lo[1]) + (a.hi[0] + a.hi[1]); }

template <class T>
inline T Splat4(double v);
template <>
inline double Splat4<double>(double v) {
  return v;
}
template <>
inline TQuad Splat4<TQuad>(double v) {
  return {Splat(v), Splat(v)};
}

// The loops over coordinates are unrolled whatever the register type: a
// loop left in place keeps its sums in memory.
#define MESKORA_UNROLL _Pragma("GCC unroll 4")

// The coordinates of point i, or of the four points from i. Four points
// are three loads of four floats, dealt out to x, y and z by shuffles.
inline void Load4(const TPoint3D* p, int i, double (&x)[3]) {
  for (int k = 0; k < 3; ++k) x[k] = (&p[i].x)[k];
}
#if defined(__SSE2__)
static_assert(sizeof(TPoint3D) == 3 * sizeof(float), "points must be packed");
// a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3 into x0..x3, y0..y3, z0..z3.
inline void Deal4(const TPoint3D* p, int i, __m128 (&x)[3]) {
  const float* f = &p[i].x;
  const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
  const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
  const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
  x[0] = _mm_shuffle_ps(a, bc, _MM_SHUFFLE(2, 0, 3, 0));
  x[1] = _mm_shuffle_ps(ab, bc, _MM_SHUFFLE(3, 1, 2, 0));
  x[2] = _mm_shuffle_ps(ab, c, _MM_SHUFFLE(3, 0, 3, 1));
}
inline void Load4(const TPoint3D* p, int i, TQuad (&x)[3]) {
  __m128 f[3];
  Deal4(p, i, f);
  MESKORA_UNROLL
  for (int k = 0; k < 3; ++k)
    x[k] = {v2d(_mm_cvtps_pd(f[k])), v2d(_mm_cvtps_pd(_mm_movehl_ps(f[k], f[k])))};
}
#else
inline void Load4(const TPoint3D* p, int i, TQuad (&x)[3]) {
  MESKORA_UNROLL
  for (int k = 0; k < 3; ++k) x[k] = {Coord<v2d>(p, i, k), Coord<v2d>(p, i + 2, k)};
}
#endif

#if defined(MESKORA_FITS_AVX2)
// The four-double helpers are only ever inlined into the AVX2 passes below:
// no four-double value crosses a call, whatever GCC warns of their ABI.
#pragma GCC diagnostic ignored "-Wpsabi"
#define AVX2_FN __attribute__((target("avx2")))
AVX2_FN inline v4d Sqrt(const v4d& a) { return v4d(_mm256_sqrt_pd(__m256d(a))); }
AVX2_FN inline v4d Abs(const v4d& a) {
  return v4d(_mm256_andnot_pd(_mm256_set1_pd(-0.0), __m256d(a)));
}
AVX2_FN inline double Sum4(const v4d& a) { return (a[0] + a[1]) + (a[2] + a[3]); }
AVX2_FN inline v4d Min(const v4d& a, const v4d& b) { return v4d(_mm256_min_pd(__m256d(a), __m256d(b))); }
AVX2_FN inline v4d Max(const v4d& a, const v4d& b) { return v4d(_mm256_max_pd(__m256d(a), __m256d(b))); }
AVX2_FN inline v4d KeepFresh(const v4d& a, int fresh) {
  const double* m = reinterpret_cast<const double*>(kFreshLanes[fresh]);
  return v4d(_mm256_and_pd(__m256d(a), _mm256_load_pd(m)));
}
AVX2_FN inline double Min4(const v4d& a) { return std::min({a[0], a[1], a[2], a[3]}); }
AVX2_FN inline double Max4(const v4d& a) { return std::max({a[0], a[1], a[2], a[3]}); }
// The box's four lane reductions two at a time (a small fit's fixed cost).
AVX2_FN inline void Min4x2(const v4d& a, const v4d& b, double& ma, double& mb) {
  const __m256d m = _mm256_min_pd(_mm256_permute2f128_pd(__m256d(a), __m256d(b), 0x20),
                                  _mm256_permute2f128_pd(__m256d(a), __m256d(b), 0x31));
  const v4d s = v4d(_mm256_min_pd(m, _mm256_permute_pd(m, 0x5)));
  ma = s[0], mb = s[2];
}
AVX2_FN inline void Max4x2(const v4d& a, const v4d& b, double& ma, double& mb) {
  const __m256d m = _mm256_max_pd(_mm256_permute2f128_pd(__m256d(a), __m256d(b), 0x20),
                                  _mm256_permute2f128_pd(__m256d(a), __m256d(b), 0x31));
  const v4d s = v4d(_mm256_max_pd(m, _mm256_permute_pd(m, 0x5)));
  ma = s[0], mb = s[2];
}
template <>
AVX2_FN inline v4d Splat4<v4d>(double v) {
  return v4d{v, v, v, v};
}
AVX2_FN inline void Load4(const TPoint3D* p, int i, v4d (&x)[3]) {
  __m128 f[3];
  Deal4(p, i, f);
  MESKORA_UNROLL
  for (int k = 0; k < 3; ++k) x[k] = v4d(_mm256_cvtps_pd(f[k]));
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// ---- circle sums -------------------------------------------------------

struct TCircleSums {
  double Su = 0, Sv = 0, Suu = 0, Suv = 0, Svv = 0, Suz = 0, Svz = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Sums of u, v, u^2, uv, v^2 and (u, v) z with z = u^2 + v^2, in u = x - x0,
// v = y - y0, and the box of the points: four points a turn as the passes
// of the refinement take them. A last turn of fewer takes the last four
// points with those summed already cleared (one turn where the few would
// take as many one by one: it counts for small contours); only three points
// go one by one.
template <class T>
struct TCircleAcc {
  T su{}, sv{}, suu{}, suv{}, svv{}, suz{}, svz{};
  T xmin, xmax, ymin, ymax;
  TCircleAcc(double x, double y)
      : xmin(Splat4<T>(x)), xmax(Splat4<T>(x)), ymin(Splat4<T>(y)), ymax(Splat4<T>(y)) {}
  // The points from i; only the last `fresh` of them count in the sums (a
  // cleared lane adds zeros), all of them in the box (they are all points).
  void Add(const TPoint3D* p, int i, const T& x0, const T& y0, int fresh = 4) {
    T c[3];
    Load4(p, i, c);
    const T x = c[0], y = c[1];
    xmin = Min(xmin, x), xmax = Max(xmax, x), ymin = Min(ymin, y), ymax = Max(ymax, y);
    T u = x - x0, v = y - y0;
    if (fresh < 4) u = KeepFresh(u, fresh), v = KeepFresh(v, fresh);
    const T uu = u * u, vv = v * v, z = uu + vv;
    su += u, sv += v, suu += uu, suv += u * v, svv += vv, suz += u * z, svz += v * z;
  }
};

template <class T>
TCircleSums SumCircleAs(const TPoint3D* p, int n, double x0, double y0) {
  TCircleAcc<T> w(x0, y0);
  TCircleAcc<double> t(x0, y0);
  const T x0v = Splat4<T>(x0), y0v = Splat4<T>(y0);
  int i = 0;
  for (; i + 3 < n; i += 4) w.Add(p, i, x0v, y0v);
  if (i < n && n >= 4)
    w.Add(p, n - 4, x0v, y0v, n - i);
  else
    for (; i < n; ++i) t.Add(p, i, x0, y0);
  TCircleSums m;
  m.Su = Sum4(w.su) + t.su, m.Sv = Sum4(w.sv) + t.sv;
  m.Suu = Sum4(w.suu) + t.suu, m.Suv = Sum4(w.suv) + t.suv, m.Svv = Sum4(w.svv) + t.svv;
  m.Suz = Sum4(w.suz) + t.suz, m.Svz = Sum4(w.svz) + t.svz;
  Min4x2(w.xmin, w.ymin, m.xmin, m.ymin);
  Max4x2(w.xmax, w.ymax, m.xmax, m.ymax);
  m.xmin = std::min(m.xmin, t.xmin), m.xmax = std::max(m.xmax, t.xmax);
  m.ymin = std::min(m.ymin, t.ymin), m.ymax = std::max(m.ymax, t.ymax);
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
// of a pass (Full) or only the squared distances (Ssd). They run in the
// points' units (the centre and radius given scaled back): with the scale a
// power of two every value is the scaled one times an exact power of two,
// and it saves a product a coordinate. The gradient's centre rows take
// sum e r = sum d - R sum e (e rho = d), with sum d = sum (x - o) - n c from
// the closed formula's sums: two sums fewer to carry, and the rounding that
// adds is far under the step's own.
template <int D>
struct TShapePass {
  // A point's distance from the centre (Front), then its share of the sums
  // (Back): the sweep takes the next points' front before this one's back,
  // so the square roots run ahead of the sums that wait for them.
  template <class T>
  struct TFront {
    T d[D], rho, iq;
  };
  template <bool kFull, class T>
  static TFront<T> Front(const TPoint3D* p, int i, const T* o, const T* c) {
    TFront<T> f;
    T x[3];
    Load4(p, i, x);
    MESKORA_UNROLL
    for (int k = 0; k < D; ++k) f.d[k] = (x[k] - o[k]) - c[k];
    T q = f.d[0] * f.d[0];
    MESKORA_UNROLL
    for (int k = 1; k < D; ++k) q += f.d[k] * f.d[k];
    f.rho = Sqrt(q);
    if constexpr (kFull) f.iq = 1 / (q + 1e-300);
    return f;
  }

  template <class T>
  struct Full {
    static constexpr bool kFull = true;
    T ssd{}, absr{}, se[D]{}, see[D][D]{}, sr{};
    void Back(const TFront<T>& f, const T* c) {
      // 1 / rho as rho / q: the division need not wait for the square
      // root. A point on the centre (q 0) has d 0 and adds nothing to e.
      const T w = f.rho * f.iq, r = f.rho - c[D];
      ssd += r * r, absr += Abs(r), sr += r;
      T e[D];
      MESKORA_UNROLL
      for (int k = 0; k < D; ++k) e[k] = f.d[k] * w, se[k] += e[k];
      MESKORA_UNROLL
      for (int k = 0; k < D; ++k)
        MESKORA_UNROLL
        for (int l = k; l < D; ++l) see[k][l] += e[k] * e[l];
    }
  };
  template <class T>
  struct Ssd {
    static constexpr bool kFull = false;
    T ssd{};
    void Back(const TFront<T>& f, const T* c) {
      const T r = f.rho - c[D];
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
  double s;      // scale: the points' units per unit of the parameters
  double su[D];  // sums of the coordinates from o, the closed formula's

  // The fit's result at the parameters c, as the caller gets it.
  void Output(const double* c, float* out) const {
    for (int k = 0; k < D; ++k) out[k] = float(o[k] + c[k] * s);
    out[D] = float(c[D] * s);
  }
  bool SameOutput(const double* a, const double* b) const {
    float x[N], y[N];
    Output(a, x), Output(b, y);
    for (int k = 0; k < N; ++k)
      if (x[k] != y[k]) return false;
    return true;
  }

  // Runs the pass Acc over the points: four a turn as T, the last few as
  // double, at the parameters c in the points' units.
  template <template <class> class Acc, class T>
  void Sweep(const double* c, Acc<T>& w, Acc<double>& t) const {
    T ov[D], cv[N];
    MESKORA_UNROLL
    for (int k = 0; k < D; ++k) ov[k] = Splat4<T>(o[k]);
    MESKORA_UNROLL
    for (int k = 0; k < N; ++k) cv[k] = Splat4<T>(c[k]);
    using Pass = TShapePass<D>;
    int i = 0;
    if (n >= 4) {
      typename Pass::template TFront<T> f = Pass::template Front<Acc<T>::kFull>(p, 0, ov, cv);
      for (i = 4; i + 3 < n; i += 4) {
        const typename Pass::template TFront<T> g = Pass::template Front<Acc<T>::kFull>(p, i, ov, cv);
        w.Back(f, cv);
        f = g;
      }
      w.Back(f, cv);
    }
    for (; i < n; ++i) t.Back(Pass::template Front<Acc<double>::kFull>(p, i, o, c), c);
  }

  template <class T>
  TPass<N> FullAs(const double* c) const {
    typename TShapePass<D>::template Full<T> w;
    typename TShapePass<D>::template Full<double> t;
    double cu[N];
    for (int k = 0; k < N; ++k) cu[k] = c[k] * s;
    Sweep<TShapePass<D>::template Full>(cu, w, t);
    const double i1 = 1 / s;
    TPass<N> q;
    q.ssd = (Sum4(w.ssd) + t.ssd) * i1 * i1, q.absr = (Sum4(w.absr) + t.absr) * i1;
    for (int k = 0; k < D; ++k) {
      for (int l = k; l < D; ++l) q.JJ[k][l] = q.JJ[l][k] = Sum4(w.see[k][l]) + t.see[k][l];
      const double se = Sum4(w.se[k]) + t.se[k];
      q.JJ[k][D] = q.JJ[D][k] = se;
      q.Jr[k] = (su[k] - n * cu[k] - cu[D] * se) * i1;
    }
    q.JJ[D][D] = double(n);
    q.Jr[D] = (Sum4(w.sr) + t.sr) * i1;
    return q;
  }

  template <class T>
  double SsdAs(const double* c) const {
    typename TShapePass<D>::template Ssd<T> w;
    typename TShapePass<D>::template Ssd<double> t;
    double cu[N];
    for (int k = 0; k < N; ++k) cu[k] = c[k] * s;
    Sweep<TShapePass<D>::template Ssd>(cu, w, t);
    const double i1 = 1 / s;
    return (Sum4(w.ssd) + t.ssd) * i1 * i1;
  }

  TPass<N> Full(const double* c) const;
  double Ssd(const double* c) const;
};

// The passes built for each register width; flatten puts every helper
// inline, so the AVX2 ones see AVX2 throughout.
template <int D>
__attribute__((flatten)) TPass<D + 1> FullQuad(const TShapeModel<D>& m, const double* c) {
  return m.template FullAs<TQuad>(c);
}
template <int D>
__attribute__((flatten)) double SsdQuad(const TShapeModel<D>& m, const double* c) {
  return m.template SsdAs<TQuad>(c);
}
#if defined(MESKORA_FITS_AVX2)
template <int D>
AVX2_FN __attribute__((flatten)) TPass<D + 1> FullAvx2(const TShapeModel<D>& m, const double* c) {
  return m.template FullAs<v4d>(c);
}
template <int D>
AVX2_FN __attribute__((flatten)) double SsdAvx2(const TShapeModel<D>& m, const double* c) {
  return m.template SsdAs<v4d>(c);
}
#endif

template <int D>
TPass<TShapeModel<D>::N> TShapeModel<D>::Full(const double* c) const {
#if defined(MESKORA_FITS_AVX2)
  if (HasAvx2()) return FullAvx2(*this, c);
#endif
  return FullQuad(*this, c);
}

template <int D>
double TShapeModel<D>::Ssd(const double* c) const {
#if defined(MESKORA_FITS_AVX2)
  if (HasAvx2()) return SsdAvx2(*this, c);
#endif
  return SsdQuad(*this, c);
}

using TCircleModel = TShapeModel<2>;
using TSphereModel = TShapeModel<3>;

// Whether a step's sum of squared distances is no worse than the last one's:
// lower, or equal within its rounding. Near the minimum of a short arc the
// last steps change the sum by less than its rounding, and they are still
// what brings the feature to the minimum.
inline bool NoWorse(double next, double cur) { return next <= cur + cur * 1e-13; }

// Gauss-Newton from the closed formula's c, each step kept only when it
// lowers the sum of squared orthogonal distances. A step whose remaining
// error (the step times the residuals' share of the curvature, amplified by
// the equations' conditioning, plus the step's own square) is below the stop
// is checked by the distances alone, without another full pass. Gives the
// last full pass and the factors of its J'J: they give the radius's
// sensitivity.
template <int N>
struct TRefined {
  TPass<N> q;
  TSpd<N> f;
};

template <class Model>
TRefined<Model::N> Refine(const Model& m, double* c) {
  constexpr int N = Model::N;
  const TPass<N> first = m.Full(c);
  TRefined<N> out{first, TSpd<N>(first.JJ)};
  TPass<N>& q = out.q;
  for (int it = 0; it < kMaxIterations; ++it) {
    const TSpd<N>& f = out.f;
    double d[N];
    if (!f.Solve(q.Jr, d)) break;
    double step = 0, t[N];
    for (int j = 0; j < N; ++j) step = std::max(step, std::fabs(d[j])), t[j] = c[j] + d[j];
    if (step <= kStepStop || !(t[N - 1] > 0)) break;
    double spread = 0;
    for (int j = 0; j < N; ++j) spread = std::max(spread, f.InverseDiagonal(j));
    const double R = c[N - 1];
    const double rest = step * (q.absr / R * spread + step / R);
    if (rest <= kStepStop) {
      // A last step that leaves the result as it is needs no check.
      if (!m.SameOutput(c, t) && NoWorse(m.Ssd(t), q.ssd))
        for (int j = 0; j < N; ++j) c[j] = t[j];
      break;
    }
    const TPass<N> next = m.Full(t);
    if (!NoWorse(next.ssd, q.ssd)) break;
    for (int j = 0; j < N; ++j) c[j] = t[j];
    q = next;
    out.f = TSpd<N>(q.JJ);
  }
  return out;
}

// Whether the refined radius moves by no more than kMaxRadiusGain times as
// much as the points do.
template <int N>
bool RadiusTrusted(const TRefined<N>& r) {
  return std::sqrt(std::max(r.f.InverseDiagonal(N - 1), 0.0)) <= kMaxRadiusGain;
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
  double su[2];  // sums of x - x0 and y - y0
};

template <class T>
inline bool CircleClosedFormAs(const TPoint3D* p, int n, TCircleStart& out) {
  const double x0 = p[0].x, y0 = p[0].y;
  const TCircleSums m = SumCircleAs<T>(p, n, x0, y0);
  if (std::fabs(m.xmax - m.xmin) < 1e-10 || std::fabs(m.ymax - m.ymin) < 1e-10) return false;
  const double s = ScaleOf(std::max(m.xmax - m.xmin, m.ymax - m.ymin));
  const double i1 = InverseScale(s), i2 = i1 * i1, i3 = i2 * i1;
  // x^2 + y^2 + D x + E y + F = 0 in the scaled coordinates.
  const double Suu = m.Suu * i2, Suv = m.Suv * i2, Svv = m.Svv * i2;
  const double Su = m.Su * i1, Sv = m.Sv * i1;
  const double A[3][3] = {{Suu, Suv, Su}, {Suv, Svv, Sv}, {Su, Sv, double(n)}};
  const double B[3] = {-m.Suz * i3, -m.Svz * i3, -(Suu + Svv)};
  double X[3];
  if (!TSpd<3>(A).Solve(B, X)) return false;
  const double rr = X[0] * X[0] * 0.25 + X[1] * X[1] * 0.25 - X[2];
  if (!(rr >= 0)) return false;
  out = {x0, y0, s, {-X[0] * 0.5, -X[1] * 0.5, std::sqrt(rr)}, {m.Su, m.Sv}};
  return true;
}

// The whole of it in one body for each register width: for small contours
// the work after the sums is as long as the sums.
__attribute__((flatten)) bool CircleClosedFormQuad(const TPoint3D* p, int n, TCircleStart& out) {
  return CircleClosedFormAs<TQuad>(p, n, out);
}
#if defined(MESKORA_FITS_AVX2)
AVX2_FN __attribute__((flatten)) bool CircleClosedFormAvx2(const TPoint3D* p, int n,
                                                          TCircleStart& out) {
  return CircleClosedFormAs<v4d>(p, n, out);
}
#endif

bool CircleClosedForm(const TPoint3D* p, int n, TCircleStart& out) {
  if (n < 3 || !p) return false;
#if defined(MESKORA_FITS_AVX2)
  if (HasAvx2()) return CircleClosedFormAvx2(p, n, out);
#endif
  return CircleClosedFormQuad(p, n, out);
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
  const TCircleModel model{p, n, {st.x0, st.y0}, s, {st.su[0], st.su[1]}};
  if (!RadiusTrusted(Refine(model, c))) return 0;
  float out[3];
  model.Output(c, out);
  cx = out[0], cy = out[1], r = out[2];
  return 1;
}

int FitSphereLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& cz,
                          float& r) {
  return FitSphereLeastSquares(points.GetItems(), points.GetCount(), cx, cy, cz, r);
}

namespace {

struct TSphereStart {
  double o[3], s, c[4];
  double su[3];  // sums of the coordinates from o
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
  const double i1 = InverseScale(s), i2 = i1 * i1, i3 = i2 * i1;
  const double Suu = m.Suu * i2, Suv = m.Suv * i2, Svv = m.Svv * i2;
  const double Suw = m.Suw * i2, Svw = m.Svw * i2, Sww = m.Sww * i2;
  const double Su = m.Su * i1, Sv = m.Sv * i1, Sw = m.Sw * i1;
  const double A[4][4] = {{Suu, Suv, Suw, Su}, {Suv, Svv, Svw, Sv}, {Suw, Svw, Sww, Sw},
                          {Su, Sv, Sw, double(n)}};
  const double B[4] = {-m.Suz * i3, -m.Svz * i3, -m.Swz * i3, -(Suu + Svv + Sww)};
  double X[4];
  if (!TSpd<4>(A).Solve(B, X)) return false;
  const double rr = (X[0] * X[0] + X[1] * X[1] + X[2] * X[2]) * 0.25 - X[3];
  if (!(rr >= 0)) return false;
  out = {{o[0], o[1], o[2]}, s, {-X[0] * 0.5, -X[1] * 0.5, -X[2] * 0.5, std::sqrt(rr)},
         {m.Su, m.Sv, m.Sw}};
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
  const TSphereModel model{p, n, {st.o[0], st.o[1], st.o[2]}, s, {st.su[0], st.su[1], st.su[2]}};
  if (!RadiusTrusted(Refine(model, c))) return 0;
  float out[4];
  model.Output(c, out);
  cx = out[0], cy = out[1], cz = out[2], r = out[3];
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
  const double i1 = InverseScale(s), i2 = i1 * i1;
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

#include "geometry/features/curvenum.h"

#include <algorithm>
#include <cmath>

#include "geometry/features/spoint.h"

namespace {

// The curve settings, in the measuring session.
int& SplineKind = SplineSettings().Kind;
int& SplineSmooth = SplineSettings().Smooth;
float& SplineUnitArea = SplineSettings().UnitArea;

// Pivot and elimination threshold of the solvers.
constexpr float PivotEpsilon = 0.000001f;
// Smallest point spacing the interpolating methods accept.
constexpr float SpacingEpsilon = 1e-10f;

inline float X(const float* p, int i) { return p[3 * i]; }
inline float Y(const float* p, int i) { return p[3 * i + 1]; }
inline float Z(const float* p, int i) { return p[3 * i + 2]; }

inline void Put(float* out, int j, float x, float y, float z) {
  out[3 * j] = x;
  out[3 * j + 1] = y;
  out[3 * j + 2] = z;
}

// Sample j of m of a variable running from lo to hi, computed from the
// start and the index in double: a float step added m times drifts by
// micrometres over a metre, and the last sample is hi itself.
inline float SampleAt(double lo, double hi, int j, int m) {
  if (m <= 1 || j <= 0) return static_cast<float>(lo);
  if (j >= m - 1) return static_cast<float>(hi);
  return static_cast<float>(lo + (hi - lo) * j / (m - 1));
}

// Solves the square system a x = b of r unknowns (row-major a) in double by
// elimination with partial pivoting; false when a pivot is not above
// 1e-14 of the largest entry.
bool SolveDense(int r, std::vector<double>& a, std::vector<double>& b, std::vector<double>& x) {
  auto at = [&a, r](int i, int j) -> double& { return a[static_cast<size_t>(i) * r + j]; };
  double scale = 0;
  for (double v : a) scale = std::max(scale, std::fabs(v));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  for (int c = 0; c < r; ++c) {
    int p = c;
    for (int i = c + 1; i < r; ++i)
      if (std::fabs(at(i, c)) > std::fabs(at(p, c))) p = i;
    if (!(std::fabs(at(p, c)) > scale * 1e-14)) return false;
    if (p != c) {
      for (int j = 0; j < r; ++j) std::swap(at(c, j), at(p, j));
      std::swap(b[c], b[p]);
    }
    for (int i = c + 1; i < r; ++i) {
      const double f = at(i, c) / at(c, c);
      for (int j = c; j < r; ++j) at(i, j) -= f * at(c, j);
      b[i] -= f * b[c];
    }
  }
  x.assign(r, 0.0);
  for (int i = r - 1; i >= 0; --i) {
    double v = b[i];
    for (int j = i + 1; j < r; ++j) v -= at(i, j) * x[j];
    x[i] = v / at(i, i);
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

// Bezier weights of n points: the binomial coefficients as the factorial
// quotient while the factorials stay finite (n - 1 <= 170), else their
// logarithms.
class TBernsteinWeights {
 public:
  explicit TBernsteinWeights(int n) : FN(n - 1), FLog(FN > 170) {
    FCoef.resize(static_cast<size_t>(FN) + 1);
    if (!FLog) {
      std::vector<double> fact(static_cast<size_t>(FN) + 1, 1.0);
      for (int j = 1; j <= FN; ++j) fact[j] = fact[j - 1] * j;
      for (int i = 0; i <= FN; ++i) FCoef[i] = fact[FN] / (fact[FN - i] * fact[i]);
    } else {
      const double all = std::lgamma(FN + 1.0);
      for (int i = 0; i <= FN; ++i)
        FCoef[i] = all - std::lgamma(i + 1.0) - std::lgamma(FN - i + 1.0);
    }
    FPow.resize(static_cast<size_t>(FN) + 1);
  }

  void At(float t, const float* in, float* out) {
    double sx = 0, sy = 0, sz = 0;
    if (!FLog) {
      // (1 - t)^(N - i) from the top down, t^i on the way up.
      const double u = 1.0 - static_cast<double>(t);
      FPow[FN] = 1.0;
      for (int i = FN - 1; i >= 0; --i) FPow[i] = FPow[i + 1] * u;
      double ti = 1.0;
      for (int i = 0; i <= FN; ++i) {
        const double w = FCoef[i] * ti * FPow[i];
        sx += w * X(in, i);
        sy += w * Y(in, i);
        sz += w * Z(in, i);
        ti *= t;
      }
    } else if (t <= 0.0f) {
      sx = X(in, 0), sy = Y(in, 0), sz = Z(in, 0);
    } else if (t >= 1.0f) {
      sx = X(in, FN), sy = Y(in, FN), sz = Z(in, FN);
    } else {
      const double lt = std::log(static_cast<double>(t));
      const double lu = std::log1p(-static_cast<double>(t));
      for (int i = 0; i <= FN; ++i) {
        const double e = FCoef[i] + i * lt + (FN - i) * lu;
        if (e < -745.0) continue;  // below the smallest double
        const double w = std::exp(e);
        sx += w * X(in, i);
        sy += w * Y(in, i);
        sz += w * Z(in, i);
      }
    }
    out[0] = static_cast<float>(sx);
    out[1] = static_cast<float>(sy);
    out[2] = static_cast<float>(sz);
  }

 private:
  int FN;
  bool FLog;
  std::vector<double> FCoef;
  std::vector<double> FPow;
};

// Knot j of the clamped uniform vector of n + k knots: k zeros, 1 .. n-k,
// then k times n-k+1.
inline float Knot(int j, int n, int k) {
  if (j < k) return 0.0f;
  if (j < n) return static_cast<float>(j - k + 1);
  return static_cast<float>(n - k + 1);
}

}  // namespace

// ---- the method table ----------------------------------------------------------

const char* const SplineKindNames[SplineKindCount + 1] = {
    "Lagrange", "Cubic", "Least", "Gauss", "B-Spline", "Bernstein", nullptr};

const TCurveRoutine SplineKindRoutines[SplineKindCount] = {
    CurveLagrange, CurveCubic, CurveLeast, CurveGauss, CurveBSpline, CurveBernstein};

const char* SplineKindName(int kind) {
  if (kind < 0 || kind >= SplineKindCount) return "";
  return SplineKindNames[kind];
}

// ---- settings ---------------------------------------------------------------------

int GetSplineKind() { return SplineKind; }

int SetSplineKind(int kind) {
  const int old = SplineKind;
  if (kind > 5) kind = 0;
  if (kind < 0) kind = 5;
  SplineKind = kind;
  return old;
}

int GetSplineSmooth() { return SplineSmooth; }

int SetSplineSmooth(int smooth) {
  const int old = SplineSmooth;
  if (smooth > 100) smooth = 0;
  if (smooth < 0) smooth = 100;
  SplineSmooth = smooth;
  return old;
}

float GetSplineUnitArea() { return SplineUnitArea; }

float SetSplineUnitArea(float area) {
  const float old = SplineUnitArea;
  SplineUnitArea = area;
  return old;
}

const char* GetSplineKindName() { return SplineKindName(SplineKind); }

void ResetSplineSettings() { SplineSettings() = TSplineSettings{}; }

// ---- dispatch ------------------------------------------------------------------------

int CurveByKind(int n, const float* in, int m, float* out) {
  return SplineKindRoutines[SplineKind](n, in, m, out);
}

int InterpolatePoints(const TMapArr<TSPoint>& points, int m, TMapArr<TPoint3D>& out) {
  const int n = points.GetCount();
  if (n <= 2 || m <= 0) return 0;
  std::vector<float> in(3 * static_cast<size_t>(n));
  const TSPoint* items = points.GetItems();
  for (int i = 0; i < n; ++i) Put(in.data(), i, items[i].x, items[i].y, items[i].z);
  std::vector<float> curve(3 * (static_cast<size_t>(m) + 1), 0.0f);
  const int r = CurveByKind(n, in.data(), m, curve.data());
  if (r == 0) return 0;
  // A curve that left the number range (a polynomial of many points, say)
  // is no curve: nothing of it may reach lengths, areas or drawings.
  for (int j = 0; j < 3 * m; ++j)
    if (!std::isfinite(curve[j])) return 0;
  for (int j = 0; j < m; ++j) out.Add(TPoint3D(X(curve.data(), j), Y(curve.data(), j), Z(curve.data(), j)));
  return r;
}

// ---- helpers ---------------------------------------------------------------------------

void CurveBounds(int n, const float* points, TPoint3D& max, TPoint3D& min) {
  max = TPoint3D(-1e10f, -1e10f, -1e10f);
  min = TPoint3D(1e10f, 1e10f, 1e10f);
  for (int i = 0; i < n; ++i) {
    max.x = std::max(max.x, X(points, i));
    max.y = std::max(max.y, Y(points, i));
    max.z = std::max(max.z, Z(points, i));
    min.x = std::min(min.x, X(points, i));
    min.y = std::min(min.y, Y(points, i));
    min.z = std::min(min.z, Z(points, i));
  }
}

int SolveGaussJordan(int r, int c, float* a) {
  auto at = [a, c](int i, int j) -> float& { return a[static_cast<size_t>(i) * c + j]; };
  for (int i = 0; i < r; ++i) {
    const float p = at(i, i);
    if (!(std::fabs(p) >= PivotEpsilon)) return 0;
    for (int j = 0; j < c; ++j) at(i, j) /= p;
    for (int k = i + 1; k < r; ++k) {
      const float f = at(k, i);
      if (std::fabs(f) < PivotEpsilon) continue;
      for (int j = 0; j < c; ++j) at(k, j) -= f * at(i, j);
    }
  }
  for (int i = r - 1; i >= 1; --i) {
    for (int k = i - 1; k >= 0; --k) {
      const float f = at(k, i);
      if (std::fabs(f) < PivotEpsilon) continue;
      for (int j = 0; j < c; ++j) at(k, j) -= f * at(i, j);
    }
  }
  return 1;
}

int SolveTridiagonal(int r, std::vector<float>& sub, std::vector<float>& diag,
                     std::vector<float>& sup, std::vector<float>& rhs) {
  // Forward: divide row i by its pivot, take it from row i + 1 (the only
  // later row with an entry in column i). Backward: take row i from row
  // i - 1 (the only earlier row with an entry in column i).
  for (int i = 0; i < r; ++i) {
    const float p = diag[i];
    if (!(std::fabs(p) >= PivotEpsilon)) return 0;
    if (i + 1 < r) sup[i] /= p;
    rhs[i] /= p;
    diag[i] = p / p;
    if (i + 1 < r) {
      const float f = sub[i + 1];
      if (std::fabs(f) >= PivotEpsilon) {
        diag[i + 1] -= f * sup[i];
        rhs[i + 1] -= f * rhs[i];
        sub[i + 1] -= f * diag[i];
      }
    }
  }
  for (int i = r - 1; i >= 1; --i) {
    const float f = sup[i - 1];
    if (std::fabs(f) < PivotEpsilon) continue;
    rhs[i - 1] -= f * rhs[i];
    sup[i - 1] -= f * diag[i];
  }
  return 1;
}

int LagrangeAt(float x, int n, const float* in, float& y) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    double prod = 1;
    for (int k = 0; k < n; ++k) {
      if (k == i) continue;
      const float d = X(in, i) - X(in, k);
      if (std::fabs(d) < SpacingEpsilon) return 0;
      prod *= (static_cast<double>(x) - X(in, k)) / d;
    }
    sum += Y(in, i) * prod;
  }
  y = static_cast<float>(sum);
  return 1;
}

int CubicSplineRow(int i, int n, const float* in, TCubicRow& row) {
  const float h0 = X(in, i) - X(in, i - 1);
  const float h1 = X(in, i + 1) - X(in, i);
  if (std::fabs(h0) < SpacingEpsilon || std::fabs(h1) < SpacingEpsilon) return 0;
  row.Rhs = 6.0f * (Y(in, i + 1) - Y(in, i)) / h1 + 6.0f * (Y(in, i - 1) - Y(in, i)) / h0;
  row.Left = i == 1 ? 0.0f : h0;
  row.Diagonal = 2.0f * (X(in, i + 1) - X(in, i - 1));
  row.Right = i == n - 2 ? 0.0f : h1;
  return 1;
}

bool CubicSecondDerivatives(int n, const float* in, std::vector<float>& m) {
  if (n < 3) return false;
  const int r = n - 2;
  std::vector<float> sub(r, 0.0f), diag(r, 0.0f), sup(r, 0.0f), rhs(r, 0.0f);
  for (int i = 1; i <= r; ++i) {
    TCubicRow row;
    if (!CubicSplineRow(i, n, in, row)) return false;
    sub[i - 1] = row.Left;
    diag[i - 1] = row.Diagonal;
    sup[i - 1] = row.Right;
    rhs[i - 1] = row.Rhs;
  }
  if (!SolveTridiagonal(r, sub, diag, sup, rhs)) return false;
  m = std::move(rhs);
  return true;
}

int CubicAt(float x, int n, const float* in, const std::vector<float>& inner, float& y) {
  if (n < 3 || static_cast<int>(inner.size()) < n - 2) return 0;
  int i = -1;
  for (int j = 0; j <= n - 2; ++j) {
    if (x - X(in, j) > -0.00001f && x - X(in, j + 1) < 0.00001f) {
      i = j;
      break;
    }
  }
  if (i < 0) return 0;
  // M_0 .. M_(n-1) of the interval's two ends.
  auto second = [&](int j) -> double {
    if (j == 0) return 0.5 * inner[0];
    if (j == n - 1) return -0.5 * inner[n - 3];
    return inner[j - 1];
  };
  const float h = X(in, i + 1) - X(in, i);
  if (std::fabs(h) < SpacingEpsilon) return 0;
  const double a = static_cast<double>(x) - X(in, i);
  const double b = static_cast<double>(X(in, i + 1)) - x;
  const double mi = second(i), mj = second(i + 1);
  const float t1 = static_cast<float>(mj * a * a * a / (6.0 * h));
  const float t2 = static_cast<float>(mi * b * b * b / (6.0 * h));
  const float t3 = static_cast<float>((Y(in, i + 1) / static_cast<double>(h) - mj * h / 6.0) * a);
  const float t4 = static_cast<float>((Y(in, i) / static_cast<double>(h) - mi * h / 6.0) * b);
  y = t1 + t2 + t3 + t4;
  return 1;
}

double TPolyFit::At(double x) const {
  const double t = (x - Centre) / Scale;
  double y = 0;
  for (size_t i = Coeffs.size(); i-- > 0;) y = y * t + Coeffs[i];
  return y;
}

int PolyFit(int n, const float* in, int d, TPolyFit& fit) {
  if (d < 0 || d >= n) return 0;
  // The refusal of the original form: its power sums of x up to 2d had to
  // stay in the float range.
  std::vector<double> raw(2 * static_cast<size_t>(d) + 1, 0.0);
  double lo = X(in, 0), hi = X(in, 0);
  for (int k = 0; k < n; ++k) {
    double p = 1.0;
    for (int q = 0; q <= 2 * d; ++q) {
      raw[q] += p;
      p *= X(in, k);
    }
    lo = std::min(lo, static_cast<double>(X(in, k)));
    hi = std::max(hi, static_cast<double>(X(in, k)));
  }
  for (double s : raw)
    if (!(std::fabs(s) < 3.4028235e38)) return 0;
  // The normal equations in t = (x - centre) / half-span, in double: formed
  // from raw powers of x a metre from the origin they lose every digit of
  // the slope.
  // A polynomial has no more freedom than there are distinct x: above
  // that degree the least-squares solutions are many, and the one of the
  // lowest degree is taken.
  std::vector<float> xs(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) xs[k] = X(in, k);
  std::sort(xs.begin(), xs.end());
  const int distinct = static_cast<int>(std::unique(xs.begin(), xs.end()) - xs.begin());
  d = std::min(d, distinct - 1);
  const int rows = d + 1;
  TPolyFit f;
  f.Centre = 0.5 * (lo + hi);
  f.Scale = hi > lo ? 0.5 * (hi - lo) : 1.0;
  std::vector<double> st(2 * static_cast<size_t>(d) + 1, 0.0), sty(rows, 0.0);
  for (int k = 0; k < n; ++k) {
    const double t = (X(in, k) - f.Centre) / f.Scale, y = Y(in, k);
    double p = 1.0;
    for (int q = 0; q <= 2 * d; ++q) {
      st[q] += p;
      if (q <= d) sty[q] += p * y;
      p *= t;
    }
  }
  std::vector<double> a(static_cast<size_t>(rows) * rows);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < rows; ++j) a[static_cast<size_t>(i) * rows + j] = st[i + j];
  if (!SolveDense(rows, a, sty, f.Coeffs)) return 0;
  fit = std::move(f);
  return 1;
}

float GaussAt(float x, int n, const float* in) {
  const int c = n / 2;
  const double xd = x;
  const double y = std::exp(-0.5 * xd * xd) * Y(in, c) +
                   std::exp(-0.5) * xd * (static_cast<double>(Y(in, c + 1)) - Y(in, c - 1)) +
                   std::exp(-2.0) * 2.0 * xd * (static_cast<double>(Y(in, c + 2)) - Y(in, c - 2));
  return static_cast<float>(y);
}

int BSplineAt(float t, int n, const float* in, int k, float* out) {
  if (k < 2 || k > n) return 0;
  const int last = n - k + 1;  // the parameter's end
  const int whole = static_cast<int>(t);
  if (whole < 0 || whole > last) return 0;
  int s = whole + k - 1;
  if (whole == last) --s;
  // Cox-de Boor, triangular scheme: the k basis functions that do not
  // vanish on the span s. In double, with the point summed in double: the
  // weights of a high order and coordinates a metre from the origin would
  // carry float rounding into every curve point.
  std::vector<double> basis(k), left(k), right(k);
  basis[0] = 1.0;
  for (int j = 1; j < k; ++j) {
    left[j] = static_cast<double>(t) - Knot(s + 1 - j, n, k);
    right[j] = Knot(s + j, n, k) - static_cast<double>(t);
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = basis[r] / (right[r + 1] + left[j - r]);
      basis[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    basis[j] = saved;
  }
  double px = 0, py = 0, pz = 0;
  for (int j = 0; j < k; ++j) {
    const int i = s - k + 1 + j;
    px += basis[j] * X(in, i);
    py += basis[j] * Y(in, i);
    pz += basis[j] * Z(in, i);
  }
  out[0] = static_cast<float>(px);
  out[1] = static_cast<float>(py);
  out[2] = static_cast<float>(pz);
  return 1;
}

void BernsteinAt(float t, int n, const float* in, float* out) {
  if (n < 1) return;
  TBernsteinWeights(n).At(t, in, out);
}

// ---- the six methods -----------------------------------------------------------------

int CurveLagrange(int n, const float* in, int m, float* out) {
  if (m < 3 || n < 1) return 0;
  // The spacing test does not depend on the sample: once for the curve.
  for (int i = 0; i < n; ++i)
    for (int k = i + 1; k < n; ++k)
      if (std::fabs(X(in, i) - X(in, k)) < SpacingEpsilon) return 0;
  // The same polynomial in the first barycentric form, l(x) times the sum
  // of w_i y_i / (x - x_i) with w_i = 1 / prod (x_i - x_k): the weights once
  // per curve, then each sample in linear time. Weights and l(x) are kept
  // as logarithms (the weights scaled by their largest), so that products
  // of many differences never leave the double range on the way; a value
  // beyond it comes out as infinity.
  std::vector<double> logw(n, 0.0), w(n);
  std::vector<int> sign(n, 1);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      if (k == i) continue;
      const double d = static_cast<double>(X(in, i)) - X(in, k);
      logw[i] -= std::log(std::fabs(d));
      if (d < 0) sign[i] = -sign[i];
    }
  const double top = *std::max_element(logw.begin(), logw.end());
  for (int i = 0; i < n; ++i) w[i] = sign[i] * std::exp(logw[i] - top);
  TPoint3D hi, lo;
  CurveBounds(n, in, hi, lo);
  for (int j = 0; j < m; ++j) {
    const float x = SampleAt(lo.x, hi.x, j, m);
    int node = -1;
    double sum = 0, logl = top;
    int lsign = 1;
    for (int i = 0; i < n; ++i) {
      const double d = static_cast<double>(x) - X(in, i);
      if (d == 0) {
        node = i;
        break;
      }
      sum += w[i] * Y(in, i) / d;
      logl += std::log(std::fabs(d));
      if (d < 0) lsign = -lsign;
    }
    float y;
    if (node >= 0)
      y = Y(in, node);
    else if (sum == 0)
      y = 0;
    else
      y = static_cast<float>((sum < 0 ? -lsign : lsign) * std::exp(logl + std::log(std::fabs(sum))));
    Put(out, j, x, y, Z(in, 0));
  }
  return m;
}

int CurveCubic(int n, const float* in, int m, float* out) {
  if (n < 3 || m < 1) return 0;
  std::vector<float> inner;
  if (!CubicSecondDerivatives(n, in, inner)) return 0;
  TPoint3D hi, lo;
  CurveBounds(n, in, hi, lo);
  for (int j = 0; j < m; ++j) {
    const float at = std::min(SampleAt(lo.x, hi.x, j, m), hi.x);
    float y = 0;
    if (!CubicAt(at, n, in, inner, y)) return 0;
    Put(out, j, at, y, Z(in, 0));
  }
  return m;
}

int CurveLeast(int n, const float* in, int m, float* out) {
  const int g = std::min(n - 2, 10);
  if (g < 0 || m <= 1) return 0;
  const int d = static_cast<int>(g * GetSplineSmooth() * 0.01 + 1);
  if (d <= 0) return 0;
  TPoint3D hi, lo;
  CurveBounds(n, in, hi, lo);
  const float sx = (hi.x - lo.x) / static_cast<float>(m - 1);
  const float sy = (hi.y - lo.y) / static_cast<float>(m - 1);
  if (sx < sy) {
    // Spread more in y: fit x as a polynomial of y.
    std::vector<float> swapped(in, in + 3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) std::swap(swapped[3 * i], swapped[3 * i + 1]);
    if (!CurveLeast(n, swapped.data(), m, out)) return 0;
    for (int j = 0; j < m; ++j) std::swap(out[3 * j], out[3 * j + 1]);
    return 1;
  }
  TPolyFit fit;
  if (!PolyFit(n, in, d, fit)) return 0;
  for (int j = 0; j < m; ++j) {
    const float x = SampleAt(lo.x, hi.x, j, m);
    Put(out, j, x, static_cast<float>(fit.At(x)), Z(in, 0));
  }
  return m;
}

int CurveGauss(int n, const float* in, int m, float* out) {
  if (n < 5 || m < 1) return 0;
  TPoint3D hi, lo;
  CurveBounds(n, in, hi, lo);
  for (int j = 0; j < m; ++j) {
    const float x = SampleAt(lo.x, hi.x, j, m);
    Put(out, j, x, GaussAt(x, n, in), Z(in, 0));
  }
  return m;
}

int CurveBSpline(int n, const float* in, int m, float* out) {
  if (n < 2 || m < 1) return 0;
  const int k = static_cast<int>(GetSplineSmooth() * 0.01 * (n - 2) + 2);
  if (k < 2 || k > n) return 0;
  for (int j = 0; j < m; ++j)
    if (!BSplineAt(SampleAt(0, n - k + 1, j, m), n, in, k, out + 3 * j)) return 0;
  return m;
}

int CurveBernstein(int n, const float* in, int m, float* out) {
  if (n < 1 || m < 1) return 0;
  TBernsteinWeights weights(n);
  for (int j = 0; j < m; ++j) weights.At(SampleAt(0, 1, j, m), in, out + 3 * j);
  return m;
}

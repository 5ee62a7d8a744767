#include "core/maths/fits.h"

#include <algorithm>
#include <cmath>


namespace {

struct TBox {
  double xmin = 1e20, ymin = 1e20, zmin = 1e20;
  double xmax = -1e20, ymax = -1e20, zmax = -1e20;
};

TBox BoundingBox(const TPoint3D* p, int n) {
  TBox b;
  for (int i = 0; i < n; ++i) {
    b.xmax = std::max(b.xmax, double(p[i].x));
    b.ymax = std::max(b.ymax, double(p[i].y));
    b.zmax = std::max(b.zmax, double(p[i].z));
    b.xmin = std::min(b.xmin, double(p[i].x));
    b.ymin = std::min(b.ymin, double(p[i].y));
    b.zmin = std::min(b.zmin, double(p[i].z));
  }
  return b;
}

// Sums over the points of the products of their coordinates (u, v, w),
// taken from the box's minimum corner in units of s: what the normal
// equations of the fits are made of. The w sums are kept only WithW, the
// third powers only WithCubes.
struct TPowerSums {
  double Su = 0, Sv = 0, Sw = 0, Suu = 0, Suv = 0, Svv = 0, Suw = 0, Svw = 0, Sww = 0;
  double Suuu = 0, Suuv = 0, Suvv = 0, Svvv = 0;
  double Suuw = 0, Svvw = 0, Swww = 0, Suww = 0, Svww = 0;
};

template <bool WithW, bool WithCubes>
TPowerSums SumPowers(const TPoint3D* p, int n, const TBox& b, double s) {
  TPowerSums m;
  for (int i = 0; i < n; ++i) {
    const double u = (p[i].x - b.xmin) / s, v = (p[i].y - b.ymin) / s;
    m.Suu += u * u;
    m.Suv += u * v;
    m.Su += u;
    m.Svv += v * v;
    m.Sv += v;
    if constexpr (WithCubes) {
      m.Suuu += u * u * u;
      m.Suuv += u * u * v;
      m.Suvv += u * v * v;
      m.Svvv += v * v * v;
    }
    if constexpr (WithW) {
      const double w = (p[i].z - b.zmin) / s;
      m.Sww += w * w;
      m.Suw += u * w;
      m.Svw += v * w;
      m.Sw += w;
      if constexpr (WithCubes) {
        m.Suuw += u * u * w;
        m.Svvw += v * v * w;
        m.Swww += w * w * w;
        m.Suww += u * w * w;
        m.Svww += v * w * w;
      }
    }
  }
  return m;
}

// Solves A x = b (N unknowns) by elimination with partial pivoting, on the
// stack: the fits run per contour in the image loops, where allocating
// matrices and inverting them twice cost more than the sums. A pivot that
// is not above a small fraction of A's largest entry counts as singular:
// an absolute threshold lets equations that are singular but for rounding
// pass, whatever their scale.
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

}  // namespace

int FitCircleLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& r) {
  return FitCircleLeastSquares(points.GetItems(), points.GetCount(), cx, cy, r);
}

int FitCircleLeastSquares(const TPoint3D* p, int n, float& cx, float& cy, float& r) {
  if (n < 3 || !p) return 0;
  const TBox b = BoundingBox(p, n);
  if (std::fabs(b.xmax - b.xmin) < 1e-10 || std::fabs(b.ymax - b.ymin) < 1e-10) return 0;
  const double s = std::max(b.xmax - b.xmin, b.ymax - b.ymin);

  const TPowerSums m = SumPowers<false, true>(p, n, b, s);
  double A[3][3] = {{m.Suu, m.Suv, m.Su}, {m.Suv, m.Svv, m.Sv}, {m.Su, m.Sv, double(n)}};
  double B[3] = {-(m.Suuu + m.Suvv), -(m.Suuv + m.Svvv), -(m.Suu + m.Svv)};
  double X[3];
  if (!SolveNormalEquations(A, B, X)) return 0;
  const double D = X[0], E = X[1], F = X[2];
  const double rr = D * D * 0.25 + E * E * 0.25 - F;
  if (!(rr >= 0)) return 0;
  cx = float(b.xmin - D * 0.5 * s);
  cy = float(b.ymin - E * 0.5 * s);
  r = float(std::sqrt(rr) * s);
  return 1;
}

int FitSphereLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& cz,
                          float& r) {
  return FitSphereLeastSquares(points.GetItems(), points.GetCount(), cx, cy, cz, r);
}

int FitSphereLeastSquares(const TPoint3D* p, int n, float& cx, float& cy, float& cz, float& r) {
  if (n < 3 || !p) return 0;
  const TBox b = BoundingBox(p, n);
  if (std::fabs(b.xmax - b.xmin) < 1e-10 || std::fabs(b.ymax - b.ymin) < 1e-10 ||
      std::fabs(b.zmax - b.zmin) < 1e-10)
    return 0;
  const double s = std::max(std::max(b.xmax - b.xmin, b.ymax - b.ymin), b.zmax - b.zmin);

  const TPowerSums m = SumPowers<true, true>(p, n, b, s);
  double A[4][4] = {{m.Suu, m.Suv, m.Suw, m.Su},
                    {m.Suv, m.Svv, m.Svw, m.Sv},
                    {m.Suw, m.Svw, m.Sww, m.Sw},
                    {m.Su, m.Sv, m.Sw, double(n)}};
  double B[4] = {-(m.Suuu + m.Suvv + m.Suww), -(m.Suuv + m.Svvv + m.Svww),
                 -(m.Suuw + m.Svvw + m.Swww), -(m.Suu + m.Svv + m.Sww)};
  double X[4];
  if (!SolveNormalEquations(A, B, X)) return 0;
  const double D = X[0], E = X[1], F = X[2], G = X[3];
  const double rr = D * D * 0.25 + E * E * 0.25 + F * F * 0.25 - G;
  if (!(rr >= 0)) return 0;
  cx = float(b.xmin - D * 0.5 * s);
  cy = float(b.ymin - E * 0.5 * s);
  cz = float(b.zmin - F * 0.5 * s);
  r = float(std::sqrt(rr) * s);
  return 1;
}

// The plane is first fitted as A'u + B'v + C'w = 1 in coordinates shifted to
// the box's minimum corner. That form cannot hold a plane through (or very
// near) that corner, which is where every gently rising plane passes: its
// normal equations turn singular or fit rounding noise, and near the corner
// the fit is biased toward planes far from it. There the plane is fitted by
// orthogonal regression instead (through the centroid, normal along the
// least spread of the points), which holds for any plane that is not a line.
int FitPlaneLeastSquares(const TMapArr<TPoint3D>& points, float& a, float& b, float& c,
                         float& d) {
  return FitPlaneLeastSquares(points.GetItems(), points.GetCount(), a, b, c, d);
}

int FitPlaneLeastSquares(const TPoint3D* p, int n, float& a, float& b, float& c, float& d) {
  if (n < 3 || !p) return 0;
  const TBox bb = BoundingBox(p, n);
  const double dx = bb.xmax - bb.xmin, dy = bb.ymax - bb.ymin, dz = bb.zmax - bb.zmin;
  if (dz < 1e-6) {
    a = 0, b = 0, c = 1, d = float(bb.zmax);
    return 1;
  }
  if (dx < 1e-6) {
    a = 1, b = 0, c = 0, d = float(bb.xmax);
    return 1;
  }
  if (dy < 1e-6) {
    a = 0, b = 1, c = 0, d = float(bb.ymax);
    return 1;
  }
  const double s = std::max(std::max(dx, dy), dz);

  const TPowerSums m = SumPowers<true, false>(p, n, bb, s);
  d = 1;

  // Centroid and spread, from the same sums (normalised coordinates).
  const double mu = m.Su / n, mv = m.Sv / n, mw = m.Sw / n;
  double cov[3][3] = {{m.Suu / n - mu * mu, m.Suv / n - mu * mv, m.Suw / n - mu * mw},
                      {0, m.Svv / n - mv * mv, m.Svw / n - mv * mw},
                      {0, 0, m.Sww / n - mw * mw}};
  cov[1][0] = cov[0][1], cov[2][0] = cov[0][2], cov[2][1] = cov[1][2];
  double vec[3][3];
  SymmetricEigen3(cov, vec);
  double ev[3] = {cov[0][0], cov[1][1], cov[2][2]};
  int order[3] = {0, 1, 2};  // largest spread first
  std::sort(order, order + 3, [&](int i, int j) { return ev[i] > ev[j]; });
  // Points on one line (across it narrower than the axis-extent threshold):
  // no plane is determined.
  if (!(std::sqrt(std::max(ev[order[1]], 0.0)) >= 1e-6)) return 0;

  double A[3][3] = {{m.Suu, m.Suv, m.Suw}, {m.Suv, m.Svv, m.Svw}, {m.Suw, m.Svw, m.Sww}};
  double B[3] = {m.Su, m.Sv, m.Sw};
  double X[3];
  if (SolveNormalEquations(A, B, X)) {
    const double Ap = X[0], Bp = X[1], Cp = X[2];
    const double len = std::sqrt(Ap * Ap + Bp * Bp + Cp * Cp);
    // delta: the plane's distance from the corner; the mean squared residual
    // of the normal equations is (1 - X.m) delta^2, so rms / delta = sqrt(1 - X.m).
    // That residual cannot be negative: a negative one is rounding noise of
    // equations that are singular in all but name, so its size is tested.
    const double delta = 1.0 / len;
    const double relResidual = 1.0 - (Ap * mu + Bp * mv + Cp * mw);
    if (std::isfinite(len) && delta >= 1e-3 && std::fabs(relResidual) <= 0.01) {
      const double F = Ap * bb.xmin + Bp * bb.ymin + Cp * bb.zmin + s;
      if (std::fabs(F) >= 0.00001) {
        a = float(Ap / F), b = float(Bp / F), c = float(Cp / F), d = 1;
      } else {
        a = float(Ap), b = float(Bp), c = float(Cp), d = 0;
      }
      return 1;
    }
  }

  // Orthogonal regression: scatter about the centroid in a pass of its own
  // (exact where the points sit far from the corner), normal = least spread.
  double sc[3][3] = {};
  for (int i = 0; i < n; ++i) {
    const double q[3] = {(p[i].x - bb.xmin) / s - mu, (p[i].y - bb.ymin) / s - mv,
                         (p[i].z - bb.zmin) / s - mw};
    for (int j = 0; j < 3; ++j)
      for (int k = j; k < 3; ++k) sc[j][k] += q[j] * q[k];
  }
  sc[1][0] = sc[0][1], sc[2][0] = sc[0][2], sc[2][1] = sc[1][2];
  SymmetricEigen3(sc, vec);
  int least = 0;
  for (int j = 1; j < 3; ++j)
    if (sc[j][j] < sc[least][least]) least = j;
  double nx = vec[0][least], ny = vec[1][least], nz = vec[2][least];
  const double nlen = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= nlen, ny /= nlen, nz /= nlen;
  // Same sign rule for every fit: the largest component positive.
  const double big = std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz) ? nx
                     : std::fabs(ny) >= std::fabs(nz)                               ? ny
                                                                                    : nz;
  if (big < 0) nx = -nx, ny = -ny, nz = -nz;
  // Distance of the origin from the plane through the centroid.
  const double e = nx * (bb.xmin + mu * s) + ny * (bb.ymin + mv * s) + nz * (bb.zmin + mw * s);
  if (std::fabs(e) >= 0.00001) {
    a = float(nx / e), b = float(ny / e), c = float(nz / e), d = 1;
  } else {
    a = float(nx), b = float(ny), c = float(nz), d = 0;
  }
  return 1;
}

// Least-squares fits of circles, spheres and planes: the time per call must
// grow linearly with the number of points. Each fit is timed three ways: the
// whole fit (closed formula and orthogonal refinement), the closed formula
// alone, and a plain double fit (the same normal equations summed from raw
// coordinates, one pass, no centring: fast but unsafe far from the origin),
// the yardstick of the closed formula's speed. The contour case (a circle
// fit per contour of about 200 points, as the image tools run it on every
// frame) also counts the heap allocations of a fit, which should be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "core/maths/fits.h"

namespace {
std::atomic<long long> Allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TMapArr<TPoint3D> CirclePoints(int n) {
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0.0, 0.001);
  TMapArr<TPoint3D> a(n, 0, n, false);
  for (int i = 0; i < n; ++i) {
    double t = 6.283185307179586 * i / n, r = 12.5 + noise(rng);
    a.Add(TPoint3D(float(30 + r * std::cos(t)), float(-8 + r * std::sin(t)), 0.f));
  }
  return a;
}

TMapArr<TPoint3D> SpherePoints(int n) {
  std::mt19937 rng(2);
  std::normal_distribution<double> noise(0.0, 0.001);
  TMapArr<TPoint3D> a(n, 0, n, false);
  for (int i = 0; i < n; ++i) {
    double z = 1 - (i + 0.5) / n, rr = std::sqrt(1 - z * z), t = i * 2.399963229728653;
    double r = 8 + noise(rng);
    a.Add(TPoint3D(float(r * rr * std::cos(t)), float(r * rr * std::sin(t)), float(5 + r * z)));
  }
  return a;
}

// A gently tilted face: its box corner lies on the plane.
TMapArr<TPoint3D> PlanePoints(int n) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(0.0, 50.0);
  std::normal_distribution<double> noise(0.0, 0.0005);
  TMapArr<TPoint3D> a(n, 0, n, false);
  for (int i = 0; i < n; ++i) {
    double x = pos(rng), y = pos(rng);
    a.Add(TPoint3D(float(x), float(y), float(2 + 0.001 * x + 0.0015 * y + noise(rng))));
  }
  return a;
}

// Times one fit over the points made for the benchmark's size.
template <class Fit>
void TimeFit(benchmark::State& state, TMapArr<TPoint3D> (*make)(int), Fit fit) {
  TMapArr<TPoint3D> pts = make(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(fit(pts));
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FitCircle(benchmark::State& state) {
  float cx, cy, r;
  TimeFit(state, CirclePoints,
          [&](const TMapArr<TPoint3D>& p) { return FitCircleLeastSquares(p, cx, cy, r); });
}

void BM_FitSphere(benchmark::State& state) {
  float cx, cy, cz, r;
  TimeFit(state, SpherePoints,
          [&](const TMapArr<TPoint3D>& p) { return FitSphereLeastSquares(p, cx, cy, cz, r); });
}

void BM_FitPlane(benchmark::State& state) {
  float a, b, c, d;
  TimeFit(state, PlanePoints,
          [&](const TMapArr<TPoint3D>& p) { return FitPlaneLeastSquares(p, a, b, c, d); });
}

// The edge points of a round hole of radius 32 px in a 640x480 frame, as
// contour sampling gives them: 200 points on pixel centres.
TMapArr<TPoint3D> ContourPoints() {
  TMapArr<TPoint3D> a(200, 0, 200, false);
  for (int i = 0; i < 200; ++i) {
    const double t = 6.283185307179586 * i / 200;
    a.Add(TPoint3D(float(std::floor(321.3 + 32 * std::cos(t)) + 0.5),
                   float(std::floor(240.7 + 32 * std::sin(t)) + 0.5), 0.f));
  }
  return a;
}

void BM_FitContourCircle(benchmark::State& state) {
  const TMapArr<TPoint3D> pts = ContourPoints();
  float cx, cy, r;
  const long long before = Allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FitCircleLeastSquares(pts, cx, cy, r));
    benchmark::ClobberMemory();
  }
  state.counters["allocs/fit"] =
      double(Allocations.load() - before) / double(std::max<int64_t>(state.iterations(), 1));
  state.SetItemsProcessed(state.iterations());
}

// The plain double fits: one pass of raw power sums, then the normal
// equations by Cramer's rule (circle) or elimination.
template <int N>
bool PlainSolve(double (&A)[N][N], double (&b)[N], double (&x)[N]) {
  for (int c = 0; c < N; ++c) {
    int piv = c;
    for (int r = c + 1; r < N; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
    if (A[piv][c] == 0) return false;
    for (int j = 0; j < N; ++j) std::swap(A[c][j], A[piv][j]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < N; ++r) {
      const double f = A[r][c] / A[c][c];
      for (int j = c; j < N; ++j) A[r][j] -= f * A[c][j];
      b[r] -= f * b[c];
    }
  }
  for (int i = N - 1; i >= 0; --i) {
    double t = b[i];
    for (int j = i + 1; j < N; ++j) t -= A[i][j] * x[j];
    x[i] = t / A[i][i];
  }
  return true;
}

int PlainCircle(const TMapArr<TPoint3D>& pts, float& cx, float& cy, float& r) {
  const TPoint3D* p = pts.GetItems();
  const int n = pts.GetCount();
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0;
  for (int i = 0; i < n; ++i) {
    const double x = p[i].x, y = p[i].y, z = x * x + y * y;
    sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y, sxz += x * z, syz += y * z;
  }
  double A[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, double(n)}};
  double B[3] = {-sxz, -syz, -(sxx + syy)}, X[3];
  if (!PlainSolve(A, B, X)) return 0;
  cx = float(-X[0] / 2), cy = float(-X[1] / 2);
  r = float(std::sqrt(X[0] * X[0] / 4 + X[1] * X[1] / 4 - X[2]));
  return 1;
}

int PlainSphere(const TMapArr<TPoint3D>& pts, float& cx, float& cy, float& cz, float& r) {
  const TPoint3D* p = pts.GetItems();
  const int n = pts.GetCount();
  double sx = 0, sy = 0, sz = 0, sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0, szz = 0;
  double sxq = 0, syq = 0, szq = 0;
  for (int i = 0; i < n; ++i) {
    const double x = p[i].x, y = p[i].y, z = p[i].z, q = x * x + y * y + z * z;
    sx += x, sy += y, sz += z, sxx += x * x, sxy += x * y, syy += y * y;
    sxz += x * z, syz += y * z, szz += z * z, sxq += x * q, syq += y * q, szq += z * q;
  }
  double A[4][4] = {{sxx, sxy, sxz, sx}, {sxy, syy, syz, sy}, {sxz, syz, szz, sz},
                    {sx, sy, sz, double(n)}};
  double B[4] = {-sxq, -syq, -szq, -(sxx + syy + szz)}, X[4];
  if (!PlainSolve(A, B, X)) return 0;
  cx = float(-X[0] / 2), cy = float(-X[1] / 2), cz = float(-X[2] / 2);
  r = float(std::sqrt((X[0] * X[0] + X[1] * X[1] + X[2] * X[2]) / 4 - X[3]));
  return 1;
}

// a x + b y + c z = 1 from the raw sums.
int PlainPlane(const TMapArr<TPoint3D>& pts, float& a, float& b, float& c, float& d) {
  const TPoint3D* p = pts.GetItems();
  const int n = pts.GetCount();
  double sx = 0, sy = 0, sz = 0, sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0, szz = 0;
  for (int i = 0; i < n; ++i) {
    const double x = p[i].x, y = p[i].y, z = p[i].z;
    sx += x, sy += y, sz += z, sxx += x * x, sxy += x * y, syy += y * y;
    sxz += x * z, syz += y * z, szz += z * z;
  }
  double A[3][3] = {{sxx, sxy, sxz}, {sxy, syy, syz}, {sxz, syz, szz}};
  double B[3] = {sx, sy, sz}, X[3];
  if (!PlainSolve(A, B, X)) return 0;
  a = float(X[0]), b = float(X[1]), c = float(X[2]), d = 1;
  return 1;
}

void BM_FitCircleClosed(benchmark::State& state) {
  float cx, cy, r;
  TimeFit(state, CirclePoints, [&](const TMapArr<TPoint3D>& p) {
    return FitCircleClosedForm(p.GetItems(), p.GetCount(), cx, cy, r);
  });
}

void BM_FitSphereClosed(benchmark::State& state) {
  float cx, cy, cz, r;
  TimeFit(state, SpherePoints, [&](const TMapArr<TPoint3D>& p) {
    return FitSphereClosedForm(p.GetItems(), p.GetCount(), cx, cy, cz, r);
  });
}

void BM_FitCirclePlain(benchmark::State& state) {
  float cx, cy, r;
  TimeFit(state, CirclePoints, [&](const TMapArr<TPoint3D>& p) { return PlainCircle(p, cx, cy, r); });
}

void BM_FitSpherePlain(benchmark::State& state) {
  float cx, cy, cz, r;
  TimeFit(state, SpherePoints,
          [&](const TMapArr<TPoint3D>& p) { return PlainSphere(p, cx, cy, cz, r); });
}

void BM_FitPlanePlain(benchmark::State& state) {
  float a, b, c, d;
  TimeFit(state, PlanePoints, [&](const TMapArr<TPoint3D>& p) { return PlainPlane(p, a, b, c, d); });
}

// 1,000 and 100,000 points, with sizes between to show the growth.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 3000, 10000, 30000, 100000}) b->Arg(n);
  b->Complexity(benchmark::oN);
}

// The small contours of an image (20 to 50 points, as contour sampling
// gives them): here a fit's fixed cost counts, beside the plain fit of the
// same points.
void SmallSizes(benchmark::internal::Benchmark* b) {
  for (int n : {24, 48}) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_FitContourCircle);
BENCHMARK(BM_FitCircle)->Apply(SmallSizes);
BENCHMARK(BM_FitCircleClosed)->Apply(SmallSizes);
BENCHMARK(BM_FitCirclePlain)->Apply(SmallSizes);
BENCHMARK(BM_FitCircle)->Apply(Sizes);
BENCHMARK(BM_FitSphere)->Apply(Sizes);
BENCHMARK(BM_FitPlane)->Apply(Sizes);
BENCHMARK(BM_FitCircleClosed)->Apply(Sizes);
BENCHMARK(BM_FitSphereClosed)->Apply(Sizes);
BENCHMARK(BM_FitCirclePlain)->Apply(Sizes);
BENCHMARK(BM_FitSpherePlain)->Apply(Sizes);
BENCHMARK(BM_FitPlanePlain)->Apply(Sizes);

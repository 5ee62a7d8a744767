// The six curve methods on 50, 500 and 5,000 measured points, each giving
// the 201 curve points of a curve feature; and the whole fit of a curve
// feature by the "Cubic" method (one solve per curve).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/features/curvenum.h"
#include "geometry/features/scurve.h"

namespace {

constexpr int CurvePointCount = 201;

// A profile along x, as the image tools measure one: ascending x, a gentle
// wave with a little noise.
std::vector<float> Profile(int n) {
  std::vector<float> p;
  p.reserve(3 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double x = 40.0 * i / (n - 1);
    p.push_back(static_cast<float>(x));
    p.push_back(static_cast<float>(3 * std::sin(x / 6) + 0.01 * std::sin(37.0 * i)));
    p.push_back(0.5f);
  }
  return p;
}

void Method(benchmark::State& state, int kind) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> in = Profile(n);
  std::vector<float> out(3 * (CurvePointCount + 1));
  ResetSplineSettings();
  for (auto _ : state) {
    const int r = SplineKindRoutines[kind](n, in.data(), CurvePointCount, out.data());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(SplineKindNames[kind]);
}

void BM_Lagrange(benchmark::State& s) { Method(s, skLagrange); }
void BM_Cubic(benchmark::State& s) { Method(s, skCubic); }
void BM_Least(benchmark::State& s) { Method(s, skLeast); }
void BM_Gauss(benchmark::State& s) { Method(s, skGauss); }
void BM_BSpline(benchmark::State& s) { Method(s, skBSpline); }
void BM_Bernstein(benchmark::State& s) { Method(s, skBernstein); }

#define CURVE_SIZES ->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Lagrange) CURVE_SIZES;
BENCHMARK(BM_Cubic) CURVE_SIZES;
BENCHMARK(BM_Least) CURVE_SIZES;
BENCHMARK(BM_Gauss) CURVE_SIZES;
BENCHMARK(BM_BSpline) CURVE_SIZES;
BENCHMARK(BM_Bernstein) CURVE_SIZES;

// A curve feature of 500 measured points fitted by "Cubic": interpolation,
// length, area and centroid.
void BM_CubicCurveFeature(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> in = Profile(n);
  TSBSpline curve(n, 1, skCubic, 10, CurvePointCount - 1);
  for (int i = 0; i < n; ++i) curve.Points.Add(TSPoint(in[3 * i], in[3 * i + 1], in[3 * i + 2]));
  for (auto _ : state) benchmark::DoNotOptimize(curve.Fit());
}
BENCHMARK(BM_CubicCurveFeature)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

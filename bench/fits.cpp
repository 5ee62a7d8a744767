// Least-squares fits of circles, spheres and planes: the time per call must
// grow linearly with the number of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/fits.h"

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

// 1,000 and 100,000 points, with sizes between to show the growth.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 3000, 10000, 30000, 100000}) b->Arg(n);
  b->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK(BM_FitCircle)->Apply(Sizes);
BENCHMARK(BM_FitSphere)->Apply(Sizes);
BENCHMARK(BM_FitPlane)->Apply(Sizes);

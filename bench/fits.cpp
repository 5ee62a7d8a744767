// Least-squares fits of circles, spheres and planes: the time per call must
// grow linearly with the number of points. The contour case (a circle fit
// per contour of about 200 points, as the image tools run it on every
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

// 1,000 and 100,000 points, with sizes between to show the growth.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 3000, 10000, 30000, 100000}) b->Arg(n);
  b->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK(BM_FitContourCircle);
BENCHMARK(BM_FitCircle)->Apply(Sizes);
BENCHMARK(BM_FitSphere)->Apply(Sizes);
BENCHMARK(BM_FitPlane)->Apply(Sizes);

// Measuring a fitted circle from the queue: the whole road of one feature
// (factory, taking the points, plane and circle fits, radius range) must
// stay linear in the number of points. A tilted circle takes the turning
// path as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/input/pointqueue.h"
#include "geometry/document/solidobj.h"

namespace {

std::vector<TPoint3D> CirclePoints(int n, bool tilted) {
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 0.001);
  std::vector<TPoint3D> out;
  out.reserve(static_cast<size_t>(n));
  const double tilt = tilted ? 0.3 : 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * i / n, r = 12.5 + noise(rng);
    const double x = r * std::cos(t), y = r * std::sin(t);
    out.emplace_back(static_cast<float>(40 + x * std::cos(tilt)), static_cast<float>(-8 + y),
                     static_cast<float>(3 + x * std::sin(tilt)));
  }
  return out;
}

void BM_MeasureCircle(benchmark::State& state) {
  const auto pts = CirclePoints(static_cast<int>(state.range(0)), state.range(1) != 0);
  TSolidObj doc;
  for (auto _ : state) {
    for (const auto& p : pts) PushInputPoint(p.x, p.y, p.z);
    TSolid* f = doc.MeasureSolid(siLEASTCIRCLE, false);
    if (!f) {
      state.SkipWithError("the circle was not built");
      break;
    }
    state.PauseTiming();
    doc.DeleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MeasureCircle)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Image objects of a thresholded camera picture: runs, connected objects
// and contours, at the sizes of live video, and the worst case for the
// labelling (a one-pixel checkerboard, every pixel a run of one object).
#include <benchmark/benchmark.h>

#include <climits>
#include <random>

#include "core/image/chaincode.h"
#include "core/image/img.h"
#include "core/image/runlength.h"

namespace {

// Discs and ragged blobs, about one per 1000 pixels: a 640 x 480 picture
// holds some three hundred objects.
TImg Parts(int w, int h) {
  TImg img(w, h, 0);
  std::mt19937 rng(42);
  const long long count = static_cast<long long>(w) * h / 1000;
  for (long long k = 0; k < count; ++k) {
    const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
    const int r = 2 + static_cast<int>(rng() % 7);
    const bool ragged = k % 3 == 0;
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
        if (ragged && rng() % 5 == 0) continue;
        img.Rows()[y][x] = 255;
      }
  }
  return img;
}

TImg Checkerboard(int w, int h) {
  TImg img(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = y % 2; x < w; x += 2) img.Rows()[y][x] = 255;
  return img;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 240});
  b->Args({640, 480});
  b->Args({1280, 960});
  b->Args({2592, 1944});
}

void BM_Runs(benchmark::State& state) {
  TImg img = Parts(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  runlength_detail::TFlatRuns runs;
  for (auto _ : state) {
    runlength_detail::ScanRuns(img, runs);
    benchmark::DoNotOptimize(runs.Runs.data());
  }
  state.counters["runs"] = static_cast<double>(runs.Runs.size());
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_Runs)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_Objects(benchmark::State& state) {
  TImg img = Parts(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int n = 0;
  for (auto _ : state) {
    PTImgObjects objects(&img, 4, INT_MAX);
    n = objects.GetCount();
    benchmark::DoNotOptimize(n);
  }
  state.counters["objects"] = n;
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_Objects)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// What an image tool runs per frame: runs, objects of area 4 and more, and
// the contours of every one of them.
void BM_ObjectContours(benchmark::State& state) {
  TImg img = Parts(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TChainCodeObjects contours;
  int n = 0;
  for (auto _ : state) {
    n = TraceImageContours(&img, contours);
    benchmark::DoNotOptimize(n);
  }
  state.counters["contours"] = n;
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_ObjectContours)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// The same into a new list every time: the list grows from its first few
// slots to hold every contour of the picture.
void BM_ObjectContoursNewList(benchmark::State& state) {
  TImg img = Parts(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int n = 0;
  for (auto _ : state) {
    TChainCodeObjects contours;
    n = TraceImageContours(&img, contours);
    benchmark::DoNotOptimize(n);
  }
  state.counters["contours"] = n;
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_ObjectContoursNewList)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_CheckerboardObjects(benchmark::State& state) {
  TImg img = Checkerboard(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    PTImgObjects objects(&img, 1, INT_MAX);
    benchmark::DoNotOptimize(objects.GetCount());
  }
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_CheckerboardObjects)->Apply(Sizes)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

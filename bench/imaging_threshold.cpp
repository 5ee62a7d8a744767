// Grey histogram and automatic threshold on camera-sized pictures, and the
// edge search along sampled lines: per-frame work of the measuring tools.
#include <benchmark/benchmark.h>

#include <random>

#include "core/image/img.h"
#include "imaging/threshold.h"

namespace {

// A backlit part: dark blobs on a bright ground with sensor noise.
TImg Scene(int w, int h) {
  TImg img(w, h, 0);
  std::mt19937 rng(3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool part = ((x / 64) + (y / 48)) % 3 == 0;
      const int v = (part ? 40 : 190) + static_cast<int>(rng() % 40);
      img.Rows()[y][x] = static_cast<unsigned char>(v);
    }
  return img;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480});
  b->Args({2592, 1944});
}

void SizesAndKinds(benchmark::internal::Benchmark* b) {
  for (int kind = atIterative; kind <= atRootHistogram; ++kind) {
    b->Args({640, 480, kind});
    b->Args({2592, 1944, kind});
  }
}

void BM_GrayHistogram(benchmark::State& state) {
  const TImg img = Scene(int(state.range(0)), int(state.range(1)));
  int counts[GrayLevels];
  for (auto _ : state) {
    GrayHistogram(img, counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_GrayHistogram)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// Histogram and method together, as the measuring tools call it per frame.
void BM_ComputeAutoThreshold(benchmark::State& state) {
  const TImg img = Scene(int(state.range(0)), int(state.range(1)));
  const auto kind = tagAutoThreshold(state.range(2));
  for (auto _ : state) benchmark::DoNotOptimize(ComputeAutoThreshold(kind, img));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_ComputeAutoThreshold)->Apply(SizesAndKinds)->Unit(benchmark::kMicrosecond);

// 360 radial lines across the picture, each searched for its first edge.
void BM_CollectLineEdges(benchmark::State& state) {
  TImg img = Scene(int(state.range(0)), int(state.range(1)));
  TRGBMesh lines;
  img.SampleRadialLines(img.GetWidth() / 2, img.GetHeight() / 2, 360, lines);
  TRGBObject edges;
  for (auto _ : state) benchmark::DoNotOptimize(CollectLineEdges(lines, edges, 30, 0));
  state.SetItemsProcessed(state.iterations() * CountObjectPoints(lines));
}
BENCHMARK(BM_CollectLineEdges)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

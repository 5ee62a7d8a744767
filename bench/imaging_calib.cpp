// Pixel calibration: fitting a table, finding a circle grid in a camera
// picture, finding (and refining) a line grid, and rendering a world view through a table, the last beside a
// plain lookup through a precomputed map of the same size (the least any
// renderer must do per pixel).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/image/bmp24.h"
#include "imaging/gridcrossing.h"
#include "imaging/gridpattern.h"
#include "imaging/imgtabs.h"
#include "imaging/tests/synthetic_grids.h"

namespace {

// Grid points of a camera with a little radial distortion: n x n points,
// 'step' pixels apart, world cell 1.
void DistortedGrid(int n, double step, TMatrix& pixel, TMatrix& world) {
  pixel = TMatrix(n * n, 2);
  world = GridPointsMatrix(n, n, 0, 0, 1);
  const double c = (n - 1) / 2.0;
  for (int k = 0; k < n * n; ++k) {
    const double u = world[k][0] - c, v = world[k][1] - c, r2 = (u * u + v * v) / (c * c);
    pixel[k][0] = 640 + step * u * (1 + 0.02 * r2);
    pixel[k][1] = 480 - step * v * (1 + 0.02 * r2);
  }
}

void BM_FitTable400Points(benchmark::State& state) {
  TMatrix pixel, world;
  DistortedGrid(20, 60, pixel, world);
  for (auto _ : state) {
    TImgTab t;
    t.ChooseMapOrder(pixel.GetRows());
    benchmark::DoNotOptimize(t.SetTables(pixel, world));
  }
}
BENCHMARK(BM_FitTable400Points)->Unit(benchmark::kMicrosecond);

void BM_CircleGrid2592x1944(benchmark::State& state) {
  TGridSpec g;
  g.width = 2592;
  g.height = 1944;
  g.spacing = 80;
  g.radius = 20;
  g.angleDeg = 1.5;
  g.noise = 8;
  g.cx = 76.3;
  g.cy = 62.7;
  g.columns = 31;
  g.rows = 23;
  const TImg picture = CircleGridPicture(g);
  int found = 0;
  for (auto _ : state) {
    TMatrix pts;
    int columns = 0, rows = 0;
    LocateCircleGridPoints(pts, picture, 125, &columns, &rows, nullptr, 64, 1 << 30);
    found = pts.GetRows();
    benchmark::DoNotOptimize(found);
  }
  state.counters["points"] = found;
  state.SetItemsProcessed(state.iterations() * 2592LL * 1944);
}
BENCHMARK(BM_CircleGrid2592x1944)->Unit(benchmark::kMillisecond);

// A blurred, noisy line grid of 15 x 11 crossings found in a 640 x 480 cut,
// with and without the crossings refined from the lines' grey profiles
// (what the still pattern tools do): the refinement's share of the tool.
void LineGrid640x480(benchmark::State& state, bool refine) {
  TGridSpec g;
  g.width = 640;
  g.height = 480;
  g.spacing = 40;
  g.halfWidth = 1.6;
  g.angleDeg = 2;
  g.blur = 1.2;
  g.noise = 6;
  g.cx = 318.4;
  g.cy = 241.7;
  const TImg picture = LineGridPicture(g);
  int moved = 0;
  for (auto _ : state) {
    TMatrix pts;
    int columns = 0, rows = 0;
    LocateGridPoints(pts, picture, 125, &columns, &rows, true, nullptr, false);
    if (refine) moved = RefineGridCrossings(picture, pts, rows);
    benchmark::DoNotOptimize(pts);
  }
  state.counters["moved"] = moved;
}
void BM_LineGridFound640x480(benchmark::State& state) { LineGrid640x480(state, false); }
void BM_LineGridFoundAndRefined640x480(benchmark::State& state) { LineGrid640x480(state, true); }
BENCHMARK(BM_LineGridFound640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineGridFoundAndRefined640x480)->Unit(benchmark::kMillisecond);

// One 1280 x 960 picture calibrated by an order-4 table, rendered at its
// own resolution over its whole world range.
struct TRenderSetup {
  TImgTabs tabs;
  mTRect range;
  float res = 0;
  TRenderSetup() {
    TImgTab* t = tabs.AddTable();
    t->Picture = TBmp24(1280, 960, 0);
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 1280; ++x) t->Picture.Rows()[y][x] = TRGBPixel(x & 255, y & 255, 128);
    TMatrix pixel, world;
    DistortedGrid(20, 60, pixel, world);
    t->SetOrder(4);
    t->SetTables(pixel, world);
    range = tabs.WorldRange();
    res = (range.right - range.left) / 1280;
  }
};

void BM_RenderWorld1280x960Order4(benchmark::State& state) {
  TRenderSetup s;
  for (auto _ : state) {
    std::unique_ptr<TBmp24> pic(s.tabs.RenderWorld(s.range.left, s.range.top, s.res, 1280, 960, true));
    benchmark::DoNotOptimize(pic->Rows()[480][640]);
  }
  state.SetItemsProcessed(state.iterations() * 1280LL * 960);
}
BENCHMARK(BM_RenderWorld1280x960Order4)->Unit(benchmark::kMillisecond);

// The same picture through a map of source offsets computed beforehand.
void BM_PrecomputedMapLookup1280x960(benchmark::State& state) {
  TRenderSetup s;
  TImgTab* t = s.tabs.Table(0);
  std::vector<int> map(1280 * 960, -1);
  for (int i = 0; i < 960; ++i)
    for (int j = 0; j < 1280; ++j) {
      int px = 0, py = 0;
      if (t->T2DToScr(s.range.left + s.res * j, s.range.top + s.res * i, px, py) &&
          t->Picture.IsInside(px, py))
        map[(959 - i) * 1280 + j] = py * 1280 + px;
    }
  TRGBPixel* const* rows = t->Picture.Rows();
  for (auto _ : state) {
    std::unique_ptr<TBmp24> pic(new TBmp24(1280, 960, 255));
    TRGBPixel* const* out = pic->Rows();
    for (int y = 0; y < 960; ++y) {
      TRGBPixel* o = out[y];
      const int* m = &map[y * 1280];
      for (int x = 0; x < 1280; ++x)
        o[x] = m[x] >= 0 ? rows[m[x] / 1280][m[x] % 1280] : TRGBPixel(0, 0, 0);
    }
    benchmark::DoNotOptimize(out[480][640]);
  }
  state.SetItemsProcessed(state.iterations() * 1280LL * 960);
}
BENCHMARK(BM_PrecomputedMapLookup1280x960)->Unit(benchmark::kMillisecond);

// The evaluation of one point, for scale.
void BM_EvaluateOrder4(benchmark::State& state) {
  TRenderSetup s;
  TImgTab* t = s.tabs.Table(0);
  float x = 3.1f, px = 0, py = 0;
  for (auto _ : state) {
    t->T2DToScr(x, 4.2f, px, py);
    benchmark::DoNotOptimize(px);
    x += 1e-3f;
  }
}
BENCHMARK(BM_EvaluateOrder4);

}  // namespace

// Rendering a calibrated picture in world space, beside cv::remap with the
// same source map (nearest neighbour, the map converted to OpenCV's fast
// fixed-point form beforehand): at 640 x 480 and 2592 x 1944, through a
// table of order 5 with lens distortion, rendered at the picture's own
// resolution over its world range. "Steady" renders a live picture under a
// table that stays (the source map is kept); "Rebuilt" works the map out
// every time (a table that moves each frame). The OpenCV part is built
// only where OpenCV is installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/image/bmp24.h"
#include "imaging/imgtabs.h"

#ifdef MESKORA_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// One table of a w x h picture, 11 x 9 grid points with barrel distortion.
struct TSetup {
  TImgTabs tabs;
  mTRect range;
  float res = 0;
  int w, h;
  TSetup(int width, int height) : w(width), h(height) {
    TImgTab* t = tabs.AddTable();
    t->Picture = TBmp24(w, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        t->Picture.Rows()[y][x] = TRGBPixel(x & 255, y & 255, (x ^ y) & 255);
    const int cols = 11, rows = 9;
    TMatrix pixel(cols * rows, 2), world(cols * rows, 2);
    for (int i = 0; i < cols; ++i)
      for (int j = 0; j < rows; ++j) {
        const double u = (i - 5) / 5.0, v = (j - 4) / 4.0, r2 = (u * u + v * v) / 2;
        const int k = i * rows + j;
        pixel[k][0] = w / 2.0 + 0.45 * w * u * (1 - 0.05 * r2);
        pixel[k][1] = h / 2.0 - 0.45 * h * v * (1 - 0.05 * r2);
        world[k][0] = 10 * u;
        world[k][1] = 10 * v * h / w;
      }
    t->SetOrder(5);
    t->SetTables(pixel, world);
    range = tabs.WorldRange();
    res = (range.right - range.left) / w;
  }
  TBmp24* Render() { return tabs.RenderWorld(range.left, range.top, res, w, h, true); }
};

void Steady(benchmark::State& state, int w, int h) {
  TSetup s(w, h);
  delete s.Render();
  for (auto _ : state) {
    std::unique_ptr<TBmp24> pic(s.Render());
    benchmark::DoNotOptimize(pic->Rows()[h / 2][w / 2]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(w) * h);
}

void Rebuilt(benchmark::State& state, int w, int h) {
  TSetup s(w, h);
  float shift = 0;
  for (auto _ : state) {
    shift = shift == 0 ? 1e-3f : 0;  // a table moved: the map is stale
    s.tabs.Table(0)->OffsetX = shift;
    std::unique_ptr<TBmp24> pic(s.Render());
    benchmark::DoNotOptimize(pic->Rows()[h / 2][w / 2]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(w) * h);
}

void BM_RenderSteady640x480(benchmark::State& state) { Steady(state, 640, 480); }
void BM_RenderSteady2592x1944(benchmark::State& state) { Steady(state, 2592, 1944); }
void BM_RenderRebuilt640x480(benchmark::State& state) { Rebuilt(state, 640, 480); }
void BM_RenderRebuilt2592x1944(benchmark::State& state) { Rebuilt(state, 2592, 1944); }
BENCHMARK(BM_RenderSteady640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSteady2592x1944)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRebuilt640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRebuilt2592x1944)->Unit(benchmark::kMillisecond);

#ifdef MESKORA_HAVE_OPENCV
// The same source pixel for every output pixel as the table gives, the
// source picture in a cv::Mat; remap into a new picture each time, as the
// renderer makes a new one.
void OpenCvRemap(benchmark::State& state, int w, int h, int threads) {
  const int held = cv::getNumThreads();
  cv::setNumThreads(threads);
  TSetup s(w, h);
  TImgTab* t = s.tabs.Table(0);
  cv::Mat src(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGBPixel p = t->Picture.Rows()[y][x];
      src.at<cv::Vec3b>(y, x) = cv::Vec3b(p.Blue, p.Green, p.Red);
    }
  cv::Mat mx(h, w, CV_32FC1), my(h, w, CV_32FC1);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      int px = -1, py = -1;
      if (!t->T2DToScr(s.range.left + s.res * j, s.range.top + s.res * i, px, py) ||
          !t->Picture.IsInside(px, py))
        px = py = -1;
      mx.at<float>(h - 1 - i, j) = static_cast<float>(px);
      my.at<float>(h - 1 - i, j) = static_cast<float>(py);
    }
  cv::Mat m1, m2;
  cv::convertMaps(mx, my, m1, m2, CV_16SC2, true);
  for (auto _ : state) {
    cv::Mat dst;
    cv::remap(src, dst, m1, m2, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    benchmark::DoNotOptimize(dst.data[dst.total() / 2]);
  }
  cv::setNumThreads(held);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(w) * h);
}
// On one thread, as the renderer runs, and on OpenCV's own threads.
void BM_OpenCvRemap640x480(benchmark::State& state) { OpenCvRemap(state, 640, 480, 1); }
void BM_OpenCvRemap2592x1944(benchmark::State& state) { OpenCvRemap(state, 2592, 1944, 1); }
void BM_OpenCvRemapThreads640x480(benchmark::State& state) { OpenCvRemap(state, 640, 480, -1); }
void BM_OpenCvRemapThreads2592x1944(benchmark::State& state) { OpenCvRemap(state, 2592, 1944, -1); }
BENCHMARK(BM_OpenCvRemap640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvRemap2592x1944)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvRemapThreads640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvRemapThreads2592x1944)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

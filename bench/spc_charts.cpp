// An average and range chart of 10,000 subgroups of 5: the chart data
// computed from the test's values, and both panels drawn into a picture
// the size of the chart view.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>

#include "spc/chartdata.h"
#include "spc/chartdraw.h"

namespace {

// One synthetic test of 50,000 values feeds three benchmarks: computing the chart data, drawing
// it, and both together. Drawing goes from a TWorldCanvas through a TCanvas into a QImage in
// memory, so no window is needed.
TSpcTest MakeTest(int values) {
  TSpcTest t("D1", TFeature("D1", 10.0f, 10.1f, 9.9f, 1));
  // 37 and 101 share no factor, so any 101 values in a row hit each step from -50 to 50 once. The
  // values stay within 9.95 to 10.05, inside the limits.
  for (int i = 0; i < values; ++i) t.Add(TTest(10.0f + 0.001f * ((i * 37) % 101 - 50)));
  return t;
}

void BM_XRChartData(benchmark::State& state) {
  TSpcTest t = MakeTest(50000);
  TXRChartData d;
  for (auto _ : state) {
    d.SetData(5, &t);
    benchmark::DoNotOptimize(d.GetCpk());
  }
}
BENCHMARK(BM_XRChartData)->Unit(benchmark::kMillisecond);

void BM_XRChartDraw(benchmark::State& state) {
  TSpcTest t = MakeTest(50000);
  TXRChartData d;
  d.SetData(5, &t);
  QImage image(1200, 800, QImage::Format_RGB32);
  TCanvas canvas(&image);
  TG3DMat view;
  TWorldCanvas world(&canvas, &view);
  for (auto _ : state) {
    // Clears the last pass's picture, so every pass draws on the same ground.
    image.fill(Qt::white);
    view.SetScreenRect(65, 20, 1130, 370);
    DrawNumberChart(world, view, d, true);
    // Both panels share one view, so its rectangle must be set before each chart is drawn.
    view.SetScreenRect(65, 430, 1130, 770);
    DrawNumberChart(world, view, d, false);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_XRChartDraw)->Unit(benchmark::kMillisecond);

void BM_XRChartComputeAndDraw(benchmark::State& state) {
  TSpcTest t = MakeTest(50000);
  TXRChartData d;
  QImage image(1200, 800, QImage::Format_RGB32);
  TCanvas canvas(&image);
  TG3DMat view;
  TWorldCanvas world(&canvas, &view);
  for (auto _ : state) {
    d.SetData(5, &t);
    image.fill(Qt::white);
    view.SetScreenRect(65, 20, 1130, 370);
    DrawNumberChart(world, view, d, true);
    view.SetScreenRect(65, 430, 1130, 770);
    DrawNumberChart(world, view, d, false);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_XRChartComputeAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QGuiApplication, which reads it when created. The 0 keeps a value already set by
  // the user.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);  // text drawing needs the fonts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The panel's side of a live frame at camera sizes, on the main thread: a
// picture handed over (ShowPicture) and the panel painted from it, at the
// frame's size and scaled to a smaller panel. With the capture thread's
// work (bench_video_camera) this is the whole live path of one frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <cstdlib>

#include "video/testvideo.h"
#include "video/videovcl.h"

namespace {
void PanelFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const bool scaled = state.range(2) != 0;
  TVideoVCL video;
  video.SwitchDelayMs = 0;
  video.SetCard(ckPICOLO);
  SetVideoDeviceMaker(ckPICOLO, [w, h](TVideoScreen* panel, const std::string&, int) {
    return std::make_unique<TTestVideo>(panel, w, h, 1000000);  // frames only from the loop
  });
  video.SetScaled(scaled);
  video.SetConnected(true);
  video.resize(scaled ? 1024 : w, scaled ? 768 : h);
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(0xFF808080u);
  QImage target(video.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    video.ShowPicture(picture, scaled);
    QCoreApplication::processEvents();  // the queued repaint request
    video.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  video.SetConnected(false);
  SetVideoDeviceMaker(ckPICOLO, nullptr);
}
}  // namespace

BENCHMARK(PanelFrame)->Args({640, 480, 0})->Args({2592, 1944, 0})->Args({2592, 1944, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The camera path per frame: a buffer taken from the (fake) device, converted
// from YUYV (our own loop) or MJPEG (libv4lconvert) to 24-bit BGR, handed
// over as the device's frame, composed with the overlay (cross and focus
// bar) and handed to a screen that holds the latest picture as the panel
// does. Measured as the time between frames with a device that has a frame
// ready at every poll; a 30 fps camera allows 33 ms.
#include <benchmark/benchmark.h>

#include <mutex>
#include <thread>

#include "video/tests/fakev4l2.h"
#include "video/videocap.h"

namespace {
class TNoScreen : public TVideoScreen {
 public:
  void ShowPicture(const QImage& picture, bool) override {
    std::lock_guard l(FLock);
    FLast = picture;
  }
  void ResizeScreen(int, int) override {}
  TSize ScreenSize() const override { return {0, 0}; }

 private:
  std::mutex FLock;
  QImage FLast;
};

void CameraFrame(benchmark::State& state, std::uint32_t format) {
  LiveOverlay().Reset();
  LiveOverlay().SelectOverlayPattern(opCROSS);
  LiveOverlay().SelectFocusKind(fkVariant);
  TFakeV4L2 fake;
  fake.Formats = {format};
  fake.Width = std::uint32_t(state.range(0));
  fake.Height = std::uint32_t(state.range(1));
  fake.IntervalMs = 0;
  TNoScreen screen;
  TVideoCap cap(&screen, "bench", 0, fake);
  if (!cap.Open()) {
    state.SkipWithError("camera did not open");
    return;
  }
  // Warm up: the fake makes each of its ten frames once.
  while (cap.FrameCount() < 12) std::this_thread::yield();
  for (auto _ : state) {
    const std::uint64_t n = cap.FrameCount();
    while (cap.FrameCount() == n) std::this_thread::yield();
  }
  cap.Close();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK_CAPTURE(CameraFrame, YUYV, V4L2_PIX_FMT_YUYV)
    ->Args({640, 480})->Args({2592, 1944})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CameraFrame, MJPEG, V4L2_PIX_FMT_MJPEG)
    ->Args({640, 480})->Args({2592, 1944})->UseRealTime()->Unit(benchmark::kMillisecond);

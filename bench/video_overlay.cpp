// Per-frame overlay work at camera sizes: the focus measures alone, the
// pattern with its focus bar drawn on the frame, and the whole composition
// (frame copy, mask layer, pattern) as a device does it for every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/vcl/graphics.h"
#include "video/overlay.h"

namespace {
// Rows are packed at w * 3 bytes without padding. Both widths used are multiples of 4, so this
// equals the row length of a 24-bit DIB.
std::vector<std::uint8_t> Frame(int w, int h) {
  std::vector<std::uint8_t> f(std::size_t(w) * std::size_t(h) * 3);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = std::uint8_t(i * 2654435761u >> 24);
  return f;
}

// The overlay is shared by the whole process, so Reset comes first; otherwise settings of an
// earlier benchmark would carry over. Anything set before this call is lost.
void Setup(int w, int h, int pattern, int focus) {
  TLiveOverlay& ov = LiveOverlay();
  ov.Reset();
  ov.SetOverlayBytesPerPixel(3);
  ov.SelectOverlayPattern(pattern);
  ov.SelectFocusKind(focus);
  // A quarter of the shorter side: 120 at 640 x 480, 486 at 2592 x 1944.
  ov.SetOverlayCircles(std::min(w, h) / 4, 5);
  ov.SetOverlayPlacement(w / 2, h / 2, w, h);
  ov.SetFocusBarRect(2, h - 30, w - 4, 20);
}

void BM_FocusMeasures(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Setup(w, h, opCIRCLE, fkVariant);
  auto f = Frame(w, h);
  // One snapshot serves all passes, so the cost of taking it is not measured.
  const TOverlaySettings s = LiveOverlay().Snapshot();
  const TOverlayFrame frame{f.data(), w, h, f.size()};
  for (auto _ : state) {
    benchmark::DoNotOptimize(TLiveOverlay::FocusVariance(s, frame));
    benchmark::DoNotOptimize(TLiveOverlay::FocusSobel(s, frame));
    benchmark::DoNotOptimize(LiveOverlay().DetectImageChange(s, frame));
  }
}

void BM_PatternOnFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Setup(w, h, opCIRCLE, fkSobel);
  auto f = Frame(w, h);
  // The canvas draws into this image, which therefore has to outlive it.
  QImage target(w, h, QImage::Format_RGB32);
  target.fill(0);
  TCanvas canvas(&target);
  const TOverlayFrame frame{f.data(), w, h, f.size()};
  for (auto _ : state) {
    LiveOverlay().DrawPattern(canvas.Handle(), frame);
    // Drawing returns no value to hold on to, so this makes the compiler treat the pixels written
    // as used.
    benchmark::ClobberMemory();
  }
}

void BM_ComposeFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Setup(w, h, opCROSS, fkVariant);
  // The cross size has to follow Setup, whose Reset would undo it.
  LiveOverlay().SetOverlayCross(30);
  LiveOverlay().CreateOverlayLayer(w, h);
  LiveOverlay().ClearOverlayLayer();
  {
    // A mask picture with a few drawn features.
    TBitmap mask;
    // The negative height makes the bitmap top-down, matching the frame header below.
    mask.SetHandle(NewDib(w, -h, 24));
    mask.Canvas()->Brush->Color = clWhite;
    mask.Canvas()->FillRect(Rect(0, 0, w, h));
    mask.Canvas()->Pen->Color = clBlue;
    // Set only after the white fill; with a clear brush the ellipses are outlines and do not cover
    // each other.
    mask.Canvas()->Brush->Style = bsClear;
    // Nine concentric circles with radii 20 to 180, which fit inside the smaller height of 480.
    for (int i = 1; i < 10; ++i) mask.Canvas()->Ellipse(w / 2 - 20 * i, h / 2 - 20 * i, w / 2 + 20 * i, h / 2 + 20 * i);
    LiveOverlay().SetVideoMaskBitmap(mask.Handle());
  }
  auto f = Frame(w, h);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  // Negative again: the first row in memory is the top one.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  for (auto _ : state) benchmark::DoNotOptimize(ComposeFrameWithOverlay(&info, f.data()));
  // Releases the layer made above, so it does not stay in the shared overlay for later benchmarks.
  LiveOverlay().FreeOverlayLayer();
}

#define SIZES ->Args({640, 480})->Args({2592, 1944})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_FocusMeasures) SIZES;
BENCHMARK(BM_PatternOnFrame) SIZES;
BENCHMARK(BM_ComposeFrame) SIZES;
}  // namespace

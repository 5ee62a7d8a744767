#pragma once
// Shared by the overlay targets: the bounds every loaded setting must keep,
// and a frame drawn with each pattern (the sanitizers watch the arithmetic).
#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz.h"
#include "video/overlay.h"

// fontconfig keeps its caches to the end of the process (the canvas's fonts
// load it); those are not the target's leaks. One definition per target: the
// header is included by the target's own file only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

inline void CheckOverlayBounds(const TOverlaySettings& s) {
  FUZZ_CHECK(s.PenWidth >= 0 && s.PenWidth <= OverlayMaxSide);
  FUZZ_CHECK(s.SensityLen >= 0 && s.SensityLen <= OverlayMaxSide);
  FUZZ_CHECK(s.RectX >= 0 && s.RectX <= OverlayMaxSide && s.RectY >= 0 && s.RectY <= OverlayMaxSide);
  FUZZ_CHECK(std::abs(s.CentX) <= OverlayMaxSide && std::abs(s.CentY) <= OverlayMaxSide);
  FUZZ_CHECK(s.SensityGray >= 0 && s.SensityGray <= 255);
  FUZZ_CHECK(s.SensityCount >= 0 && s.SensityCount <= SensityPointCount);
  FUZZ_CHECK(s.BytesPerPixel >= 1 && s.BytesPerPixel <= 4);
  FUZZ_CHECK(s.CircleCount >= 1 && s.CircleCount <= OverlayCircleMax);
  FUZZ_CHECK(std::isfinite(s.Angle) && std::fabs(s.Angle) < 360);
  for (double ratio : s.CircleRatio) FUZZ_CHECK(ratio >= 0 && ratio <= OverlayMaxRatio);
}

// Every pattern and both focus bars over a small 24-bit frame.
inline void DrawOverlayPatterns(TLiveOverlay& ov) {
  // The canvas's fonts need a GUI application; no screen is used.
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  constexpr int w = 48, h = 32;
  static const std::vector<std::uint8_t> frame = [] {
    std::vector<std::uint8_t> f(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = std::uint8_t(i * 7);
    return f;
  }();
  const std::vector<std::uint8_t> header = MakeBitmapInfo(w, -h, 24);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(header.data());
  for (int p : {opTEN, opTENMIX, opRECTANGLE, opCIRCLE, opCROSS}) {
    ov.SelectOverlayPattern(p);
    ov.SelectFocusKind(p % 2 ? fkSobel : fkVariant);
    FUZZ_CHECK(!ComposeFrameWithOverlay(info, frame.data()).isNull());
  }
  ov.SelectTekPattern();
  FUZZ_CHECK(!ComposeFrameWithOverlay(info, frame.data()).isNull());
}

// The overlay's keys of the settings section "Video" as the live overlay
// applies them: every value within its bounds after loading, saved and read
// back the same, and every pattern drawn over a frame from them.
#include <filesystem>

#include "fuzz/fuzz.h"
#include "fuzz/overlay_fuzz.h"
#include "platform/ini/inifile.h"
#include "video/overlay.h"

namespace {

// The values that are saved, as one comparable text.
std::string Saved(const TOverlaySettings& s) {
  std::string t;
  for (long long v : {(long long)s.Pattern, (long long)s.PenWidth, (long long)s.PenStyle, (long long)s.PenColor,
                      (long long)s.CentX, (long long)s.CentY, (long long)s.RectX, (long long)s.RectY,
                      (long long)s.CircleCount, (long long)s.SensityLen, (long long)s.SensityGray,
                      (long long)s.SensityCount, (long long)s.BytesPerPixel, (long long)s.UpSideDown,
                      (long long)s.FocusGridNo, (long long)s.FocusKind})
    t += std::to_string(v) + ",";
  char number[32];
  std::snprintf(number, sizeof number, "%.17g;", s.Angle);
  t += number;
  for (bool m : s.SensityMask) t += m ? '1' : '0';
  for (int i = 0; i < s.CircleCount; ++i) {
    std::snprintf(number, sizeof number, ";%.17g", s.CircleRatio[std::size_t(i)]);
    t += number;
  }
  return t;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed-overlay.ini");
  std::vector<std::string> seeds;
  TLiveOverlay& ov = LiveOverlay();
  for (int round = 0; round < 2; ++round) {
    std::filesystem::remove(path);
    ov.Reset();
    if (round == 1) {
      ov.SetOverlayPens(3, 2, 0x123456);
      ov.SetOverlayRect(OverlayMaxSide, 40, OverlayCircleMax);
      ov.SetCircleRatio(0, OverlayMaxRatio);
      ov.SetOverlaySensity(255, OverlayMaxSide);
      ov.SetOverlayCross(-123.25);
      ov.SelectOverlayPattern(opCROSS);
    }
    TIniFile ini(path);
    ov.SaveOverlayIni(ini);
    seeds.push_back(FuzzReadFile(path));
  }
  std::filesystem::remove(path);
  ov.Reset();
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = FuzzTempPath("-overlay.ini");
  static const std::string again = FuzzTempPath("-overlay-again.ini");
  FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  TLiveOverlay& ov = LiveOverlay();
  ov.Reset();
  {
    const TIniFile ini(path);
    ov.LoadOverlayIni(ini);
  }
  const TOverlaySettings loaded = ov.Snapshot();
  CheckOverlayBounds(loaded);
  // Saved and read back into a fresh overlay: the same settings.
  std::filesystem::remove(again);
  {
    TIniFile out(again);
    ov.SaveOverlayIni(out);
  }
  ov.Reset();
  {
    const TIniFile in(again);
    ov.LoadOverlayIni(in);
  }
  FUZZ_CHECK_EQ(Saved(ov.Snapshot()), Saved(loaded));
  DrawOverlayPatterns(ov);
  return 0;
}

// The 57-byte overlay settings file: a refused buffer leaves the record as
// it was, an accepted one writes back the bytes it was read from; accepted
// files are loaded into the live overlay, which must hold them within its
// bounds and draw every pattern over a frame from them.
#include <cstring>

#include "fuzz/fuzz.h"
#include "fuzz/overlay_fuzz.h"
#include "video/overlay.h"

namespace {

std::string Bytes(const TOverlayFileRecord& r) {
  const auto b = WriteOverlayFileRecord(r);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TOverlayFileRecord Held() {
  TOverlayFileRecord r;
  r.Pattern = 3, r.PenWidth = 2, r.PenStyle = 1, r.PenColor = 0x00FF00, r.CentX = -5, r.CentY = 7;
  r.CircleCount = 4, r.SensityLen = 3, r.SensityGray = 30, r.SensityCount = 2;
  r.Mask = {false, true, false, true, false, true, false, true, false};
  r.Angle = 12.5;
  return r;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  TOverlayFileRecord plain;
  TOverlayFileRecord edge = Held();
  edge.PenWidth = edge.SensityLen = OverlayMaxSide;
  edge.CentX = -OverlayMaxSide;
  edge.Angle = -359.5;
  return {Bytes(Held()), Bytes(plain), Bytes(edge)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TOverlayFileRecord r = Held();
  const std::string before = Bytes(r);
  std::string error;
  if (!ReadOverlayFileRecord(data, size, r, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK_EQ(Bytes(r), before);
    return 0;
  }
  FUZZ_CHECK(size >= OverlayFileSize);
  const std::string first = Bytes(r);
  // Every field but the mask (kept as flags) is written as it was read.
  FUZZ_CHECK(std::memcmp(first.data(), data, 40) == 0);
  FUZZ_CHECK(std::memcmp(first.data() + 49, data + 49, 8) == 0);
  TOverlayFileRecord again;
  FUZZ_CHECK(ReadOverlayFileRecord(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), again));
  FUZZ_CHECK_EQ(Bytes(again), first);

  // Applied and drawn.
  static const std::string path = FuzzTempPath("-overlay.dat");
  FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  TLiveOverlay& ov = LiveOverlay();
  ov.Reset();
  FUZZ_CHECK(ov.LoadOverlayFile(path));
  const TOverlaySettings s = ov.Snapshot();
  FUZZ_CHECK(s.PenWidth == r.PenWidth && s.SensityLen == r.SensityLen);
  FUZZ_CHECK(std::fabs(s.Angle) < 360);
  CheckOverlayBounds(s);
  DrawOverlayPatterns(ov);
  return 0;
}

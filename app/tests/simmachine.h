#pragma once
// The simulated machine of the controller's tests: a camera over a stage
// carrying dark disks (holes or targets). A disk at stage point (hx, hy)
// shows, with the stage at machine (X, Y), at the pixel the camera maps to
// world (hx - X, hy - Y) + Shift of its fixed frame.
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "app/mapimgdoclinks.h"
#include "core/image/bmp24.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "imaging/tests/view_fixture.h"
#include "platform/component/component.h"

namespace sim_test {

constexpr int kW = 640, kH = 480;

struct TDisk {
  double X, Y;
  float R;
};

class TSimMachine : public TMachineLink, public TVideoLink {
 public:
  TComponent* LinkComponent() override { return &C; }
  bool IsReadoutEnabled() override { return Enabled; }
  void ForceRead() override { TakeMachinePoint(); }
  int VideoWidth() override { return kW; }
  int VideoHeight() override { return kH; }
  bool GetPreview() override { return Preview; }
  void SetPreview(bool on) override { Preview = on; }
  int OverlayCentX() override { return CentX; }
  int OverlayCentY() override { return CentY; }
  void SetOverlayCentre(int x, int y) override { CentX = x, CentY = y; }
  HBITMAP GrabBitmap() override {
    ++Grabs;
    if (NoFrame) return nullptr;
    return Frame().CreateBitmapHandle();
  }
  void SetVideoMaskBitmap(TBitmap* mask) override { Mask = mask; }

  // The picture the camera sees now.
  TBmp24 Frame() const {
    float x = 0, y = 0, z = 0;
    GetWorkpiecePosition(&x, &y, &z);
    TBmp24 frame(kW, kH, 200);
    for (const TDisk& d : Disks) {
      double px = 0, py = 0;
      DiskPixel(d, x, y, px, py);
      if (px < -d.R || py < -d.R || px > kW + d.R || py > kH + d.R) continue;
      // Each disk drawn on its own picture, the darker pixel kept.
      const TBmp24 one = view_test::DiskPicture(kW, kH, float(px), float(py), d.R);
      for (int j = 0; j < kH; ++j)
        for (int i = 0; i < kW; ++i)
          if (one.Rows()[j][i].Red < frame.Rows()[j][i].Red) frame.Rows()[j][i] = one.Rows()[j][i];
    }
    return frame;
  }
  void DiskPixel(const TDisk& d, double x, double y, double& px, double& py) const {
    const double wx = d.X - x + ShiftX, wy = d.Y - y + ShiftY;
    // Inverse of the camera's pixel -> world map.
    const double a = Cam.Deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double u = ((wx - Cam.Ox) * c + (wy - Cam.Oy) * s) / Cam.Res;
    const double v = (-(wx - Cam.Ox) * s + (wy - Cam.Oy) * c) / Cam.Res;
    px = u;
    py = (Cam.H - 1) - v;
  }
  void MoveTo(float x, float y, float z = 0) {
    SetWorkpieceAxis(0, x);
    SetWorkpieceAxis(1, y);
    SetWorkpieceAxis(2, z);
    if (OnMoved) OnMoved(x, y);
  }

  TComponent C{nullptr};
  view_test::TAffineCamera Cam{0.02f, 4.0f, 1.0f, 2.0f, kH};
  double ShiftX = 0, ShiftY = 0;
  std::vector<TDisk> Disks;
  bool Enabled = true, Preview = true, NoFrame = false;
  int CentX = 320, CentY = 240;
  int Grabs = 0;
  TBitmap* Mask = nullptr;
  std::function<void(float x, float y)> OnMoved;
};

}  // namespace sim_test

#pragma once
// The fixture of the image-view tests: a calibrated camera picture of a
// dark disk in a calibration-table component, a measurement document, and
// pixel helpers.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <numbers>

#include "imaging/imgview.h"

#include "core/image/imgpic.h"
#include "core/draw/pens.h"
#include "geometry/base/session.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/sline.h"
#include "geometry/document/solidobj.h"
#include "geometry/features/spoint.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/tests/view_fixture.h"

namespace view_test {

inline constexpr float kCx = 320, kCy = 240, kR = 80;  // the disk in the camera picture

inline TColor Px(TImgView& v, int x, int y) { return v.Bitmap()->Canvas()->Pixel(x, y); }
inline TColor FromQ(QRgb q) { return RGB(qRed(q), qGreen(q), qBlue(q)); }
inline int Grey(TColor c) { return GetRValue(c); }
inline TColor Blue() { return SolidPens[spNormal]->Color; }

// True when a pixel of colour c lies within d pixels of (x, y).
inline bool NearColour(TImgView& v, int x, int y, TColor c, int d) {
  for (int j = -d; j <= d; ++j)
    for (int i = -d; i <= d; ++i)
      if (Px(v, x + i, y + j) == c) return true;
  return false;
}

class ImgViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    FreeEdtResDlg();
    // The grid of the axis cursor would lie over the pixels looked at.
    AxisCursorSwitch = 0;
    view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, kCx, kCy, kR), cam);
  }
  void TearDown() override {
    FreeEdtResDlg();
    ResetSession();
  }
  // The measured circle, appended to the document.
  TSLeastCircle* AddCircle() {
    auto c = view_test::MeasureEdge(cam, kCx, kCy, kR);
    TSLeastCircle* p = c.release();
    obj.GetObj()->Add(p);
    return p;
  }
  void World(float px, float py, float& wx, float& wy) {
    double x, y;
    cam.ToWorld(px, py, x, y);
    wx = static_cast<float>(x);
    wy = static_cast<float>(y);
  }
  TPoint ScreenOfCamera(TImgView& v, float px, float py) {
    float wx, wy;
    World(px, py, wx, wy);
    return v.T2DToScr(TPoint2D(wx, wy));
  }

  TScriptedDialogsScope script;
  TAffineCamera cam;
  TImgTabVcl tab{nullptr};
  TSolidObjVcl obj{nullptr};
};

}  // namespace view_test

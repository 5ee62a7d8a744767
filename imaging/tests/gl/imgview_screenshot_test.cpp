// The image view on a real X server: a calibrated camera picture of a dark
// disk with the circle measured on the disk's edge drawn over it, shown in
// a window, photographed from the screen with ImageMagick and looked at
// pixel by pixel. The photograph stays in the build folder
// (imaging_view_screenshot.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "core/draw/pens.h"
#include "geometry/base/session.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/document/solidobj.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "imaging/tests/view_fixture.h"
#include "tests/support/screenshot.h"

namespace {

constexpr float kCx = 300, kCy = 260, kR = 90;

int Grey(const QImage& im, TPoint p) { return qRed(im.pixel(p.x, p.y)); }

TEST(ImgViewScreen, MeasuredCircleIsDrawnWhereTheCircleIs) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
  ResetSession();
  AxisCursorSwitch = 0;

  view_test::TAffineCamera cam;
  cam.Deg = 5;
  TImgTabVcl tab(nullptr);
  view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, kCx, kCy, kR), cam);
  TSolidObjVcl obj(nullptr);
  TSLeastCircle* circle = view_test::MeasureEdge(cam, kCx, kCy, kR).release();
  obj.GetObj()->Add(circle);

  TImgVcl view;
  view.setWindowTitle("Meskora image view");
  view.resize(720, 540);
  view.move(0, 0);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QApplication::processEvents();
  view.SetTabVcl(&tab);
  view.SetObjVcl(&obj);
  // Zoomed in about the circle's right edge, so the screen is not the camera.
  const TPoint edge = view.T2DToScr(TPoint2D(circle->Centre.x + circle->Radius, circle->Centre.y));
  view.ZoomAt(edge.x, edge.y, 1.6f);
  view.repaint();
  QApplication::processEvents();
  QTest::qWait(100);

  const std::string path = std::string(MESKORA_BINARY_DIR) + "/imaging_view_screenshot.png";
  const QImage shot = Photograph(view, path);
  ASSERT_EQ(shot.width(), 720);
  ASSERT_EQ(shot.height(), 540);

  const TColor pen = SolidPens[spNormal]->Color;
  const QRgb blue = qRgb(GetRValue(pen), GetGValue(pen), GetBValue(pen));
  auto screenOf = [&](double px, double py) {
    double wx, wy;
    cam.ToWorld(px, py, wx, wy);
    return view.T2DToScr(TPoint2D(static_cast<float>(wx), static_cast<float>(wy)));
  };
  int onScreen = 0;
  for (int k = 0; k < 72; ++k) {
    SCOPED_TRACE(k);
    const double a = 2 * std::numbers::pi * (k + 0.25) / 72;
    const TPoint on = screenOf(kCx + kR * std::cos(a), kCy + kR * std::sin(a));
    if (on.x < 12 || on.y < 12 || on.x >= 708 || on.y >= 528) continue;
    // The feature's number is written at its second measured point (10 degrees).
    if (std::fabs(a * 180 / std::numbers::pi - 10) < 8) continue;
    ++onScreen;
    bool found = false;
    for (int j = -1; j <= 1 && !found; ++j)
      for (int i = -1; i <= 1 && !found; ++i) found = (shot.pixel(on.x + i, on.y + j) & 0xFFFFFF) == (blue & 0xFFFFFF);
    EXPECT_TRUE(found) << "no circle pixel at " << on.x << "," << on.y;
    // The picture under it: dark disk inside, light outside.
    EXPECT_LT(Grey(shot, screenOf(kCx + (kR - 8) * std::cos(a), kCy + (kR - 8) * std::sin(a))), 60);
    EXPECT_GT(Grey(shot, screenOf(kCx + (kR + 8) * std::cos(a), kCy + (kR + 8) * std::sin(a))), 180);
  }
  EXPECT_GT(onScreen, 40);
  // Away from the circle there is no circle pen.
  const TPoint inside = screenOf(kCx + kR / 2, kCy - kR / 3);
  EXPECT_NE(shot.pixel(inside.x, inside.y) & 0xFFFFFF, blue & 0xFFFFFF);

  ResetSession();
}

}  // namespace

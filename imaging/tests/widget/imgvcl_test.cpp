/*
 * Drives the view widget TImgVcl with Qt events and checks the outcome through its conversions
 * between screen and world, and checks the scroll-bar arithmetic on plain numbers. The fixture
 * supplies a calibrated table and a document, which each view test attaches once the view has a
 * size. World positions are compared within about a pixel, because screen points are whole pixels.
 * Tests that depend on window events show the widget and wait for its exposure first.
 */
#include "imaging/imgvcl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "geometry/base/session.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/document/solidobj.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/tests/view_fixture.h"

namespace {

class ImgVclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // The grid of the axis cursor could otherwise cover the pixels that a test compares.
    AxisCursorSwitch = 0;
    view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, 320, 240, 80), cam);
  }
  void TearDown() override { ResetSession(); }
  // Sends one wheel event with the pointer at the given point; 120 is one notch of a common wheel.
  // sendEvent delivers it directly, so the view has already reacted when this returns.
  void Wheel(QWidget* w, QPoint at, int delta) {
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }

  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  // The views are locals of the tests, so they are destroyed before the table and the document
  // they point to.
  TImgTabVcl tab{nullptr};
  TSolidObjVcl obj{nullptr};
};

TEST_F(ImgVclTest, WheelZoomsAboutThePointerBothWays) {
  TImgVcl v;
  v.resize(640, 480);
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  const float res = v.GetResolution();
  const QPoint at(150, 120);
  const TPoint2D world = v.TScrTo2D(TPoint(at.x(), at.y()));
  // The factor grows as a power of the notches: 240 is two notches and gives WheelFactor squared,
  // while -120 divides by it. Zooming in makes the resolution, the world length of a pixel,
  // smaller.
  struct {
    int delta;
    float factor;
  } cases[] = {{120, TImgVcl::WheelFactor}, {240, TImgVcl::WheelFactor * TImgVcl::WheelFactor},
               {-120, 1 / TImgVcl::WheelFactor}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    // Each case starts from the full view again; otherwise the factors would multiply from case to
    // case.
    v.ZoomAll();
    Wheel(&v, at, c.delta);
    EXPECT_NEAR(v.GetResolution(), res / c.factor, res * 1e-4);
    const TPoint2D now = v.TScrTo2D(TPoint(at.x(), at.y()));
    EXPECT_NEAR(now.x, world.x, v.GetResolution());
    EXPECT_NEAR(now.y, world.y, v.GetResolution());
  }
}

TEST_F(ImgVclTest, MiddleDragPansLeftClickGoesToTheProgram) {
  TImgVcl v;
  v.resize(640, 480);
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  EXPECT_EQ(v.cursor().shape(), Qt::CrossCursor);

  std::vector<std::tuple<int, unsigned, int, int>> downs, ups;
  int moves = 0;
  v.OnMouseDown = [&](TMouseButton b, unsigned s, int x, int y) { downs.emplace_back(b, s, x, y); };
  v.OnMouseUp = [&](TMouseButton b, unsigned s, int x, int y) { ups.emplace_back(b, s, x, y); };
  v.OnMouseMove = [&](unsigned, int, int) { ++moves; };
  QTest::mouseClick(&v, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(std::get<0>(downs[0]), mbLeft);
  // Tested as a bit, because the state may hold other flags too.
  EXPECT_TRUE(std::get<1>(downs[0]) & ssShift);
  EXPECT_EQ(std::get<2>(downs[0]), 30);
  EXPECT_EQ(std::get<3>(downs[0]), 40);
  ASSERT_EQ(ups.size(), 1u);

  const TPoint2D grabbed = v.TScrTo2D(TPoint(300, 200));
  QTest::mousePress(&v, Qt::MiddleButton, Qt::NoModifier, QPoint(300, 200));
  EXPECT_EQ(v.cursor().shape(), Qt::ClosedHandCursor);
  // Built by hand so that the move carries the held middle button, which is what makes it a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 230), QPointF(v.mapToGlobal(QPoint(340, 230))),
                   Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(&v, &move);
  // The offset is the pointer's way since the press: 340 - 300 and 230 - 200.
  EXPECT_EQ(v.PanOffset(), QPoint(40, 30));
  const int movesBefore = moves;
  QTest::mouseRelease(&v, Qt::MiddleButton, Qt::NoModifier, QPoint(340, 230));
  EXPECT_EQ(moves, movesBefore) << "a pan is not the program's";
  // Still the one left click from above: the middle press was not passed on.
  EXPECT_EQ(downs.size(), 1u);
  EXPECT_EQ(v.cursor().shape(), Qt::CrossCursor);
  // The world point grabbed is now under the pointer.
  const TPoint2D now = v.TScrTo2D(TPoint(340, 230));
  EXPECT_NEAR(now.x, grabbed.x, v.GetResolution() * 1.01);
  EXPECT_NEAR(now.y, grabbed.y, v.GetResolution() * 1.01);
}

TEST_F(ImgVclTest, PaintShowsTheViewBitmapAndResizeKeepsThePicture) {
  TImgVcl v;
  v.resize(640, 480);
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  // grab() paints the widget into a pixmap even though it has not been shown yet.
  const QImage shown = v.grab().toImage();
  const TPoint c = v.T2DToScr(v.TScrTo2D(TPoint(320, 240)));
  // The picture is grey, so one channel is enough for the comparison.
  EXPECT_EQ(QColor(shown.pixel(c.x, c.y)).red(), GetRValue(v.Bitmap()->Canvas()->Pixel(c.x, c.y)));
  const TImgPic* picture = v.GetImg();
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  v.resize(700, 500);
  // Lets pending resize and paint events run before the sizes are read.
  QApplication::processEvents();
  EXPECT_EQ(v.Width(), 700);
  EXPECT_EQ(v.Bitmap()->Width(), 700);
  EXPECT_EQ(v.GetImg(), picture) << "resizing renders nothing";
}

TEST(ScrollStates, BarsFollowTheWindowInsideTheRange) {
  struct {
    const char* what;
    mTRect all, window;
    float res;
    // Maximum, page and value in pixels. A window of 32 in a range of 64 at 0.1 gives a page of
    // 320 and a maximum of 640 - 320 = 320. The vertical bar counts down from the top of the
    // range, so a window whose upper edge is at 24 of 48 stands at 240.
    TScrollState h, v;
  } cases[] = {
      {"whole range shown", mTRect(0, 0, 64, 48), mTRect(0, 0, 64, 48), 0.1f, {0, 640, 0}, {0, 480, 0}},
      {"zoomed, lower left", mTRect(0, 0, 64, 48), mTRect(0, 0, 32, 24), 0.1f, {320, 320, 0}, {240, 240, 240}},
      {"zoomed, upper right", mTRect(0, 0, 64, 48), mTRect(32, 24, 64, 48), 0.1f, {320, 320, 320}, {240, 240, 0}},
      {"window beyond the range widens it", mTRect(0, 0, 10, 10), mTRect(5, -5, 15, 5), 1, {5, 10, 5}, {5, 10, 5}},
      {"no resolution", mTRect(0, 0, 10, 10), mTRect(0, 0, 10, 10), 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TScrollState h, v;
    WindowScrollStates(c.all, c.window, c.res, h, v);
    EXPECT_EQ(h.Maximum, c.h.Maximum);
    EXPECT_EQ(h.Page, c.h.Page);
    EXPECT_EQ(h.Value, c.h.Value);
    EXPECT_EQ(v.Maximum, c.v.Maximum);
    EXPECT_EQ(v.Page, c.v.Page);
    EXPECT_EQ(v.Value, c.v.Value);
    // Without a resolution pixels cannot be turned back into a window, so the way back is skipped.
    if (c.res > 0) {
      // The window at the bars' own values is the window itself.
      const mTRect back = WindowAtScroll(c.all, c.window, c.res, h.Value, v.Value);
      EXPECT_NEAR(back.left, c.window.left, 1e-4);
      EXPECT_NEAR(back.top, c.window.top, 1e-4);
      EXPECT_NEAR(back.right, c.window.right, 1e-4);
      EXPECT_NEAR(back.bottom, c.window.bottom, 1e-4);
    }
  }
}

TEST_F(ImgVclTest, ScrollBarsMoveTheWindow) {
  TImgViewBox box;
  box.resize(660, 500);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QApplication::processEvents();  // the layout gives the view its size first
  box.View->SetTabVcl(&tab);
  box.View->SetObjVcl(&obj);
  // The corner under the given pixel stays in place, so the horizontal bar is at its start and the
  // vertical one at its end.
  box.View->ZoomAt(0, box.View->Height() - 1, 2);  // the lower left quarter
  EXPECT_EQ(box.HorzScrollBar->value(), 0);
  EXPECT_GT(box.HorzScrollBar->maximum(), 0);
  EXPECT_EQ(box.VertScrollBar->value(), box.VertScrollBar->maximum());
  const float left = box.View->WorldMinX, res = box.View->GetResolution();
  box.HorzScrollBar->setValue(100);
  EXPECT_NEAR(box.View->WorldMinX, left + 100 * res, res * 0.01 + 1e-4);
  const float bottom = box.View->WorldMaxY;
  box.VertScrollBar->setValue(box.VertScrollBar->value() - 50);
  // A smaller value moves the window up, and world y grows upward, so the upper edge rises by 50
  // pixels' worth.
  EXPECT_NEAR(box.View->WorldMaxY, bottom + 50 * res, res * 0.01 + 1e-4);
  EXPECT_EQ(box.HorzScrollBar->value(), 100);
}

}  // namespace

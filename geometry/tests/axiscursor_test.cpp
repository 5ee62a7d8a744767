#include "geometry/features/axiscursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/draw/projection.h"
#include "core/tests/unit_view.h"
#include "core/maths/transform.h"
#include "feature_fixture.h"

namespace {

using namespace feature_test;

class AxisCursor : public FeatureTest {};

TEST(PowerOfTenBelow, LargestPowerNotAbove) {
  const struct {
    double x, expected;
  } cases[] = {
      {37, 10}, {0.37, 0.1}, {10, 10}, {1, 1}, {9.99, 1}, {12345, 10000}, {0.001, 0.001},
      // Outside its domain the search would never end: 1.
      {0, 1}, {-5, 1}, {-0.5, 1}, {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(PowerOfTenBelow(c.x), c.expected, c.expected * 1e-9) << c.x;
}

struct TGridCase {
  TPoint2D origin, size;
  double step;
  int nx, ny;
  TPoint3D p0, q1, q2;
};

TEST_F(AxisCursor, GridLayoutOfAWindow) {
  const TGridCase cases[] = {
      {{0, 0}, {10, 10}, 1, 16, 16, {-3, -3, 0}, {-3, 13, 0}, {13, -3, 0}},
      {{0, 0}, {37, 12}, 1, 56, 19, {-10, -3, 0}, {-10, 15, 0}, {46, -3, 0}},
      {{0, 0}, {370, 12}, 1, 556, 19, {-93, -3, 0}, {-93, 15, 0}, {463, -3, 0}},
      {{-50, 20}, {100, 100}, 10, 16, 16, {-80, -10, 0}, {-80, 150, 0}, {80, -10, 0}},
  };
  TSAxisCursor cursor;
  for (const auto& c : cases) {
    TAxisGrid g;
    ASSERT_TRUE(cursor.LayoutGrid(c.origin, c.size, g));
    EXPECT_NEAR(g.Step, c.step, 1e-9);
    EXPECT_EQ(g.CountX, c.nx);
    EXPECT_EQ(g.CountY, c.ny);
    EXPECT_NEAR(g.P0.x, c.p0.x, 1e-4);
    EXPECT_NEAR(g.P0.y, c.p0.y, 1e-4);
    EXPECT_NEAR(g.Q1.y, c.q1.y, 1e-4);
    EXPECT_NEAR(g.Q2.x, c.q2.x, 1e-4);
    EXPECT_EQ(g.From.size(), static_cast<size_t>(c.nx + 1 + c.ny + 1));
    // Vertical lines from P0 upwards, horizontal ones from P0 rightwards.
    EXPECT_NEAR(g.From[1].x - g.From[0].x, c.step, 1e-4);
    EXPECT_NEAR(g.To[0].y, c.q1.y, 1e-4);
    EXPECT_NEAR(g.To[c.nx + 1].x, c.q2.x, 1e-4);
  }
}

TEST_F(AxisCursor, OddLineCountEndsOneStepBeyondTheCorner) {
  TSAxisCursor cursor;
  TAxisGrid g;
  ASSERT_TRUE(cursor.LayoutGrid(TPoint2D(0, 0), TPoint2D(10.7f, 10), g));
  ASSERT_EQ(g.CountX, 17);
  EXPECT_NEAR(g.Q2.x, 13, 1e-4);
  EXPECT_NEAR(g.From[17].x, 14, 1e-4);
}

TEST_F(AxisCursor, EmptyOrDegenerateWindows) {
  TSAxisCursor cursor;
  TAxisGrid g;
  EXPECT_FALSE(cursor.LayoutGrid(TPoint2D(0, 0), TPoint2D(0, 10), g));
  EXPECT_FALSE(cursor.LayoutGrid(TPoint2D(0, 0), TPoint2D(10, 5e-11f), g));
  EXPECT_FALSE(cursor.LayoutGrid(TPoint2D(0, 0), TPoint2D(std::nanf(""), 10), g));
  // A long thin window would ask for billions of lines: held to a bound.
  ASSERT_TRUE(cursor.LayoutGrid(TPoint2D(0, 0), TPoint2D(1000, 1e-9f), g));
  EXPECT_EQ(g.CountX, MaxAxisGridLines);
}

TEST_F(AxisCursor, TurnsWithItsMatrixAndIgnoresItsTranslation) {
  TSAxisCursor cursor;
  cursor.Transform(MatrixRotateZ(3.14159265f / 2) * MatrixTranslate(-10, 0, 0));
  TAxisGrid g;
  ASSERT_TRUE(cursor.LayoutGrid(TPoint2D(0, 0), TPoint2D(10, 10), g));
  // P0 = K + (-8, -8) turned by 90 degrees about K = (5, 5).
  EXPECT_NEAR(g.P0.x, 13, 1e-4);
  EXPECT_NEAR(g.P0.y, -3, 1e-4);
  EXPECT_NEAR(g.StepX.x, 0, 1e-5);
  EXPECT_NEAR(g.StepX.y, 1, 1e-5);

  // The arrows go through the full matrix: about M(0, 0, 0) = (-10, 0, 0).
  TSAxisCursor moved;
  moved.Transform(MatrixTranslate(-10, 0, 0));
  TPoint3D xl, yl, xa[5], ya[5];
  moved.LayoutAxes(TPoint2D(100, 40), xl, yl, xa, ya);
  EXPECT_FLOAT_EQ(xl.x, -5);
  EXPECT_FLOAT_EQ(yl.y, 2);
  EXPECT_FLOAT_EQ(xa[0].x, -12.5f);
  EXPECT_FLOAT_EQ(xa[2].x, -10 + 5 - 5.0f / 15);
  EXPECT_FLOAT_EQ(xa[2].y, 2.0f / 15);
  EXPECT_FLOAT_EQ(ya[3].x, -10 - 5.0f / 15);
  EXPECT_FLOAT_EQ(ya[0].y, -1);
  // The grid is as without the translation.
  ASSERT_TRUE(moved.LayoutGrid(TPoint2D(0, 0), TPoint2D(10, 10), g));
  EXPECT_NEAR(g.P0.x, -3, 1e-4);
  EXPECT_EQ(moved.x, -10);  // the position itself moved
}

TEST_F(AxisCursor, DrawsGridAndAxesInTheView) {
  TPicture pic(100, 100);
  TG3DMat view = UnitView();
  TWorldCanvas canvas(&pic.Canvas, &view);
  TSAxisCursor cursor;
  cursor.Draw(&canvas);
  const TColor grey = PenColor(spGrey), black = PenColor(spBlack);
  // Grid lines every 10 units; the columns of x = 20 and x = 70.
  for (int x : {20, 70}) {
    TPoint p;
    canvas.ToScreen(TPoint3D(float(x), 40, 0), p);
    EXPECT_TRUE(pic.Near(p.x, p.y, grey)) << x;
  }
  EXPECT_EQ(pic.At(25, 45), clWhite);
  // The X arrow along world y = 0, from -2.5 to 5.
  TPoint a;
  canvas.ToScreen(TPoint3D(3, 0, 0), a);
  EXPECT_TRUE(pic.Near(a.x, a.y, black));
  canvas.ToScreen(TPoint3D(0, 3, 0), a);
  EXPECT_TRUE(pic.Near(a.x, a.y, black));

  // Without a view there is no window: nothing is drawn.
  TPicture blank(100, 100);
  cursor.Draw(&blank.World);
  EXPECT_EQ(blank.CountOf(clWhite), 100 * 100);
}

TEST_F(AxisCursor, OriginMarkHasAFixedSizeInPixels) {
  TPicture pic;
  pic.Table = TAffineImgTab(1, 0, 100, 0, -1, 100);  // the world origin at pixel (100, 100)
  TSAxisCursor cursor;
  cursor.DrawOrigin(&pic.World);
  const TColor green = PenColor(spGreen);
  for (int d : {-15, -5, 10, 29}) EXPECT_EQ(pic.At(100 + d, 100), green) << d;
  for (int d : {14, 5, -10, -12}) EXPECT_EQ(pic.At(100, 100 + d), green) << d;
  EXPECT_EQ(pic.At(100 - 16, 100), clWhite);
  EXPECT_EQ(pic.At(100, 100 - 35), clWhite);
  EXPECT_TRUE(pic.Near(126, 104, green));  // the X arrow's head
  EXPECT_TRUE(pic.Near(96, 75, green));    // the Y arrow's head
  EXPECT_EQ(SolidPens[spNormal], SolidPens[spBlue]);  // the normal pen is back
  // The letter x is written to the right of the arrow.
  int inked = 0;
  for (int y = 90; y < 125; ++y)
    for (int x = 131; x < 150; ++x) inked += pic.At(x, y) != clWhite;
  EXPECT_GT(inked, 0);
}

TEST_F(AxisCursor, CrossLinesSpanTheViewRange) {
  TPicture pic(100, 100);
  pic.Image.fill(Qt::black);
  TG3DMat view = UnitView();
  view.SetRange(TPoint3D(-100, -100, 0), TPoint3D(200, 200, 0));  // wider than the window
  TWorldCanvas canvas(&pic.Canvas, &view);
  TSAxisCursor cursor;
  static_cast<TPoint3D&>(cursor) = TPoint3D(30, 60, 0);
  cursor.DrawCrossLines(&canvas);
  // Each line runs from one end of the range to the other.
  TPoint a, b;
  canvas.ToScreen(TPoint3D(-100, 60, 0), a);
  canvas.ToScreen(TPoint3D(200, 60, 0), b);
  ASSERT_GT(b.x - a.x, 50);
  for (int x = std::max(a.x, 0); x < std::min(b.x, 100); ++x) EXPECT_EQ(pic.At(x, a.y), clWhite) << x;
  EXPECT_EQ(pic.At(a.x - 2, a.y), clBlack);
  canvas.ToScreen(TPoint3D(30, -100, 0), a);
  canvas.ToScreen(TPoint3D(30, 200, 0), b);
  ASSERT_GT(a.y - b.y, 50);
  for (int y = std::max(b.y + 1, 0); y <= std::min(a.y, 99); ++y) EXPECT_EQ(pic.At(a.x, y), clWhite) << y;
}

TEST_F(AxisCursor, CloneCopiesMatrixAndGrid) {
  TSAxisCursor cursor;
  cursor.Transform(MatrixTranslate(1, 2, 3));
  cursor.GridOrigin = TPoint2D(4, 5);
  cursor.GridSize = TPoint2D(6, 7);
  std::unique_ptr<TSolid> c(cursor.Clone());
  auto* copy = dynamic_cast<TSAxisCursor*>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Matrix[3][1], 2);
  EXPECT_EQ(copy->GridSize.y, 7);
  EXPECT_EQ(copy->z, 3);
  EXPECT_EQ(copy->GetType(), siPOINT);
  // Matrix is replaced by the next transform, not multiplied.
  cursor.Transform(MatrixTranslate(0, 0, 1));
  EXPECT_EQ(cursor.Matrix[3][0], 0);
  EXPECT_EQ(cursor.Matrix[3][2], 1);
}

}  // namespace

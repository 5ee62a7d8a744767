// The sphere and the axis cursor drawn by OpenGL into an offscreen
// framebuffer and found on the picture read back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/features/scircle.h"
#include "geometry/tests/gl/feature_gl_fixture.h"

namespace {

class FeatureGL : public TFeatureGLTest {};

const TRgb Blue{0, 0, 255}, Red{255, 0, 0}, White{255, 255, 255}, Grey{200, 200, 200},
    Black{0, 0, 0};

TEST_F(FeatureGL, SphereIsAFilledDiscInItsPen) {
  for (short state : {0, 1}) {
    glClear(GL_COLOR_BUFFER_BIT);
    TSSphere sphere(6);
    for (const auto& d : {TPoint3D(1, 0, 0), TPoint3D(-1, 0, 0), TPoint3D(0, 1, 0),
                          TPoint3D(0, -1, 0), TPoint3D(0, 0, 1), TPoint3D(0, 0, -1)}) {
      const TPoint3D p = TPoint3D(100, 100, 0) + d * 40;
      PushInputPoint(p.x, p.y, p.z);
    }
    ASSERT_EQ(sphere.Calculate(), 1);
    sphere.SetState(state);
    sphere.DrawGL();
    ReadBack();
    const TRgb pen = state ? Red : Blue;
    for (const auto& [x, y] : {std::pair{100, 100}, {125, 100}, {100, 70}, {80, 120}})
      EXPECT_EQ(CountNear(x, y, 0, pen), 1) << x << "," << y << " state " << state;
    EXPECT_EQ(CountNear(100 + 45, 100, 2, pen), 0);
    EXPECT_EQ(CountNear(30, 30, 5, White), 121);
  }
}

TEST_F(FeatureGL, CursorGridCoversItsWindow) {
  TSAxisCursor cursor;
  cursor.GridOrigin = TPoint2D(0, 0);
  cursor.GridSize = TPoint2D(0, 0);
  cursor.DrawGL();  // a document of one point: no window, nothing drawn
  ReadBack();
  EXPECT_EQ(CountNear(100, 100, 99, White), 199 * 199);

  cursor.GridSize = TPoint2D(200, 200);
  cursor.Transform(MatrixTranslate(103, 103, 0));  // the axes move, the grid does not
  cursor.DrawGL();
  cursor.EndDrawGL();
  ReadBack();
  // Lines every 10 units (the grid's step for a window of 200).
  for (int x : {50, 100, 150}) EXPECT_GT(CountNear(x, 55, 1, Grey), 0) << x;
  EXPECT_EQ(CountNear(55, 55, 2, Grey), 0);
  // The arrows from the moved origin: X to 113, Y to 113.
  EXPECT_GT(CountNear(108, 103, 1, Black), 0);
  EXPECT_GT(CountNear(103, 108, 1, Black), 0);
  EXPECT_EQ(CountNear(120, 103, 1, Black), 0);
  EXPECT_EQ(CountNear(108, 108, 1, Black), 0);
}

}  // namespace

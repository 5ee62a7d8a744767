// The document drawn by OpenGL into an offscreen framebuffer and found on
// the picture read back.
#include <gtest/gtest.h>

#include "core/draw/pens.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/document/solidobj.h"
#include "geometry/tests/gl/feature_gl_fixture.h"

namespace {

class DocumentGL : public TFeatureGLTest {
 protected:
  int CountAll(TRgb c) const { return CountNear(Width / 2, Height / 2, Width / 2 - 1, c); }
};

const TRgb Blue{0, 0, 255}, Red{255, 0, 0}, White{255, 255, 255};

TEST_F(DocumentGL, LineAndCircleAppearWhereTheyAre) {
  TSolidObj doc;
  const int cursor = AxisCursorSwitch;
  AxisCursorSwitch = 0;
  PushInputPoint(20, 50, 0);
  PushInputPoint(180, 50, 0);
  ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
  // A circle of radius 40 about (100, 130), measured at four points.
  for (const auto& p : {TPoint3D(140, 130, 0), TPoint3D(100, 170, 0), TPoint3D(60, 130, 0),
                        TPoint3D(100, 90, 0)})
    PushInputPoint(p.x, p.y, p.z);
  ASSERT_NE(doc.MeasureSolid(siLEASTCIRCLE, false), nullptr);
  doc.DrawGL();
  AxisCursorSwitch = cursor;
  ReadBack();

  // The line: along y = 50 between its ends, nothing beyond them.
  for (int x : {30, 60, 100, 150, 170}) EXPECT_GT(CountNear(x, 50, 1, Blue), 0) << x;
  EXPECT_EQ(CountNear(100, 60, 3, Blue), 0);
  EXPECT_EQ(CountNear(195, 50, 3, Blue), 0);
  // The circle: at 45 degrees, away from its measured points; not inside.
  EXPECT_GT(CountNear(100 + 28, 130 + 28, 2, Blue), 0);
  EXPECT_GT(CountNear(100 - 28, 130 - 28, 2, Blue), 0);
  EXPECT_EQ(CountNear(100 + 15, 130 + 15, 3, Blue), 0);
  EXPECT_EQ(At(5, 195).r, White.r);
  EXPECT_EQ(CountAll(Red), 0);
}

TEST_F(DocumentGL, SelectedFeatureDrawsInTheSelectionColour) {
  TSolidObj doc;
  const int cursor = AxisCursorSwitch;
  AxisCursorSwitch = 0;
  PushInputPoint(20, 100, 0);
  PushInputPoint(180, 100, 0);
  TSolid* line = doc.MeasureSolid(siLINE, false);
  ASSERT_NE(line, nullptr);
  line->SetState(1);
  doc.DrawGL();
  AxisCursorSwitch = cursor;
  ReadBack();
  EXPECT_GT(CountNear(100, 100, 1, Red), 0);
  EXPECT_EQ(CountNear(100, 100, 1, Blue), 0);
}

}  // namespace

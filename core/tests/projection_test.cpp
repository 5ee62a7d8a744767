/*
 * Tests the path from a point in space to a pixel. TProject turns and scales about a centre,
 * T2DToScreen maps a world window onto a screen rectangle, and TG3DMat joins both into one
 * Combined matrix that ProjectPoint uses. The setters rebuild the matrices, so a field written
 * directly, such as FlipY or Scale, needs a setter call after it. The expected values are worked
 * out by hand or by applying the two matrices one after the other.
 */
#include "core/draw/projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/maths/transform.h"

namespace {

const float kDeg = 0.017453292f;

void ExpectPoint(const TPoint3D& p, float x, float y, float z, float tol = 1e-4f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

struct TScreenCase {
  int flip;
  float wx, wy;
  int px, py;
};

// Window (0, 0, 100, 100) on the screen (0, 0, 99, 99): one pixel per unit.
const TScreenCase kUnitWindow[] = {
    {1, 0, 0, 0, 99},        {1, 100, 100, 100, -1}, {1, 50.7f, 50.7f, 50, 48},
    {0, 0, 0, 0, 0},         {0, 50.7f, 50.7f, 50, 50},
    // truncation toward zero, not down: -0.7 gives 0, -1.3 gives -1
    {0, -0.7f, -0.7f, 0, 0}, {0, -1.3f, -1.3f, -1, -1}, {1, 0, 99.6f, 0, 0},
};

TEST(T2DToScreen, MapsTheWindowOntoTheScreenAndTruncatesTowardZero) {
  for (const auto& c : kUnitWindow) {
    T2DToScreen s(0, 0, 100, 100, 0, 0, 99, 99);
    s.FlipY = c.flip;
    // FlipY was written directly, so this call with an unchanged window is what brings it into the
    // mapping.
    s.SetWorldRect(0, 0, 100, 100);
    EXPECT_FLOAT_EQ(s.PixelScale.x, 1.0f);
    EXPECT_FLOAT_EQ(s.PixelScale.y, 1.0f);
    // With the flip, y is counted up from the bottom row: 99 - 50.7 is 48.3 and gives 48, 99 -
    // 99.6 is -0.6 and gives 0, and 99 - 100 gives -1, one row off the screen.
    const TPoint p = s.WorldToScreen(c.wx, c.wy);
    EXPECT_EQ(p, TPoint(c.px, c.py)) << "flip " << c.flip << " at " << c.wx << "," << c.wy;
  }
}

// The matrix and the direct formula are the same mapping, and ScreenToWorld
// undoes WorldToScreen up to the truncation.
TEST(T2DToScreen, MatrixDirectFormulaAndInverseAgree) {
  const TPoint2D points[] = {{-5, 10}, {15, 50}, {3.25f, 27.5f}, {-4.9f, 49.9f}, {0, 0}};
  for (int flip = 0; flip <= 1; ++flip) {
    T2DToScreen s(0, 0, 1, 1, 10, 20, 409, 219);
    s.FlipY = flip;
    s.SetWorldRect(-5, 10, 20, 40);  // 20 px per unit across, 5 px per unit down
    // The right and bottom edges belong to the screen, so the width is 409 - 10 + 1 = 400 pixels
    // for 20 units, and the height is 200 pixels for 40 units.
    EXPECT_FLOAT_EQ(s.PixelScale.x, 20.0f);
    EXPECT_FLOAT_EQ(s.PixelScale.y, 5.0f);
    for (const auto& w : points) {
      const TPoint p = s.WorldToScreen(w.x, w.y);
      const TPoint3D q = TransformPoint(TPoint3D(w.x, w.y, 0), s.Matrix);
      EXPECT_NEAR(q.x, 10 + (w.x + 5) * 20, 1e-3) << flip;
      EXPECT_NEAR(q.y, flip ? 219 - (w.y - 10) * 5 : 20 + (w.y - 10) * 5, 1e-3) << flip;
      EXPECT_EQ(p.x, static_cast<int>(std::trunc(q.x)));
      const TPoint2D back = s.ScreenToWorld(p.x, p.y);
      // Truncation loses less than one pixel, which is 1/20 of a unit across and 1/5 down.
      EXPECT_LE(std::fabs(back.x - w.x), 1.0f / 20) << flip;
      EXPECT_LE(std::fabs(back.y - w.y), 1.0f / 5) << flip;
    }
  }
}

TEST(T2DToScreen, ScreenRectChangeKeepsTheWindowAndAZeroWindowKeepsTheMapping) {
  T2DToScreen s(0, 0, 10, 10, 0, 0, 99, 99);
  const TRect old = s.SetScreenRect(0, 0, 199, 49);
  EXPECT_EQ(old, TRect(0, 0, 99, 99));
  EXPECT_FLOAT_EQ(s.PixelScale.x, 20.0f);
  EXPECT_FLOAT_EQ(s.PixelScale.y, 5.0f);
  // x is 5 * 20 = 100 and y is 49 - 5 * 5 = 24, so the Y axis is flipped without FlipY being set.
  EXPECT_EQ(s.WorldToScreen(5, 5), TPoint(100, 24));

  // Both extents are divisors: an empty window leaves everything as it was.
  for (const auto& bad : {TPoint2D(0, 10), TPoint2D(10, 0), TPoint2D(NAN, 10)}) {
    s.SetWorldRect(1, 2, bad.x, bad.y);
    TPoint2D o, sz;
    s.GetWorld(o, sz);
    // The origin passed with the bad extents was (1, 2). It must be refused together with them, or
    // the window would be half changed.
    EXPECT_EQ(o.x, 0.0f);
    EXPECT_EQ(sz.x, 10.0f);
    EXPECT_EQ(s.WorldToScreen(5, 5), TPoint(100, 24));
  }
}

TEST(TProject, AnglesOfTheSettersComeZFirst) {
  TProject p;
  ExpectPoint(p.Angles, -45 * kDeg, 0, -135 * kDeg);
  ExpectPoint(p.Scale, 1, 1, 1);
  // The setter takes Z, Y, X in degrees, while Angles keeps them as x, y, z in radians.
  p.SetRotation(30, 20, 10);
  ExpectPoint(p.Angles, 10 * kDeg, 20 * kDeg, 30 * kDeg);
  // Takes the Z angle first and then the X angle.
  p.SetViewAngles(-135, -45);  // the Y angle stays
  ExpectPoint(p.Angles, -45 * kDeg, 20 * kDeg, -135 * kDeg);
}

struct TTurnCase {
  float z, y, x;         // degrees, in the setter's order
  TPoint3D in, expected; // centre (1, 2, 3)
};

// Rotations about the centre, Z first, then Y, then X (row vectors).
const TTurnCase kTurns[] = {
    {0, 0, 0, {2, 2, 3}, {2, 2, 3}},
    {90, 0, 0, {2, 2, 3}, {1, 3, 3}},   // (1,0,0) -> (0,1,0)
    {0, 0, 90, {1, 3, 3}, {1, 2, 4}},   // (0,1,0) -> (0,0,1)
    {90, 0, 90, {2, 2, 3}, {1, 2, 4}},  // Z then X: (1,0,0) -> (0,1,0) -> (0,0,1)
    {0, 90, 0, {1, 2, 4}, {2, 2, 3}},   // (0,0,1) -> (1,0,0)
    {0, 0, 0, {1, 2, 3}, {1, 2, 3}},    // the centre stays
    {45, 30, 60, {1, 2, 3}, {1, 2, 3}},
};

TEST(TProject, TurnsAboutTheCentreZThenYThenX) {
  // A new object for each case, so no turn builds on an earlier one.
  for (const auto& c : kTurns) {
    TProject p;
    p.SetCenter(TPoint3D(1, 2, 3));
    p.SetRotation(c.z, c.y, c.x);
    const TPoint3D q = TransformPoint(c.in, p.Matrix);
    SCOPED_TRACE(testing::Message() << c.z << " " << c.y << " " << c.x);
    ExpectPoint(q, c.expected.x, c.expected.y, c.expected.z);
  }
}

TEST(TProject, ScalesAboutTheCentreBeforeTurning) {
  TProject p;
  p.Scale = TPoint3D(2, 3, 1);
  const TPoint3D old = p.SetCenter(TPoint3D(1, 2, 3));  // rebuilds with the scale
  ExpectPoint(old, 0, 0, 0);
  p.SetRotation(90, 0, 0);
  // (1, 1, 0) from the centre, scaled to (2, 3, 0), turned to (-3, 2, 0)
  ExpectPoint(TransformPoint(TPoint3D(2, 3, 3), p.Matrix), -2, 4, 3);
}

TEST(TProject, SetRangeCentresBetweenTheCorners) {
  TProject p;
  p.SetRange(TPoint3D(-1, 0, 2), TPoint3D(3, 4, 6));
  // The centre is half the sum of the corners, for example (-1 + 3) / 2 = 1 in x.
  ExpectPoint(p.Center, 1, 2, 4);
  TPoint3D a, b;
  p.GetRange(a, b);
  ExpectPoint(a, -1, 0, 2);
  ExpectPoint(b, 3, 4, 6);
}

TEST(TG3DMat, DefaultViewSeesTheUnitCubeFromAbove) {
  TG3DMat v;
  ExpectPoint(v.Angles, 0, 0, 0);
  ExpectPoint(v.Center, 0.5f, 0.5f, 0.5f);
  TPoint2D o, s;
  v.GetWorld(o, s);
  // The diagonal of the unit cube. The window is a square with this side, centred on the middle of
  // the cube.
  const float d = std::sqrt(3.0f);
  EXPECT_NEAR(o.x, 0.5f - d / 2, 1e-5);
  EXPECT_NEAR(o.y, 0.5f - d / 2, 1e-5);
  EXPECT_NEAR(s.x, d, 1e-5);
  EXPECT_NEAR(s.y, d, 1e-5);
  EXPECT_EQ(v.Screen, TRect(0, 0, 200, 200));
  EXPECT_NE(v.FlipY, 0);
  // The centre lands in the middle of the screen; +Y goes up.
  TPoint c, up;
  v.ProjectPoint(TPoint3D(0.5f, 0.5f, 0.5f), c);
  v.ProjectPoint(TPoint3D(0.5f, 1.0f, 0.5f), up);
  EXPECT_EQ(c, v.WorldToScreen(0.5f, 0.5f));
  // Edges 0 to 200 make 201 pixels, so the middle falls on a half pixel: about 100.5 across and
  // 99.5 down before truncation. Hence the tolerance of 1.
  EXPECT_NEAR(c.x, 100, 1);
  EXPECT_NEAR(c.y, 100, 1);
  EXPECT_LT(up.y, c.y);
}

TEST(TG3DMat, SetRangeFitsASquareWindowOfTheDiagonal) {
  TG3DMat v;
  v.SetRange(TPoint3D(0, 0, 0), TPoint3D(3, 4, 0));
  ExpectPoint(v.Center, 1.5f, 2, 0);
  TPoint2D o, s;
  v.GetWorld(o, s);
  // The diagonal is the root of 9 + 16, so 5, and half of it is taken from the centre: 1.5 - 2.5 =
  // -1 and 2 - 2.5 = -0.5.
  EXPECT_FLOAT_EQ(o.x, -1);
  EXPECT_FLOAT_EQ(o.y, -0.5f);
  EXPECT_FLOAT_EQ(s.x, 5);
  EXPECT_FLOAT_EQ(s.y, 5);
  // Every corner of the range stays on the screen in any rotation.
  for (const float z : {0.0f, 37.0f, 90.0f, 135.0f}) {
    // A turn about the centre leaves each corner 2.5 units away from it, which is half the
    // window's side, so no angle can carry a corner beyond the window.
    v.SetRotation(z, 20, -60);
    for (const auto& corner : {TPoint3D(0, 0, 0), TPoint3D(3, 0, 0), TPoint3D(0, 4, 0),
                               TPoint3D(3, 4, 0)}) {
      TPoint p;
      v.ProjectPoint(corner, p);
      // the window's edges map to -1 and 201 at worst
      EXPECT_GE(p.x, -1);
      EXPECT_LE(p.x, 201);
      EXPECT_GE(p.y, -1);
      EXPECT_LE(p.y, 201);
    }
  }
}

TEST(TG3DMat, ProjectionGoesThroughTheTurnThenTheWindow) {
  TG3DMat v;
  v.SetScreenRect(0, 0, 100, 100);
  v.SetRange(TPoint3D(-10, -10, -10), TPoint3D(10, 10, 10));
  TPoint c;
  v.ProjectPoint(v.Center, c);
  EXPECT_EQ(c, v.WorldToScreen(v.Center.x, v.Center.y));
  // Front view (-90 degrees about X): +Z goes up on the screen, Y is depth.
  v.SetRotation(0, 0, -90);
  TPoint up, deep;
  // The turn takes (0, 0, 5) to (0, 5, 0), so it lands where the flat point (0, 5) does. The point
  // on the Y axis below moves only in depth and falls on the centre.
  v.ProjectPoint(TPoint3D(0, 0, 5), up);
  v.ProjectPoint(TPoint3D(0, 7, 0), deep);
  EXPECT_EQ(up, v.WorldToScreen(0, 5));
  EXPECT_EQ(deep, c);
  // The product is the two matrices one after the other.
  const TPoint3D p(3, -2, 4);
  // Both base classes have a Matrix, so the names must be qualified. Points are row vectors, hence
  // the turn is applied first and the window second.
  const TPoint3D twice = TransformPoint(TransformPoint(p, v.TProject::Matrix), v.T2DToScreen::Matrix);
  const TPoint3D once = TransformPoint(p, v.Combined);
  ExpectPoint(once, twice.x, twice.y, twice.z, 1e-3f);
}

// Every setter of the view leaves Combined in step with the two matrices.
TEST(TG3DMat, EverySetterRefreshesTheCombinedMatrix) {
  struct TStep {
    const char* name;
    void (*apply)(TG3DMat&);
  };
  const TStep steps[] = {
      {"SetScreenRect", [](TG3DMat& v) { v.SetScreenRect(10, 10, 309, 209); }},
      {"SetCenter", [](TG3DMat& v) { v.SetCenter(TPoint3D(4, 5, 6)); }},
      {"SetViewAngles", [](TG3DMat& v) { v.SetViewAngles(-135, -45); }},
      {"SetRotation", [](TG3DMat& v) { v.SetRotation(10, 20, 30); }},
      {"SetWorldRect", [](TG3DMat& v) { v.SetWorldRect(-3, -4, 8, 6); }},
      {"SetWorldBox", [](TG3DMat& v) { v.SetWorldBox(0.5f, 0, 10.5f, 120); }},
      {"SetRange", [](TG3DMat& v) { v.SetRange(TPoint3D(1, 1, 1), TPoint3D(2, 3, 4)); }},
  };
  for (const auto& s : steps) {
    // A new view for each step, so that a setter that leaves Combined stale is not covered up by
    // one called before it.
    TG3DMat v;
    s.apply(v);
    const TPoint3D p(1.25f, 2.5f, 3.75f);
    const TPoint3D expected =
        TransformPoint(TransformPoint(p, v.TProject::Matrix), v.T2DToScreen::Matrix);
    TPoint out;
    v.ProjectPoint(p, out);
    // ProjectPoint gives whole pixels while the expected value keeps its fraction, so they may
    // differ by up to one.
    EXPECT_NEAR(out.x, expected.x, 1.0) << s.name;
    EXPECT_NEAR(out.y, expected.y, 1.0) << s.name;
  }
}

TEST(TG3DMat, WorldBoxOfAChartCoversItsCategories) {
  TG3DMat v;
  v.SetScreenRect(0, 0, 99, 49);
  // The arguments are two corners, not an origin and a size as in SetWorldRect: the width is 10.5
  // - 0.5 = 10.
  v.SetWorldBox(0.5f, 0, 10.5f, 200);  // 10 categories, 200 counted
  TPoint2D o, s;
  v.GetWorld(o, s);
  EXPECT_FLOAT_EQ(o.x, 0.5f);
  EXPECT_FLOAT_EQ(s.x, 10);
  EXPECT_FLOAT_EQ(s.y, 200);
  EXPECT_EQ(v.WorldToScreen(0.5f, 0), TPoint(0, 49));
  // Ten pixels per category give (5.5 - 0.5) * 10 = 50. Fifty rows for 200 counts are 0.25 each,
  // so y is 49 - 25 = 24.
  EXPECT_EQ(v.WorldToScreen(5.5f, 100), TPoint(50, 24));
}

TEST(TruncPixel, TruncatesTowardZeroAndHoldsFarPointsInRange) {
  EXPECT_EQ(TruncPixel(3.9), 3);
  EXPECT_EQ(TruncPixel(-0.5), 0);
  EXPECT_EQ(TruncPixel(-3.9), -3);
  // Converting a double that does not fit into an int is undefined in C++, so large values have to
  // be limited before the conversion.
  EXPECT_EQ(TruncPixel(1e30), MaxPixelCoord);
  EXPECT_EQ(TruncPixel(-1e30), -MaxPixelCoord);
  EXPECT_EQ(TruncPixel(INFINITY), MaxPixelCoord);
  // NaN is neither above nor below a limit, so limiting alone would not catch it; it has a result
  // of its own.
  EXPECT_EQ(TruncPixel(NAN), 0);
}

}  // namespace

// Edge positions between pixels from grey levels.
#include <gtest/gtest.h>

#include <cmath>

#include "core/image/bmp24.h"
#include "imaging/subpixeledge.h"

namespace {

// Dark (40) on the side of the line n . p < d, light (200) on the other,
// by area on a 16 x 16 grid per pixel.
TBmp24 HalfPlane(double nx, double ny, double d) {
  TBmp24 p(64, 64, 200);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      int in = 0;
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
          if (nx * (x + (i + 0.5) / 16 - 0.5) + ny * (y + (j + 0.5) / 16 - 0.5) < d) ++in;
      const int g = static_cast<int>(std::lround(200 - 160 * in / 256.0));
      p.Rows()[y][x] = TRGBPixel(g, g, g);
    }
  return p;
}

TEST(SubPixelEdge, AStraightEdgeIsFoundInAnyDirectionFromAnyPixelNearIt) {
  struct {
    double deg, d;     // the edge's normal and distance from the origin
    double x, y;       // the start, a pixel near the edge
    double dx, dy;     // the direction given, (0, 0) for the gradient's
  } cases[] = {
      {0, 31.3, 31, 20, 0, 0},  {0, 31.3, 33, 20, 0, 0},   {90, 30.75, 20, 30, 0, 0},
      {30, 38.2, 33, 20, 0, 0}, {135, -2.6, 33, 30, 0, 0}, {17, 33.4, 30, 25, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deg);
    const double nx = std::cos(c.deg * M_PI / 180), ny = std::sin(c.deg * M_PI / 180);
    const TBmp24 p = HalfPlane(nx, ny, c.d);
    double x = c.x, y = c.y;
    ASSERT_TRUE(RefineEdgePoint(p, x, y, c.dx, c.dy));
    EXPECT_NEAR(nx * x + ny * y, c.d, 0.02) << "on the edge";
    if (c.dx != 0 || c.dy != 0) {
      EXPECT_NEAR(y, c.y, 1e-9) << "along the direction given";
    }
  }
}

TEST(SubPixelEdge, NoClearEdgeLeavesThePointAlone) {
  const TBmp24 flat(64, 64, 120);
  double x = 30, y = 30;
  EXPECT_FALSE(RefineEdgePoint(flat, x, y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 30);
  // An edge farther off than the profile reaches.
  const TBmp24 far = HalfPlane(1, 0, 50.5);
  EXPECT_FALSE(RefineEdgePoint(far, x, y, 1, 0));
  EXPECT_EQ(x, 30);
  const TBmp24 empty;
  EXPECT_FALSE(RefineEdgePoint(empty, x, y));
}

}  // namespace

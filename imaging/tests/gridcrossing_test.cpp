// Line-grid crossings refined from the grey picture.
#include "imaging/gridcrossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/gridpattern.h"
#include "imaging/tests/synthetic_grids.h"

namespace {

TGridSpec Lines(double width, double spacing, double angle, double blur, double noise) {
  TGridSpec g;
  g.halfWidth = width / 2;
  g.spacing = spacing;
  g.angleDeg = angle;
  g.blur = blur;
  g.noise = noise;
  g.fine = true;  // the pixels average the blurred light exactly
  g.cx = 200.37;
  g.cy = 150.71;
  return g;
}

// The crossings (m, k), m in [0, columns), k in [0, rows), as the finder
// lays them out, each moved by (dx, dy).
TMatrix CrossingsOf(const TGridSpec& g, int m0, int k0, int columns, int rows, double dx, double dy) {
  TMatrix p(columns * rows, 2);
  for (int m = 0; m < columns; ++m)
    for (int k = 0; k < rows; ++k) {
      double x, y;
      g.Point(m0 + m, k0 + k, x, y);
      p[m * rows + k][0] = x + dx;
      p[m * rows + k][1] = y + dy;
    }
  return p;
}

}  // namespace

// Through the finder, as the pattern tools use it: every crossing whose
// lines run on past its neighbours is moved, and lands within the tolerance
// of the drawn one, for thin and wide lines, turned grids, blur and noise.
TEST(GridCrossing, CrossingsOfBlurredAndNoisyGridsLieOnTheirLines) {
  const struct {
    const char* name;
    TGridSpec spec;
    int threshold;
    double tolerance;
  } cases[] = {
      {"sharp, axis-parallel", Lines(3.2, 40, 0, 0, 0), 125, 0.05},
      {"blurred 1, turned 2.5 degrees", Lines(3.2, 40, 2.5, 1.0, 0), 125, 0.05},
      {"thin, blurred 1.5", Lines(2.4, 30, 0, 1.5, 0), 90, 0.05},
      {"wide, blurred 1.5, turned -3 degrees", Lines(5, 50, -3, 1.5, 0), 125, 0.05},
      {"noisy, turned 2.5 degrees", Lines(3.2, 30, 2.5, 0, 6), 125, 0.1},
      {"blurred 1.5, noisy", Lines(3.2, 45, 0, 1.5, 6), 125, 0.1},
      {"wide, blurred 1, noisy, turned 2 degrees", Lines(5, 30, 2, 1.0, 6), 125, 0.1},
      {"thin, blurred 1.5, noisy, turned -2.5 degrees", Lines(2.4, 50, -2.5, 1.5, 6), 90, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TGridSpec& g = c.spec;
    const TImg picture = LineGridPicture(g);
    TMatrix points;
    int columns = 0, rows = 0;
    LocateGridPoints(points, picture, c.threshold, &columns, &rows, true, nullptr, false);
    ASSERT_GT(rows, 2);
    ASSERT_GT(columns, 2);
    const TMatrix found(points);
    const int moved = RefineGridCrossings(picture, points, rows);
    int inner = 0;
    for (int i = 0; i < points.GetRows(); ++i) {
      const double x = found[i][0], y = found[i][1];
      const bool changed = points[i][0] != x || points[i][1] != y;
      if (x > g.spacing && y > g.spacing && x < g.width - 1 - g.spacing && y < g.height - 1 - g.spacing) {
        ++inner;
        EXPECT_TRUE(changed) << "(" << x << ", " << y << ") kept";
      }
      if (changed) {
        EXPECT_LT(DistanceToGrid(g, points[i][0], points[i][1]), c.tolerance) << x << ", " << y;
      }
    }
    EXPECT_GE(moved, inner);
  }
}

// Points given by hand, a third of a pixel off: a crossing whose vertical
// line leaves the picture a few pixels above it, and one given too far from
// its crossing, keep their points; the others are found.
TEST(GridCrossing, CrossingsThatCannotBeMeasuredKeepTheirPoints) {
  TGridSpec g = Lines(3.2, 40, 0, 1.0, 0);
  g.cx = 60.4, g.cy = 5.3;  // the first row of crossings 5 px below the top
  const TImg picture = LineGridPicture(g);
  TMatrix points = CrossingsOf(g, 0, 0, 4, 4, 0.3, -0.2);
  const int farOff = 2 * 4 + 2;  // column 2, row 2
  points[farOff][0] += 2.5;
  const TMatrix given(points);
  RefineGridCrossings(picture, points, 4);
  for (int i = 0; i < points.GetRows(); ++i) {
    SCOPED_TRACE(i);
    if (i % 4 == 0 || i == farOff) {
      EXPECT_EQ(points[i][0], given[i][0]);
      EXPECT_EQ(points[i][1], given[i][1]);
    } else {
      EXPECT_LT(DistanceToGrid(g, points[i][0], points[i][1]), 0.05);
    }
  }
}

// A picture without lines, a point that is not a number (parallel lines
// give one) and a layout that does not divide into columns change nothing.
TEST(GridCrossing, NothingToMeasureChangesNothing) {
  const TGridSpec g = Lines(3.2, 40, 0, 1.0, 0);
  TGridSpec flat = g;
  flat.halfWidth = -1;  // no line anywhere
  flat.noise = 6;
  const TImg empty = LineGridPicture(flat), grid = LineGridPicture(g);
  TMatrix points = CrossingsOf(g, -2, -1, 4, 3, 0.3, -0.2);
  const TMatrix given(points);
  EXPECT_EQ(RefineGridCrossings(empty, points, 3), 0);
  EXPECT_EQ(RefineGridCrossings(grid, points, 5), 0);
  EXPECT_EQ(RefineGridCrossings(grid, points, 0), 0);
  for (int i = 0; i < points.GetRows(); ++i) {
    EXPECT_EQ(points[i][0], given[i][0]);
    EXPECT_EQ(points[i][1], given[i][1]);
  }
  points[4][0] = std::numeric_limits<double>::quiet_NaN();  // column 1, row 1
  EXPECT_EQ(RefineGridCrossings(grid, points, 3), 11);
  EXPECT_TRUE(std::isnan(points[4][0]));
  EXPECT_EQ(points[4][1], given[4][1]);
  TMatrix none(0, 2);
  EXPECT_EQ(RefineGridCrossings(grid, none, 1), 0);
}

#include "imaging/gridpattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/progress.h"
#include "imaging/tests/synthetic_grids.h"

namespace {

struct TPictureCase {
  const char* name;
  TGridSpec spec;
};

TGridSpec Spec(double angle, double noise, double cx, double cy) {
  TGridSpec g;
  g.angleDeg = angle;
  g.noise = noise;
  g.cx = cx;
  g.cy = cy;
  return g;
}

// The points run column by column (x of a column's first point grows from
// column to column, y within a column), their count is columns x rows,
// every point at least 8 px inside the picture lies within 0.1 px of a true
// grid point, and every true point well inside the picture was found.
// (Lines or circles near the edge may add a column or row of their own.)
void ExpectGridPoints(const TGridSpec& g, const TMatrix& pts, int columns, int rows,
                      const TGridTruth& truth) {
  EXPECT_GE(columns, truth.columns);
  EXPECT_LE(columns, truth.columns + 2);
  EXPECT_GE(rows, truth.rows);
  EXPECT_LE(rows, truth.rows + 2);
  ASSERT_EQ(pts.GetRows(), columns * rows);
  for (int i = 0; i < pts.GetRows(); ++i) {
    const double x = pts[i][0], y = pts[i][1];
    if (x < 8 || y < 8 || x > g.width - 9 || y > g.height - 9) continue;
    EXPECT_LT(DistanceToGrid(g, x, y), 0.1) << "point " << i << " at (" << x << ", " << y << ")";
  }
  for (size_t t = 0; t < truth.x.size(); ++t) {
    bool found = false;
    for (int i = 0; i < pts.GetRows() && !found; ++i)
      found = std::hypot(pts[i][0] - truth.x[t], pts[i][1] - truth.y[t]) < 0.1;
    EXPECT_TRUE(found) << "(" << truth.x[t] << ", " << truth.y[t] << ") not found";
  }
  for (int c = 0; c < columns; ++c)
    for (int r = 1; r < rows; ++r)
      EXPECT_GT(pts[c * rows + r][1], pts[c * rows + r - 1][1] + g.spacing / 2);
  for (int c = 1; c < columns; ++c)
    EXPECT_GT(pts[c * rows][0], pts[(c - 1) * rows][0] + g.spacing / 2);
}

}  // namespace

// Axis-parallel lines centred on pixels, lines rotated a few degrees (where
// the binarised widths change along the line), noise, and grids that run
// off the picture on every side.
TEST(GridPattern, LineGridCrossingsWithinATenthOfAPixel) {
  const TPictureCase cases[] = {
      {"axis-parallel", Spec(0, 0, 200, 150)},
      {"rotated 3 degrees", Spec(3, 0, 203.3, 148.6)},
      {"rotated -4 degrees, noisy", Spec(-4, 12, 197.2, 151.7)},
      {"rotated 2 degrees, noisy, cut by every edge", Spec(2, 12, 181.4, 133.9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TImg picture = LineGridPicture(c.spec);
    // Lines whose band lies well inside the picture: the crossings of
    // every such vertical with every such horizontal line.
    const TGridTruth truth = GridPointsInside(c.spec, 12);
    TMatrix pts;
    int columns = -1, rows = -1;
    LocateGridPoints(pts, picture, 125, &columns, &rows, true, nullptr, false);
    ExpectGridPoints(c.spec, pts, columns, rows, truth);
  }
}

TEST(GridPattern, InvertedLineGridIsFoundThroughTheInvertFlag) {
  TGridSpec g = Spec(3, 0, 203.3, 148.6);
  std::swap(g.dark, g.bright);  // dark lines on bright ground
  const TImg picture = LineGridPicture(g);
  const TGridTruth truth = GridPointsInside(g, 12);
  TMatrix pts;
  int columns = 0, rows = 0;
  LocateGridPoints(pts, picture, 125, &columns, &rows, true, nullptr, true);
  ExpectGridPoints(g, pts, columns, rows, truth);
}

TEST(GridPattern, CircleGridCentresWithinATenthOfAPixel) {
  const TPictureCase cases[] = {
      {"axis-parallel", Spec(0, 0, 40.4, 50.3)},
      {"rotated 3 degrees", Spec(3, 0, 45.7, 38.2)},
      {"rotated -2 degrees, noisy", Spec(-2, 15, 38.6, 52.1)},
  };
  for (auto c : cases) {
    c.spec.columns = 9;
    c.spec.rows = 6;
    SCOPED_TRACE(c.name);
    const TImg picture = CircleGridPicture(c.spec);
    const TGridTruth truth = GridPointsInside(c.spec, c.spec.radius + 3);
    TMatrix pts;
    int columns = -1, rows = -1;
    LocateCircleGridPoints(pts, picture, 125, &columns, &rows, nullptr, 64, 1 << 30);
    ExpectGridPoints(c.spec, pts, columns, rows, truth);
  }
}

// Circles cut by the left and top edges are objects of their own with
// shifted centroids; every whole circle is still found in its place.
TEST(GridPattern, CircleGridCutByThePictureEdge) {
  TGridSpec g = Spec(1.5, 8, 4.6, 3.1);  // the first column and row are cut in half
  g.columns = 9;
  g.rows = 6;
  const TImg picture = CircleGridPicture(g);
  TMatrix pts;
  int columns = 0, rows = 0;
  LocateCircleGridPoints(pts, picture, 125, &columns, &rows, nullptr, 64, 1 << 30);
  EXPECT_EQ(columns, 9);
  EXPECT_EQ(rows, 6);
  ASSERT_EQ(pts.GetRows(), columns * rows);
  const TGridTruth whole = GridPointsInside(g, g.radius + 3);
  int matched = 0;
  for (size_t t = 0; t < whole.x.size(); ++t)
    for (int i = 0; i < pts.GetRows(); ++i)
      if (std::hypot(pts[i][0] - whole.x[t], pts[i][1] - whole.y[t]) < 0.1) {
        ++matched;
        break;
      }
  EXPECT_EQ(matched, static_cast<int>(whole.x.size()));
}

TEST(GridPattern, EmptyPictureGivesNoPointsAndZeroCounts) {
  const TImg black(120, 80, 0);
  TMatrix pts(3, 2);
  int columns = 7, rows = 7;
  LocateGridPoints(pts, black, 100, &columns, &rows, true, nullptr, false);
  EXPECT_EQ(pts.GetRows(), 0);
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(rows, 0);

  // A circle grid without objects leaves the counts alone.
  const TImg white(120, 80, 255);
  columns = rows = 7;
  LocateCircleGridPoints(pts, white, 100, &columns, &rows, nullptr, 64, 1 << 30);
  EXPECT_EQ(pts.GetRows(), 0);
  EXPECT_EQ(columns, 7);
}

TEST(GridPattern, SingleCrossIsOnePointAndAdjustLeavesIt) {
  TImg img(100, 80, 0);
  for (int x = 5; x < 95; ++x)
    for (int y = 39; y <= 41; ++y) img.Rows()[y][x] = 255;
  for (int y = 5; y < 75; ++y)
    for (int x = 59; x <= 61; ++x) img.Rows()[y][x] = 255;
  TMatrix pts;
  int columns = 0, rows = 0;
  LocateGridPoints(pts, img, 128, &columns, &rows, true, nullptr, false);
  ASSERT_EQ(pts.GetRows(), 1);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_NEAR(pts[0][0], 60, 1e-9);
  EXPECT_NEAR(pts[0][1], 40, 1e-9);
}

TEST(GridPattern, AdjustNeedsTwoPointsApartInBothDirections) {
  const TImg picture = LineGridPicture(Spec(0, 0, 200, 150));
  TMatrix pts(3, 2);
  const double p[3][2] = {{80.4, 70.2}, {80.9, 110.3}, {120.1, 70.7}};  // dx truncates to 0
  for (int i = 0; i < 3; ++i) pts[i][0] = p[i][0], pts[i][1] = p[i][1];
  const TMatrix same = Adjust(picture, 125, pts);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(same[i][0], p[i][0]);
    EXPECT_EQ(same[i][1], p[i][1]);
  }
  pts[1][0] = 81.9;  // now dx = 1: every point moves onto its crossing
  const TMatrix moved = Adjust(picture, 125, pts);
  EXPECT_NEAR(moved[0][0], 80, 1e-9);
  EXPECT_NEAR(moved[0][1], 70, 1e-9);
  EXPECT_NEAR(moved[2][0], 120, 1e-9);
  EXPECT_NEAR(moved[2][1], 70, 1e-9);
}

TEST(GridPattern, LineFitsFallBackToTheBandsAxis) {
  TImg img(50, 40, 0);
  double line[3];
  FitHLine(img, 10, 15, line);  // no pixel: the middle of the band
  EXPECT_EQ(line[0], 0);
  EXPECT_EQ(line[1], 1);
  EXPECT_EQ(line[2], 12);
  img.Rows()[13][20] = 255;  // one pixel is still too few
  FitHLine(img, 10, 15, line);
  EXPECT_EQ(line[2], 12);
  FitVLine(img, 19, 22, line);
  EXPECT_EQ(line[0], 1);
  EXPECT_EQ(line[1], 0);
  EXPECT_EQ(line[2], 20);
  // Pixels on one vertical line in a horizontal band: singular, the mean y.
  TImg col(50, 40, 0);
  col.Rows()[10][0] = col.Rows()[14][0] = 255;  // x = 0 (the origin's line)
  FitHLine(col, 8, 16, line);
  EXPECT_EQ(line[1], 1);
  EXPECT_EQ(line[2], 12);
  // A sloped line is fitted exactly: y = 0.1 x + 5.
  TImg sloped(100, 40, 0);
  for (int x = 0; x < 100; x += 10) sloped.Rows()[5 + x / 10][x] = 255;
  FitHLine(sloped, 0, 39, line);
  EXPECT_NEAR(line[0] / line[1], -0.1, 1e-12);
  EXPECT_NEAR(line[2] / line[1], 5, 1e-12);
}

TEST(GridPattern, CrossingOfParallelLinesIsNotANumber) {
  TMatrix h(1, 3), v(2, 3);
  const double hl[3] = {0, 1, 10}, v0[3] = {1, 0, 20}, v1[3] = {0, 2, 30};
  for (int k = 0; k < 3; ++k) h[0][k] = hl[k], v[0][k] = v0[k], v[1][k] = v1[k];
  const TMatrix p = GetLineCrossPoint(h, v);
  ASSERT_EQ(p.GetRows(), 2);
  EXPECT_DOUBLE_EQ(p[0][0], 20);
  EXPECT_DOUBLE_EQ(p[0][1], 10);
  EXPECT_TRUE(std::isnan(p[1][0]));
}

TEST(GridPattern, MarksWidenAndPairUp) {
  struct {
    std::vector<int> marked;
    int n;
    std::vector<int> bands;
  } cases[] = {
      {{5, 6}, 20, {4, 8}},       // widened by 1 before and 2 after
      {{1}, 10, {0, 3}},          // the rise at 0 has no earlier index
      {{17}, 20, {16, 19}},       // a run reaching the end is closed there
      {{5, 12}, 20, {4, 7, 11, 14}},
      {{}, 20, {}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> marks(c.n, 0);
    for (int i : c.marked) marks[i] = 122;
    WidenMarks(marks, c.n, 2);
    const TBands b = MarkEdges(marks, c.n);
    std::vector<int> got;
    for (int i = 0; i < b.GetCount(); ++i) got.push_back(b.At(i));
    EXPECT_EQ(got, c.bands) << "first mark " << (c.marked.empty() ? -1 : c.marked[0]);
  }
}

TEST(GridPattern, CircleGridListsRowsTimesColumnsCentroids) {
  // 3 rows x 4 columns of squares, plus a small 13th object that is still
  // big enough to count but lies off the grid's bands.
  TImg img(200, 160, 255);
  auto square = [&](int x0, int y0, int side) {
    for (int y = y0; y < y0 + side; ++y)
      for (int x = x0; x < x0 + side; ++x) img.Rows()[y][x] = 0;
  };
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) square(20 + 40 * c, 20 + 40 * r, 11);
  TMatrix pts;
  int columns = 0, rows = 0;
  LocateCircleGridPoints(pts, img, 128, &columns, &rows, nullptr, 64, 1 << 30);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 3);
  ASSERT_EQ(pts.GetRows(), 12);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      EXPECT_DOUBLE_EQ(pts[c * 3 + r][0], 25 + 40 * c);
      EXPECT_DOUBLE_EQ(pts[c * 3 + r][1], 25 + 40 * r);
    }
}

namespace {
// Records every progress call while it lives.
struct TProgressLog {
  struct TLoop {
    std::string name;
    int count;
    std::vector<int> steps;
    bool ended = false;
  };
  std::vector<TLoop> loops;
  int cancelAfter = -1;  // cancel at the n-th step overall
  int seen = 0;
  TProgressLog() {
    ResetProgressRecord();
    auto& r = ProgressRecord();
    r.BeginHook = [this](const char* name, int count, int) {
      loops.push_back({name, count, {}});
      return 1;
    };
    r.StepHook = [this](int step, const char*) {
      if (!loops.empty()) loops.back().steps.push_back(step);
      return cancelAfter < 0 || ++seen < cancelAfter;
    };
    r.EndHook = [this]() {
      if (!loops.empty()) loops.back().ended = true;
      return 1;
    };
  }
  ~TProgressLog() { ResetProgressRecord(); }
};
}  // namespace

TEST(GridPattern, ProgressOfEveryLoopRisesToItsCount) {
  TProgressLog log;
  const TImg picture = LineGridPicture(Spec(3, 0, 203.3, 148.6));
  TMatrix pts;
  int columns = 0, rows = 0;
  LocateGridPoints(pts, picture, 125, &columns, &rows, true, nullptr, false);
  ASSERT_GT(pts.GetRows(), 0);
  std::vector<std::string> names;
  for (const auto& l : log.loops) {
    names.push_back(l.name);
    ASSERT_FALSE(l.steps.empty()) << l.name;
    EXPECT_TRUE(l.ended) << l.name;
    EXPECT_EQ(l.steps.back(), l.count) << l.name;
    for (size_t i = 1; i < l.steps.size(); ++i) EXPECT_GT(l.steps[i], l.steps[i - 1]) << l.name;
  }
  for (const char* n : {"ThiningHCenter", "ThinningVCenter", "DeNoise", "CutHLine", "CutVLine",
                        "Erase Center", "GetHEqu", "GetVEqu", "GetLineCrossPoint", "Adjust"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  // The windows of Adjust report nothing of their own.
  EXPECT_EQ(names.back(), "Adjust");
}

TEST(GridPattern, CancelledAdjustKeepsTheUnvisitedPoints) {
  const TImg picture = LineGridPicture(Spec(3, 0, 203.3, 148.6));
  TMatrix found;
  int columns = 0, rows = 0;
  FindGridPoints(found, picture, 125, &columns, &rows, nullptr);
  ASSERT_GT(found.GetRows(), 4);
  TProgressLog log;
  log.cancelAfter = 3;  // points 0 and 1 are adjusted, then the loop stops
  const TMatrix adjusted = Adjust(picture, 125, found);
  for (int i = 2; i < found.GetRows(); ++i) {
    EXPECT_EQ(adjusted[i][0], found[i][0]);
    EXPECT_EQ(adjusted[i][1], found[i][1]);
  }
  EXPECT_TRUE(log.loops.back().ended);
  EXPECT_NE(log.loops.back().steps.back(), log.loops.back().count);  // no false "done"
}

// Each chart kind drawn on a picture: its centre line, limits and points are
// found at their pixels, in their colours.
#include "spc/chartdraw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spc/tests/spc_fixture.h"

namespace {

// Pixels are compared for exact equality, so these must be the very colours the drawing code uses.
constexpr TColor Blue = RGB(0, 0, 255), Green = RGB(0, 128, 0), Red = RGB(255, 0, 0),
                 Black = RGB(0, 0, 0);

// A white picture with the whole chain from image to world coordinates. Canvas points to Image,
// and World to Canvas and View, so the members must keep this order, and a copy would still refer
// to the members of the original.
struct TChartPicture {
  TChartPicture() : Image(400, 300, QImage::Format_RGB32) { Image.fill(Qt::white); }
  QImage Image;
  TCanvas Canvas{&Image};
  TG3DMat View;
  TWorldCanvas World{&Canvas, &View};

  // Gives the pixel of a world point through the current View. The drawing functions set the world
  // window, so call this only after drawing; before that the result does not match the chart.
  TPoint At(float x, float y) {
    TPoint p;
    World.ToScreen(TPoint2D(x, y), p);
    return p;
  }
  // Pixels of colour c in row y between x0 and x1.
  int RowCount(int y, int x0, int x1, TColor c) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += Canvas.Pixel(x, y) == c;
    return n;
  }
  // Whether a pixel of colour c lies within r pixels of p.
  bool Near(TPoint p, TColor c, int r = 3) {
    for (int y = p.y - r; y <= p.y + r; ++y)
      for (int x = p.x - r; x <= p.x + r; ++x)
        if (Canvas.Pixel(x, y) == c) return true;
    return false;
  }
  // Counts exact matches over the whole picture, so blended edge pixels are left out.
  int CountOf(TColor c) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) n += Canvas.Pixel(x, y) == c;
    return n;
  }
};

// Makes one attribute sample per pair of defects and number inspected. The categories just cycle
// through 0, 1 and 2.
TSpcTest CountTest(const std::vector<std::pair<float, float>>& samples) {
  TSpcTest t = MakeTest("A", {});
  int i = 0;
  for (const auto& [d, n] : samples) t.AddCount(TCount(TMyTime(), d, n, std::to_string(i++ % 3)));
  return t;
}

std::vector<float> Drift(int count) {
  std::vector<float> v;
  // A repeatable scatter of at most 0.05 around 10, plus a slow rise of 0.001 per value, so that
  // the subgroups differ and have ranges above zero.
  for (int i = 0; i < count; ++i) v.push_back(10.0f + 0.01f * ((i * 7) % 11 - 5) + 0.001f * i);
  return v;
}

}  // namespace

TEST(SpcChartDraw, AttributesChartsShowTheirLinesAndPoints) {
  // One lot far above the others lands outside its limits.
  TSpcTest t = CountTest({{3, 100}, {5, 120}, {4, 80}, {12, 100}, {2, 90}, {4, 110}});
  std::vector<std::unique_ptr<TCounterChartData>> charts;
  charts.push_back(std::make_unique<TPChartData>());
  charts.push_back(std::make_unique<TPnChartData>());
  charts.push_back(std::make_unique<TCChartData>());
  charts.push_back(std::make_unique<TUChartData>());
  for (auto& d : charts) {
    SCOPED_TRACE(d->GetTitle());
    d->SetData(0, &t);
    TChartPicture pic;
    pic.View.SetScreenRect(40, 20, 330, 270);
    DrawCounterChart(pic.World, pic.View, *d);
    const int n = d->Points.GetCount();
    ASSERT_EQ(n, 6);
    // The centre line and each sample's limits, as dotted steps.
    const TPoint c0 = pic.At(0, d->CenterList.At(0)), c1 = pic.At(n, d->CenterList.At(0));
    EXPECT_GE(pic.RowCount(c0.y, c0.x + 1, c1.x - 1, Blue), (c1.x - c0.x) / 3);
    // Sample k is plotted at x = k, while its limits run as a step from k - 1 to k; the lists
    // themselves start at 0.
    for (int k = 1; k <= n; ++k) {
      for (float y : {d->UpperList.At(k - 1), d->LowerList.At(k - 1)}) {
        const TPoint a = pic.At(k - 1, y), b = pic.At(k, y);
        EXPECT_GE(pic.RowCount(a.y, a.x + 2, b.x - 2, Blue), 3) << "limit of sample " << k;
      }
      const float p = d->Points.At(k - 1);
      const bool outside = p > d->UpperList.At(k - 1) || p < d->LowerList.At(k - 1);
      // The fourth lot is only just outside in each kind. With 30 defects in 600 pieces the upper
      // limits there are about 0.115 for P and 0.117 for U against 0.12, and 11.5 for Pn and 11.7
      // for C against 12. Changing any lot can move it back inside.
      EXPECT_EQ(outside, k == 4);
      EXPECT_TRUE(pic.Near(pic.At(k, p), outside ? Red : Black, 2)) << "point " << k;
    }
    EXPECT_GT(pic.CountOf(Green), 20);  // segments within limits
    EXPECT_GT(pic.CountOf(Red), 10);    // the segment to the lot outside
  }
}

TEST(SpcChartDraw, AttributesChartOfEqualLimitsStillHasARange) {
  TSpcTest t = CountTest({{0, 100}, {0, 100}});
  // Without defects, the centre and both limits fall on 0. The window still needs a height above
  // zero, or the points could not be mapped to rows.
  TCChartData d;
  d.SetData(0, &t);  // centre 0, limits 0
  TChartPicture pic;
  pic.View.SetScreenRect(40, 20, 330, 270);
  DrawCounterChart(pic.World, pic.View, d);
  TPoint2D origin, size;
  pic.View.GetWorld(origin, size);
  EXPECT_NEAR(size.y, 0.00004 / 2, 1e-9);  // limits 0 and 0, a quarter of the span either side
  EXPECT_TRUE(pic.Near(pic.At(1, 0), Black, 2));
}

TEST(SpcChartDraw, VariablesPanelsOfEveryKind) {
  std::vector<float> v = Drift(60);
  // Drift gives 9.972 here. In the subgroup of five at indices 20 to 24, the change lifts the mean
  // by about 0.086 but the median only from 10.011 to 10.043.
  v[22] = 10.4f;  // beyond the limits of every kind
  TSpcTest t = MakeTest("T", v);
  struct {
    // A function per kind instead of an object, so each chart is made inside the loop and owned by
    // the unique_ptr there.
    std::function<TNumberChartData*()> make;
    int n;
  } kinds[] = {{[] { return new TXRChartData; }, 5},  {[] { return new TXmRChartData; }, 5},
               {[] { return new TXRmChartData; }, 2}, {[] { return new TXSChartData; }, 4},
               {[] { return new TXS1ChartData; }, 4}, {[] { return new TCapbilityChartData; }, 3}};
  for (auto& k : kinds) {
    std::unique_ptr<TNumberChartData> d(k.make());
    SCOPED_TRACE(d->GetTitle());
    d->SetData(k.n, &t);
    for (bool upper : {true, false}) {
      SCOPED_TRACE(upper ? "X panel" : "spread panel");
      TChartPicture pic;
      pic.View.SetScreenRect(65, 20, 330, 140);
      DrawNumberChart(pic.World, pic.View, *d, upper);
      const TMapArr<float>& list = upper ? d->SubCenters : d->SubSpreads;
      // The upper panel pairs SubCenters with entry 0 of the limit lists, the lower one SubSpreads
      // with entry 1. Mixing them would check points against the limits of the other panel.
      const int e = upper ? 0 : 1, n = list.GetCount();
      ASSERT_GT(n, 2);
      const float u = d->UpperList.At(e), l = d->LowerList.At(e);
      for (float y : {u, d->CenterList.At(e), l}) {
        const TPoint a = pic.At(0, y), b = pic.At(n, y);
        EXPECT_GE(pic.RowCount(a.y, a.x + 1, b.x - 1, Red), (b.x - a.x) / 3) << y;
      }
      bool anyOutside = false;
      for (int i = 1; i <= n; ++i) {
        const float p = list.At(i - 1);
        const TPoint at = pic.At(i, p);
        // The mapping takes the window's top to the row above the rectangle.
        EXPECT_TRUE(at.y >= 18 && at.y <= 140) << "point " << i << " inside the panel, row " << at.y;
        EXPECT_TRUE(pic.Near(at, Black, 2)) << "point " << i;
        anyOutside = anyOutside || p > u || p < l;
      }
      // The value far out is plotted inside the panel (the median passes it by).
      if (upper && d->Type != ctXmR) {
        EXPECT_TRUE(anyOutside);
      }
    }
  }
}

TEST(SpcChartDraw, VariablesPanelWithCoincidingLimits) {
  // Equal values make each range 0, so the limits of the X panel meet at 5 and those of the spread
  // panel at 0.
  TSpcTest t = MakeTest("T", std::vector<float>(20, 5.0f), 5, 6, 4);
  TXRChartData d;
  d.SetData(5, &t);
  for (bool upper : {true, false}) {
    TChartPicture pic;
    pic.View.SetScreenRect(65, 20, 330, 140);
    DrawNumberChart(pic.World, pic.View, d, upper);
    TPoint2D origin, size;
    pic.View.GetWorld(origin, size);
    // 10 % of the centre around it, then a quarter of that on each side;
    // with a centre of 0 the range is 2e-8.
    EXPECT_NEAR(size.y, upper ? 0.5 * 1.5 : 2e-8 * 1.5, upper ? 1e-5 : 1e-12);
    EXPECT_TRUE(pic.Near(pic.At(2, upper ? d.SubCenters.At(1) : d.SubSpreads.At(1)), Black, 2));
  }
}

TEST(SpcChartDraw, ParetoBarsAndCumulativeMarks) {
  TSpcTest t = MakeTest("A", {});
  const char* cats[] = {"a", "b", "a", "c", "a", "b"};
  const float defects[] = {10, 6, 10, 4, 10, 6};
  for (int i = 0; i < 6; ++i) t.AddCount(TCount(TMyTime(), defects[i], 100, cats[i]));
  TPoLaChartData d;
  d.SetData(0, &t);  // a 30, b 12, c 4
  for (bool marks : {false, true}) {
    TChartPicture pic;
    pic.View.SetScreenRect(40, 20, 360, 270);
    // Differs from the blue, red and black used elsewhere, so a hit can only come from the bar
    // filling.
    const TColor bar = RGB(0, 0, 200);
    DrawParetoChart(pic.World, pic.View, d, bar, bsSolid, marks, 2);
    const float totals[] = {30, 12, 4};
    float s = 0;
    for (int i = 1; i <= 3; ++i) {
      // The running sum goes 30, 42, 46 and is marked half a unit to the right of each bar. The
      // marks are expected for both values of the flag, so the flag does not switch them off.
      s += totals[i - 1];
      const TPoint mid = pic.At(i, totals[i - 1] / 2);
      EXPECT_EQ(pic.Canvas.Pixel(mid.x + 5, mid.y), bar) << "bar " << i;
      const TPoint top = pic.At(i, totals[i - 1]);
      EXPECT_TRUE(pic.Near(TPoint(top.x + 10, top.y), Black, 2)) << "bar top " << i;
      const TPoint cum = pic.At(i + 0.5f, s);
      EXPECT_EQ(pic.Canvas.Pixel(cum.x - 2, cum.y + 2), Red) << "cumulative mark " << i;
    }
  }
  // 65.21739 is the share of category a in per cent, 30 / 46, rounded to two decimals; a whole
  // number keeps its two zeros.
  EXPECT_EQ(FormatShare(65.21739), "(65.22%)");
  EXPECT_EQ(FormatShare(100), "(100.00%)");
}

TEST(SpcChartDraw, EmptyListsDrawNothing) {
  TChartPicture pic;
  pic.View.SetScreenRect(40, 20, 330, 270);
  // No SetData call, so there are no points. Even a frame or an axis would lower the count of
  // 120,000 white pixels.
  TPChartData p;
  DrawCounterChart(pic.World, pic.View, p);
  TPoLaChartData pareto;
  DrawParetoChart(pic.World, pic.View, pareto, clBlack, bsSolid, true, 1);
  TXRChartData xr;
  DrawNumberChart(pic.World, pic.View, xr, true);
  EXPECT_EQ(pic.CountOf(clWhite), 400 * 300);
}

TEST(SpcChartDraw, ParetoValueDivisions) {
  const struct {
    float total;
    int divisions;
  } cases[] = {{100, 11}, {29, 29}, {30, 10}, {0.5f, 1}, {3e9f, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    TSpcTest t = MakeTest("A", {});
    // A single category makes the total of the chart equal to its one bar.
    t.AddCount(TCount(TMyTime(), c.total, 1e10f, "x"));
    TPoLaChartData d;
    d.SetData(0, &t);
    TChartPicture pic;
    pic.View.SetScreenRect(40, 20, 360, 270);
    DrawParetoChart(pic.World, pic.View, d, clBlue, bsSolid, false, 0);
    // One tick a division on the left axis, from the bottom to the top.
    int ticks = 0;
    // Column 37 lies three pixels left of the chart rectangle, so it crosses the ticks but not the
    // axis line. Both ends carry a tick, hence 12 ticks for 11 divisions.
    for (int y = 0; y < 300; ++y) ticks += pic.Canvas.Pixel(37, y) == Black;
    EXPECT_EQ(ticks, c.divisions + 1);
  }
}

// The chart view: kinds, binding by index, the picture and its panels,
// resizing, and the spreadsheet export.
#include "spc/vcl/counterchartvcl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <cstdio>
#include <sstream>

#include "geometry/vcl/solidobjdlgs.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

using spc_widget_test::TSpcDocument;

bool IsWhite(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }

// Rows (or columns) in which a whole straight frame edge is drawn.
bool HasHLine(const QImage& img, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x)
    if (IsWhite(img, x, y)) return false;
  return true;
}
bool HasVLine(const QImage& img, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    if (IsWhite(img, x, y)) return false;
  return true;
}

void FillTest(TSpcDocument& d, int parts) {
  d.Bind(1, {{0, 0}});
  for (int k = 0; k < parts; ++k) d.Measure({10.0f + 0.01f * float((k * 7) % 11 - 5)});
}

}  // namespace

TEST(CounterChartVcl, KindsMakeTheirChartData) {
  TCounterChartVCL view;
  EXPECT_EQ(view.GetFigKind(), PChart);
  EXPECT_EQ(view.GetSampleNo(), 5);
  EXPECT_EQ(view.GetSpcTestIndex(), 0);
  ASSERT_NE(dynamic_cast<TPChartData*>(view.GetChartData()), nullptr);
  struct {
    int kind;
    ECounterFig stored;
    bool variables;
  } cases[] = {{XRChart, XRChart, true}, {XSChart, XSChart, true}, {PoLaChart, PoLaChart, false},
               {CapbilityChart, CapbilityChart, true}, {12, PChart, false}, {-1, PChart, false}};
  for (const auto& c : cases) {
    view.SetFig(c.kind);
    EXPECT_EQ(view.GetFigKind(), c.stored) << c.kind;
    EXPECT_EQ(view.GetNumberData() != nullptr, c.variables) << c.kind;
  }
  view.SetFig(12);
  EXPECT_NE(dynamic_cast<TPChartData*>(view.GetChartData()), nullptr);
}

TEST(CounterChartVcl, TheBoundTestIsDrawnInTwoPanels) {
  TSpcDocument d;
  FillTest(d, 25);
  TCounterChartVCL view;
  view.resize(400, 300);
  int refreshed = 0;
  view.OnSpcChartRefresh = [&](TCounterChartVCL* v) {
    EXPECT_EQ(v, &view);
    ++refreshed;
  };
  view.SetFig(XRChart);
  view.SetTestIndex(-1);
  view.SetPrgSpcVcl(&d.spc);
  // Index -1: nothing bound, an empty picture, no refresh event.
  EXPECT_EQ(view.GetTest(), nullptr);
  EXPECT_EQ(refreshed, 0);
  view.ForcePaint();
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x < 400; x += 7) ASSERT_TRUE(IsWhite(view.Picture(), x, y)) << x << "," << y;

  view.SetTestIndex(0);
  EXPECT_EQ(view.GetTest(), &d.spc.GetSpcObj()->Tests.At(0));
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(view.GetNumberData()->SubCenters.GetCount(), 5);
  const QImage& img = view.Picture();
  ASSERT_EQ(img.size(), QSize(400, 300));
  // The X panel (65, 20, 330, 120) and the spread panel (65, 150, 330, 270) framed.
  EXPECT_TRUE(HasVLine(img, 65, 20, 120));
  EXPECT_TRUE(HasVLine(img, 65, 150, 270));
  EXPECT_TRUE(HasHLine(img, 120, 65, 330));
  // (the frames' bottom edges lie on the panels' bottom rows)
  EXPECT_TRUE(HasHLine(img, 270, 65, 330));
  EXPECT_TRUE(IsWhite(img, 200, 123) && IsWhite(img, 200, 273));
  // Nothing between the panels but the labels on the left.
  for (int x = 70; x < 330; ++x) EXPECT_TRUE(IsWhite(img, x, 135)) << x;

  // An index beyond the tests leaves the chart as it was.
  view.SetTestIndex(3);
  EXPECT_EQ(view.GetTest(), &d.spc.GetSpcObj()->Tests.At(0));
  EXPECT_EQ(refreshed, 1);

  // A new size repaints on the next paint; the same size reuses the picture.
  const qint64 key = view.Picture().cacheKey();
  view.grab();
  EXPECT_EQ(view.Picture().cacheKey(), key);
  view.resize(500, 320);
  view.grab();
  EXPECT_EQ(view.Picture().size(), QSize(500, 320));

  // A program opened in place of the old one: the next paint draws the
  // test now at the index, not the one that is gone.
  {
    QTemporaryDir dir;
    TScriptedDialogsScope script;
    const std::string path = dir.filePath("p.spr").toStdString();
    ASSERT_TRUE(d.spc.SaveAs(path));
    view.SetTestIndex(0);
    script->ExpectMessageBox(IDNO);
    ASSERT_TRUE(d.spc.Open(path));
    view.resize(420, 320);
    view.grab();
    EXPECT_EQ(view.GetTest(), &d.spc.GetSpcObj()->Tests.At(0));
    EXPECT_EQ(view.GetNumberData()->Test, view.GetTest());
    // Beyond the new tests: nothing bound, no pointer kept.
    view.SetTestIndex(5);
    d.spc.New();
    view.grab();
    view.resize(400, 300);
    view.grab();
    EXPECT_EQ(view.GetTest(), nullptr);
    EXPECT_EQ(view.GetNumberData()->Test, nullptr);
    view.SetTestIndex(0);
  }

  // Removing the component unbinds the view.
  {
    TSpcDocument other;
    FillTest(other, 10);
    view.SetPrgSpcVcl(&other.spc);
    view.SetTestIndex(0);
    EXPECT_EQ(view.GetTest(), &other.spc.GetSpcObj()->Tests.At(0));
  }
  EXPECT_EQ(view.GetSpcVcl(), nullptr);
  EXPECT_EQ(view.GetTest(), nullptr);
  view.ForcePaint();
}

TEST(CounterChartVcl, AttributesAndBackgroundKindsDraw) {
  TSpcDocument d;
  FillTest(d, 10);
  for (int i = 0; i < 6; ++i)
    d.spc.GetSpcObj()->Tests.At(0).AddCount(TCount(TMyTime(), float(i % 3 + 1), 50.0f, std::to_string(i % 3)));
  TCounterChartVCL view;
  view.resize(300, 200);
  view.SetPrgSpcVcl(&d.spc);
  for (int kind : {PChart, PoLaChart, StraightChart}) {
    view.SetFig(kind);
    int dark = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) dark += !IsWhite(view.Picture(), x, y);
    if (kind == StraightChart)
      EXPECT_EQ(dark, 0);
    else
      EXPECT_GT(dark, 200) << kind;
  }
}

namespace {

// A program of one variables test and one attributes test whose labels are
// wide: limits of 4 decimals, fractions, a Pareto total of 162.
void FillWide(TSpcDocument& d) {
  d.Bind(1, {{0, 0}}, 74.0f, 74.05f, 73.95f);
  TSpcTest& t = d.spc.GetSpcObj()->Tests.At(0);
  t.Feature.Decimals = 3;
  d.spc.GetSpcObj()->Features.At(0).Decimals = 3;
  for (int k = 0; k < 60; ++k) d.Measure({74.0f + 0.003f * float((k * 7) % 11 - 5)});
  const int defects[] = {50, 62, 30, 12, 8};
  for (int k = 0; k < 5; ++k) t.AddCount(TCount(TMyTime(), float(defects[k]), 100.0f, std::to_string(k)));
  // A long run: the x labels must keep apart.
  for (int k = 0; k < 95; ++k) t.AddCount(TCount(TMyTime(), float(30 + k % 7), 100.0f, std::to_string(k % 5)));
}

int InkOutside(const QImage& img, const QRect& box) {
  int n = 0;
  QRect where;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (!box.contains(x, y) && !IsWhite(img, x, y)) ++n, where |= QRect(x, y, 1, 1);
  if (n && !box.isEmpty() && box.width() > 1)
    ADD_FAILURE() << "ink outside at " << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
  return n;
}

}  // namespace

// Printed at 300 dpi with a 10 point font, every kind's labels stay inside
// its picture, and the lower panel's title clears the upper panel's labels.
TEST(CounterChartVcl, PrintedLabelsAreWhole) {
  TSpcDocument d;
  FillWide(d);
  const int w = 1200, h = 900, m = 400;
  for (ECounterFig kind : {PChart, PnChart, UChart, CChart, PoLaChart, XRChart, XmRChart, XRmChart, XSChart,
                           XS1Chart}) {
    SCOPED_TRACE(int(kind));
    TCounterChartVCL view;
    view.resize(400, 300);
    view.SetTextMark(kind == PoLaChart);
    view.SetFig(kind);
    view.SetPrgSpcVcl(&d.spc);
    view.SetTestIndex(0);
    // The picture's place w x h on a larger white page: a label drawn
    // beyond the place would be cut off on paper.
    QImage page(w + 2 * m, h + 2 * m, QImage::Format_RGB32);
    page.fill(Qt::white);
    TCanvas canvas(&page);
    canvas.Font->SetHeight(-int(std::lround(10 * 300 / 72.0)));
    TRect r = view.ChartRect(canvas, w, h);
    EXPECT_GT(r.Right - r.Left, w / 3);
    r = TRect(r.Left + m, r.Top + m, r.Right + m, r.Bottom + m);
    view.Print(&canvas, r.Left, r.Top, r.Right, r.Bottom);
    EXPECT_EQ(InkOutside(page, QRect(m, m, w, h)), 0);
    EXPECT_GT(InkOutside(page, QRect(0, 0, 1, 1)), 1000);  // the chart was drawn

    // The x labels below the (lower) plot: runs of ink, glyphs closer than
    // a quarter of the text height taken as one, are no wider than the
    // widest label, so no two labels touch.
    if (kind != PoLaChart) {
      const int th = canvas.TextHeight("0");
      const int widest = canvas.TextWidth("100") + 2;
      int run = 0, gap = 0, longest = 0, runs = 0;
      TRect up, low;
      TCounterChartVCL::PanelRects(canvas, r.Left, r.Top, r.Right, r.Bottom, up, low);
      const int left = kind >= XRChart ? low.Left : r.Left;
      for (int x = left; x < m + w; ++x) {  // right of the y labels
        bool ink = false;
        for (int y = r.Bottom + 2 * 3 + 1; y < r.Bottom + 3 + th && !ink; ++y) ink = !IsWhite(page, x, y);
        if (ink) {
          if (run == 0 || gap >= th / 4) {
            ++runs;
            run = 1;
          } else {
            run += gap + 1;
          }
          gap = 0;
          longest = std::max(longest, run);
        } else if (run > 0) {
          ++gap;
        }
      }
      EXPECT_GE(runs, 2);
      EXPECT_LE(longest, widest);
    }

    if (kind >= XRChart) {
      TRect up, low;
      TCounterChartVCL::PanelRects(canvas, r.Left, r.Top, r.Right, r.Bottom, up, low);
      // A white row between the upper panel's x labels and the lower title.
      bool gap = false;
      for (int y = up.Bottom + 7; y < low.Top - 1 && !gap; ++y) {
        bool white = true;
        for (int x = up.Left + 1; x < up.Right && white; ++x) white = IsWhite(page, x, y);
        gap = white;
      }
      EXPECT_TRUE(gap);
    }
  }
}

// The SPC grids: the feature list's counts, the value tables, the subgroup
// grid's cells and refreshes, and which cells are painted red.
#include "spc/vcl/spcgrids.h"

#include <gtest/gtest.h>

#include "platform/strings/strings.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

using spc_widget_test::TSpcDocument;

// A page of grids linked as the main window links them, new samples
// forwarded to the three value grids.
struct TSpcPage {
  explicit TSpcPage(TSpcDocument& d) {
    chart.resize(400, 300);
    chart.SetFig(XRChart);
    chart.SetTestIndex(-1);
    chart.SetPrgSpcVcl(&d.spc);
    features.SetSpcVcl(&d.spc);
    hor.SetPrgSpcVcl(&d.spc);
    ver.SetPrgSpcVcl(&d.spc);
    sampled.SetPrgSpcVcl(&d.spc);
    sampled.SetSpcChart(&chart);
    analysis.SetPrgSpcVcl(&d.spc);
    analysis.SetSpcChart(&chart);
    result.SetSpcChart(&chart);
    chart.OnSpcChartRefresh = [this](TCounterChartVCL*) {
      ++chartRefreshes;
      analysis.Refresh();
      result.Refresh();
    };
    d.spc.OnAddSpcTest = [this](TPrgSpcVcl*, int t, int s, float v) {
      sampled.OnAddSpcTest(t, s, v);
      ver.OnAddSpcTest(t, s, v);
      hor.OnAddSpcTest(t, s, v);
    };
  }
  TCounterChartVCL chart;
  TSpcFeatureVcl features;
  TSpcDataHorizontal hor;
  TSpcDataVertical ver;
  TSpcDataSampled sampled;
  TSpcDataAnalysis analysis;
  TSpcDataResult result;
  int chartRefreshes = 0;
};

}  // namespace

TEST(SpcGrids, FeatureListShowsLimitsAndFailures) {
  TSpcDocument d;
  TSpcFeatureVcl grid;
  grid.SetSpcVcl(&d.spc);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Cell(1, 0), LoadStr(9770));
  EXPECT_EQ(grid.Cell(7, 0), LoadStr(9774));
  d.Bind(1, {{0, 0}, {0, 1}});
  d.spc.GetSpcObj()->Features.At(1).Decimals = 1;
  for (float v : {10.0f, 10.2f, 11.0f, 9.9f}) d.Measure({v, 10.0f});
  // An empty test next to them.
  d.spc.GetSpcObj()->Tests.At(1).Clear();
  grid.RefreshAll();
  ASSERT_EQ(grid.RowCount(), 3);
  const std::vector<std::string> row1 = {"1", "T0_0", "10.000", "10.500", "9.500", "4", "1", "25.00%"};
  const std::vector<std::string> row2 = {"2", "T0_1", "10.0", "10.5", "9.5", "0", "0", "0.00%"};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(grid.Cell(c, 1), row1[size_t(c)]) << c;
    EXPECT_EQ(grid.Cell(c, 2), row2[size_t(c)]) << c;
  }
}

TEST(SpcGrids, NewSamplesReachTheirCellsAndTheChart) {
  TSpcDocument d;
  d.Bind(1, {{0, 0}, {0, 1}});
  TSpcPage page(d);
  page.chart.SetTestIndex(1);
  EXPECT_EQ(page.chartRefreshes, 1);
  EXPECT_EQ(page.sampled.GetSpcTestIndex(), 1);
  for (int k = 0; k < 12; ++k) d.Measure({float(k), 10.0f + 0.1f * float(k % 5)});
  const std::string v9 = FormatTestValue(TTest(10.4f), d.spc.GetSpcObj()->Tests.At(1).Feature);
  // Value tables: tests in rows, or in columns, sample numbers in the header.
  EXPECT_EQ(page.hor.Cell(12, 0), "12");
  EXPECT_EQ(page.hor.Cell(10, 2), v9);
  EXPECT_EQ(page.hor.Cell(12, 1), FormatTestValue(TTest(11), d.spc.GetSpcObj()->Tests.At(0).Feature));
  EXPECT_EQ(page.ver.Cell(0, 12), "12");
  EXPECT_EQ(page.ver.Cell(2, 10), v9);
  // Subgroups of 5: sample 11 at row 3, column 2; subgroup 2 complete with
  // its centre and spread; each completed subgroup refreshed the chart.
  EXPECT_EQ(page.sampled.Cell(2, 3), FormatTestValue(TTest(10.1f), d.spc.GetSpcObj()->Tests.At(1).Feature));
  EXPECT_EQ(page.sampled.Cell(5, 2), v9);
  EXPECT_EQ(page.sampled.Cell(0, 3), "3");
  EXPECT_EQ(page.chartRefreshes, 3);
  TNumberChartData* data = page.chart.GetNumberData();
  ASSERT_EQ(data->SubCenters.GetCount(), 2);
  const TFeature& f = d.spc.GetSpcObj()->Tests.At(1).Feature;
  EXPECT_EQ(page.sampled.Cell(6, 2), FormatTestValue(TTest(data->SubCenters.At(1)), f));
  EXPECT_EQ(page.sampled.Cell(7, 2), FormatTestValue(TTest(data->SubSpreads.At(1)), f));
  EXPECT_EQ(page.sampled.Cell(6, 3), "");
  // The analysis and result grids followed the chart's refresh.
  EXPECT_NE(page.analysis.Cell(0, 0), "");
  EXPECT_NE(page.result.Cell(0, 0), "");

  // A refresh rewrites the same cells from the SPC object.
  const std::string before = page.sampled.Cell(6, 2), hor = page.hor.Cell(10, 2);
  page.sampled.Refresh();
  page.hor.Refresh();
  EXPECT_EQ(page.sampled.Cell(6, 2), before);
  EXPECT_EQ(page.hor.Cell(10, 2), hor);

  // A sample of test 0 (not the chart's) changes the value tables only.
  page.sampled.ClearCells();
  page.sampled.OnAddSpcTest(0, 12, 1.0f);
  page.hor.OnAddSpcTest(0, 12, 1.0f);
  EXPECT_EQ(page.sampled.Cell(3, 3), "");
  EXPECT_EQ(page.hor.Cell(13, 0), "13");
  // Out of range tests do nothing.
  page.hor.OnAddSpcTest(5, 0, 1.0f);
  page.ver.OnAddSpcTest(-1, 0, 1.0f);
}

TEST(SpcGrids, CellsOfFailingSamplesArePaintedRed) {
  TSpcDocument d;
  d.Bind(1, {{0, 0}});
  TSpcPage page(d);
  page.chart.SetTestIndex(0);
  for (float v : {10.0f, 12.0f, 10.1f, 10.2f, 10.3f, 9.0f}) d.Measure({v});
  struct {
    TSpcStringGrid* grid;
    int col, row;
    bool fails;
  } cases[] = {
      {&page.hor, 2, 1, true},     {&page.hor, 1, 1, false},    {&page.hor, 2, 0, false},
      {&page.ver, 1, 2, true},     {&page.ver, 1, 6, true},     {&page.ver, 2, 2, false},
      {&page.sampled, 2, 1, true}, {&page.sampled, 1, 2, true}, {&page.sampled, 6, 1, false},
      {&page.sampled, 0, 1, false}, {&page.ver, 1, 7, true},  // beyond the samples: drawn alike
  };
  for (const auto& c : cases) EXPECT_EQ(c.grid->CellFails(c.col, c.row), c.fails) << c.col << "," << c.row;
  // On screen the failing value's text is red.
  page.hor.resize(600, 200);
  const QImage img = page.hor.grab().toImage();
  const QRect cell = page.hor.visualItemRect(page.hor.item(1, 2));
  int red = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor p = img.pixelColor(x + page.hor.viewport()->x(), y + page.hor.viewport()->y());
      red += p.red() > 150 && p.green() < 100 && p.blue() < 100;
    }
  EXPECT_GT(red, 3);
}

TEST(SpcGrids, RemovedLinksAreCleared) {
  TSpcFeatureVcl features;
  TSpcDataSampled sampled;
  {
    TSpcDocument d;
    d.Bind(1, {{0, 0}});
    d.Measure({10});
    TCounterChartVCL chart;
    features.SetSpcVcl(&d.spc);
    sampled.SetPrgSpcVcl(&d.spc);
    sampled.SetSpcChart(&chart);
    EXPECT_EQ(features.RowCount(), 2);
  }
  EXPECT_EQ(features.GetSpcVcl(), nullptr);
  EXPECT_EQ(sampled.GetSpcChart(), nullptr);
  EXPECT_EQ(sampled.GetPrgSpcVcl(), nullptr);
  EXPECT_EQ(sampled.GetSpcTestIndex(), 0);
  sampled.OnAddSpcTest(0, 0, 1.0f);
  sampled.Refresh();
}

// The SPC table blocks on a grid, on spreadsheet cells and on a canvas.
#include "spc/tableblocks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/base/session.h"
#include "platform/strings/strings.h"
#include "spc/tests/spc_fixture.h"

namespace {

// Spreadsheet cells that remember what was set.
class TRecordingCells : public TOleObject {
 public:
  // A failed ASSERT returns before the cell is stored, so a write to another property, or without
  // exactly a row and a column, also leaves the cell empty.
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    ASSERT_EQ(name, "_Default");
    ASSERT_EQ(a.size(), 2u);
    Cells[{a[0].AsInt(), a[1].AsInt()}] = v.AsString();
  }
  std::map<std::pair<int, int>, std::string> Cells;  // (row, col)
};

// The sheet is shared: the writer gets it through Variant(), and the test still holds it to read
// back what was written.
struct TExcel {
  std::shared_ptr<TRecordingCells> Cells = std::make_shared<TRecordingCells>();
  TOleVariant Variant() { return TOleVariant(std::shared_ptr<TOleObject>(Cells)); }
  // Looks up with find, not operator[]: reading a cell must not add one, since tests compare
  // Cells.size() with the number of cells written.
  std::string At(int r, int c) {
    auto it = Cells->Cells.find({r, c});
    return it == Cells->Cells.end() ? std::string() : it->second;
  }
};

class SpcTableBlocks : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
};

}  // namespace

TEST_F(SpcTableBlocks, GridGrowsBy200BeyondItsSize) {
  TSpcGridCells grid(8, 255);
  TGridCellWriter w(grid);
  // The writer takes row then column, while the grid's constructor and Cell take the column first.
  // Row 300 is beyond 0 to 254, so the rows grow to 300 + 200 = 500; column 2 fits and the eight
  // columns stay. Column 8 is the first outside 0 to 7 and gives 8 + 200 = 208.
  w.Text(300, 2, "x");
  EXPECT_EQ(grid.RowCount(), 500);
  EXPECT_EQ(grid.ColCount(), 8);
  w.Text(3, 8, "y");
  EXPECT_EQ(grid.ColCount(), 208);
  EXPECT_EQ(grid.Cell(2, 300), "x");
  EXPECT_EQ(grid.Cell(8, 3), "y");
  w.Float(0, 0, 2.0 / 3);
  EXPECT_EQ(grid.Cell(0, 0), "0.667");
}

TEST_F(SpcTableBlocks, SubgroupValuesByRunAndPage) {
  std::vector<float> v;
  for (int i = 1; i <= 12; ++i) v.push_back(i);
  TSpcTest t = MakeTest("T", v);
  t.Feature.Decimals = 1;
  TSpcGridCells grid(10, 10);
  TGridCellWriter w(grid);
  // The corner is row 2, column 1: headings in row 2, run numbers in column 1, values from column
  // 2 on. Twelve values in runs of 5 give 1 to 5, 6 to 10 and 11 to 12.
  WriteSubgroupValues(w, 2, 1, &t, 5, 1);
  EXPECT_EQ(grid.Cell(1, 2), LoadStr(9711));
  EXPECT_EQ(grid.Cell(2, 2), LoadStr(9710) + "1");
  EXPECT_EQ(grid.Cell(6, 2), LoadStr(9710) + "5");
  // Run 3 lies in row 5 and holds two values, so its third value cell stays empty; row 6 is empty
  // as there is no run 4.
  const struct {
    int row, col;
    const char* text;
  } cells[] = {{3, 1, "1"}, {3, 2, "1.0"}, {3, 6, "5.0"}, {4, 1, "2"}, {4, 2, "6.0"},
               {5, 1, "3"}, {5, 2, "11.0"}, {5, 3, "12.0"}, {5, 4, ""}, {6, 1, ""}};
  for (const auto& c : cells) EXPECT_EQ(grid.Cell(c.col, c.row), c.text) << c.row << "," << c.col;

  // Ten runs a page: run 11 opens page 2.
  std::vector<float> many(60, 2.5f);
  TSpcTest m = MakeTest("M", many);
  // Sixty values in runs of 5 are 12 runs, so page 2 has just two. Their numbers go on from page
  // 1, while the rows start again right below the heading.
  SetCanvasRowsPerPage(10);
  TSpcGridCells page2(10, 10);
  TGridCellWriter w2(page2);
  WriteSubgroupValues(w2, 0, 0, &m, 5, 2);
  EXPECT_EQ(page2.Cell(0, 1), "11");
  EXPECT_EQ(page2.Cell(0, 2), "12");
  EXPECT_EQ(page2.Cell(0, 3), "");
}

TEST_F(SpcTableBlocks, AnalysisBlockLayout) {
  TSpcTest t = MakeTest("D1", {9.9f, 10.1f, 10.0f, 10.1f, 10.3f, 10.2f, 10.0f, 9.8f, 10.0f, 10.1f});
  t.Feature.Texts[3] = "%s%n";  // user text is data, never a format
  TXRChartData d;
  d.SetData(5, &t);
  TSpcGridCells grid(8, 8);
  TGridCellWriter w(grid);
  WriteAnalysisBlock(w, 0, 0, &t, &d);
  EXPECT_EQ(grid.RowCount(), 8);  // rows 0 .. 6 of the grid as it is
  EXPECT_EQ(grid.ColCount(), 8);
  const struct {
    int row, col;
    std::string text;
  } cells[] = {
      {0, 0, LoadStr(9705) + ":"}, {0, 1, "D1"},        {0, 2, "%s%n"},         {0, 3, "%s%n"},
      {1, 0, LoadStr(9706) + ":"}, {1, 1, "10.000"},    {1, 3, "0.500"},        {1, 5, "-0.500"},
      {1, 6, LoadStr(9709) + ":"}, {1, 7, "5"},         {2, 0, LoadStr(9700)},  {2, 1, "10.300"},
      {3, 0, LoadStr(9703)},       {3, 2, LoadStr(9704)}, {4, 0, "CL(X)"},      {4, 2, "UCL(X)"},
      {5, 0, "CL(R)"},             {5, 6, "PP:"},       {6, 0, "Ca:"},          {6, 6, "PPK:"},
  };
  for (const auto& c : cells) EXPECT_EQ(grid.Cell(c.col, c.row), c.text) << c.row << "," << c.col;
  char cp[32];
  // The expected text comes from the chart itself, so these checks cover the place and the three
  // decimals of a figure, not its calculation.
  std::snprintf(cp, sizeof cp, "%.3f", d.GetCp());
  EXPECT_EQ(grid.Cell(3, 6), cp);
  std::snprintf(cp, sizeof cp, "%.3f", d.GetPp());
  EXPECT_EQ(grid.Cell(7, 5), cp);
  EXPECT_EQ(grid.Cell(1, 4), FormatTestValue(TTest(d.CenterList.At(0)), t.Feature));
  EXPECT_EQ(grid.Cell(0, 7), "");
}

TEST_F(SpcTableBlocks, CapabilityWithoutATestDependsOnTheTarget) {
  TXRChartData unbound;
  TSpcGridCells grid(8, 8);
  TGridCellWriter g(grid);
  // A chart without data leaves the grid cell empty, and the limits call has to cope with a null
  // test.
  WriteCapabilityBlock(g, 1, 0, &unbound);
  WriteLimitsBlock(g, 2, 0, nullptr, &unbound);
  EXPECT_EQ(grid.Cell(0, 1), "");
  TExcel excel;
  TExcelCellWriter x(excel.Variant());
  // On a sheet the same chart gives labels and zeros. The corner is row 2, column 1, yet PP goes
  // one row above it, to row 1, column 7, so a caller has to leave that row free. Ten cells are
  // five pairs of label and value.
  WriteCapabilityBlock(x, 2, 1, &unbound);
  EXPECT_EQ(excel.At(2, 1), "Ca:");
  EXPECT_EQ(excel.At(2, 2), "0.000");
  EXPECT_EQ(excel.At(1, 7), "PP:");
  EXPECT_EQ(excel.At(2, 8), "0.000");
  EXPECT_EQ(excel.Cells->Cells.size(), 10u);
}

TEST_F(SpcTableBlocks, SampledBlockAndAdvice) {
  TSpcTest t = MakeTest("T", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  TXRChartData d;
  d.SetData(5, &t);
  TExcel excel;
  TExcelCellWriter w(excel.Variant());
  // From column 1 a run takes one column for its number and five for its values, 2 to 6, which
  // puts the average in column 7 and the range in column 8.
  WriteSampledBlock(w, 1, 1, 1, &t, &d);
  EXPECT_EQ(excel.At(1, 7), "X" + LoadStr(9702));
  EXPECT_EQ(excel.At(1, 8), "R");
  // (1 + 2 + 3 + 4 + 5) / 5 = 3, and the values 6 to 10 average 8 with a range of 10 - 6 = 4. Run
  // 3 has only the value 11 and gets no average.
  EXPECT_EQ(excel.At(2, 7), "3.000");
  EXPECT_EQ(excel.At(3, 7), "8.000");
  EXPECT_EQ(excel.At(3, 8), "4.000");
  EXPECT_EQ(excel.At(4, 2), "11.000");  // the short last run is listed
  EXPECT_EQ(excel.At(4, 7), "");

  TSpcGridCells grid(3, 3);
  TGridCellWriter g(grid);
  WriteAdviceBlock(g, 0, 0, &d);
  EXPECT_EQ(grid.Cell(0, 0), d.GetCaTitle());
  EXPECT_EQ(grid.Cell(1, 1), d.GetCpGrade());
  EXPECT_EQ(grid.Cell(2, 2), d.GetCpPAdvice());
  EXPECT_FALSE(grid.Cell(0, 0).empty());
}

TEST_F(SpcTableBlocks, TestsTablesAndValueColumns) {
  TMapArr<TSpcTest> tests;
  tests.Add(MakeTest("A", {10, 10.6f, 9}));
  tests.Add(MakeTest("B", {1}));
  TSpcGridCells v(4, 2);
  WriteVerticalTests(tests, v, 1);
  EXPECT_EQ(v.Cell(1, 0), "A");
  EXPECT_EQ(v.Cell(2, 0), "B");
  EXPECT_EQ(v.Cell(0, 3), "3");
  EXPECT_EQ(v.Cell(1, 2), "10.600");
  EXPECT_EQ(v.Cell(2, 1), "1.000");
  TSpcGridCells h(2, 4);
  // The same table turned over: names go down column 0 and value numbers along row 0, so the third
  // value of A, 9.000, is at column 3, row 1.
  WriteHorizontalTests(tests, h, 1);
  EXPECT_EQ(h.Cell(0, 2), "B");
  EXPECT_EQ(h.Cell(3, 0), "3");
  EXPECT_EQ(h.Cell(3, 1), "9.000");
  TSpcGridCells later(4, 4);
  WriteHorizontalTests(tests, later, 2);  // values only on page 1
  EXPECT_EQ(later.Cell(1, 1), "");
  EXPECT_EQ(later.Cell(0, 1), "A");

  // The canvas column: values outside the limits in red, the font colour
  // put back afterwards.
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  canvas.Font->Color = RGB(0, 0, 200);
  SetCanvasRowHeight(20);
  PrintSpcTestsToCanvas(tests, &canvas, 0, 0, 0);
  EXPECT_EQ(canvas.Font->Color, RGB(0, 0, 200));
  // Counts the pixels of exactly one colour in a cell of 100 by 20, hence the row height of 20 set
  // above. Callers test for some or none, since the exact count depends on the font.
  auto inkOf = [&](int row, int col, TColor c) {
    int n = 0;
    for (int y = row * 20 + 5; y < row * 20 + 20; ++y)
      for (int x = col * 100 + 5; x < col * 100 + 90; ++x) n += canvas.Pixel(x, y) == c;
    return n;
  };
  EXPECT_GT(inkOf(1, 1, clBlack), 0);  // 10.000 passes
  EXPECT_EQ(inkOf(1, 1, clRed), 0);
  EXPECT_GT(inkOf(2, 1, clRed), 0);    // 10.600 does not
  EXPECT_EQ(inkOf(2, 1, clBlack), 0);
  EXPECT_GT(inkOf(0, 2, RGB(0, 0, 200)), 0);  // the name "B" in the caller's colour
}

TEST_F(SpcTableBlocks, ReportHeaderRows) {
  TMeaFile file;
  file.FormData = TFormData(0);
  file.FormData.SetField(0, "Meskora Co.");
  file.FormData.SetField(8, "Wang");
  TExcel excel;
  // Field 0 has a row of its own and the others go two to a row, as fields 1, 2 and 8 show: odd
  // ones from column 1, even ones from column 5. Field 8 lands in row 3 + 8 / 2 = 7.
  EXPECT_EQ(PrintFormDataToExcel(excel.Variant(), file, 3, 1), 8);
  EXPECT_EQ(excel.At(3, 1), file.GetFieldLabel(0));
  EXPECT_EQ(excel.At(3, 2), "Meskora Co.");
  EXPECT_EQ(excel.At(4, 1), file.GetFieldLabel(1));
  EXPECT_EQ(excel.At(4, 5), file.GetFieldLabel(2));
  EXPECT_EQ(excel.At(7, 5), file.GetFieldLabel(8));
  EXPECT_EQ(excel.At(7, 6), "Wang");

  // A header of field 0 alone.
  class TOneField : public TMyFile {
   public:
    int GetFieldCount() override { return 1; }
  } one;
  TExcel only;
  // One row starting at row 1 gives 1: the result is the last row used, not the next free one.
  EXPECT_EQ(PrintFormDataToExcel(only.Variant(), one, 1, 1), 1);
  EXPECT_EQ(only.Cells->Cells.size(), 2u);
}

// A chart that cannot be made of the test now bound shows nothing of the
// test charted before: "--" for its limits, sigma and capability.
TEST_F(SpcTableBlocks, AnUnchartableTestShowsNoEarlierLimits) {
  std::vector<float> first;
  // i % 7 runs from 0 to 6, so the values swing from 73.988 to 74.012, well inside 73.95 to 74.05.
  // Forty of them fill eight subgroups of 5.
  for (int i = 0; i < 40; ++i) first.push_back(74.0f + 0.004f * float(i % 7) - 0.012f);
  TSpcTest charted = MakeTest("Dia", first, 74.0f, 74.05f, 73.95f);
  struct Case {
    const char* what;
    std::unique_ptr<TNumberChartData> data;
    int n;
    std::vector<float> values;
  };
  std::vector<Case> cases;
  cases.push_back({"three values, subgroups of 5", std::make_unique<TXRChartData>(), 5, {5.01f, 4.98f, 5.0f}});
  cases.push_back({"a refused subgroup size", std::make_unique<TXRChartData>(), 30, {5.01f, 4.98f, 5.0f, 5.02f}});
  cases.push_back({"no values", std::make_unique<TXRChartData>(), 5, {}});
  cases.push_back({"individuals, span not below the count", std::make_unique<TXRmChartData>(), 3, {5.01f, 4.98f}});
  cases.push_back({"X-S of fewer values than a run", std::make_unique<TXSChartData>(), 5, {5.01f, 4.98f}});
  cases.push_back({"median of a refused size", std::make_unique<TXmRChartData>(), 1, {5.01f, 4.98f, 5.0f}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNumberChartData& d = *c.data;
    // 30 and 1 are the refused sizes, so in those cases the first test is charted with 5.
    d.SetData(c.n == 30 || c.n == 1 ? 5 : c.n, &charted);
    // Both must hold first: a chart that never had limits would pass the checks below without
    // proving anything.
    ASSERT_TRUE(d.HasLimits);
    ASSERT_NE(d.GetCpk(), 0.0f);
    TSpcGridCells before(8, 8);
    TGridCellWriter wb(before);
    WriteAnalysisBlock(wb, 0, 0, &charted, &d);

    TSpcTest shown = MakeTest("Hole", c.values, 5.0f, 5.05f, 4.95f);
    d.SetData(c.n, &shown);
    EXPECT_FALSE(d.HasLimits);
    // The getters fall back to 0, which would look like a computed result in a table; the blocks
    // below have to print "--" instead.
    for (float v : {d.GetCa(), d.GetCp(), d.GetCpk(), d.GetPp(), d.GetPpk(), d.GetZu(), d.GetZl()})
      EXPECT_EQ(v, 0.0f);
    TSpcGridCells grid(8, 8);
    TGridCellWriter w(grid);
    WriteAnalysisBlock(w, 0, 0, &shown, &d);
    EXPECT_EQ(grid.Cell(1, 0), "Hole");
    EXPECT_EQ(grid.Cell(1, 1), "5.000");
    // Limits, sigma and capability: nothing can be computed.
    const std::pair<int, int> unknown[] = {{3, 1}, {4, 1}, {4, 3}, {4, 5}, {5, 1}, {5, 3}, {5, 5},
                                           {6, 1}, {6, 3}, {6, 5}, {6, 7}, {5, 7}};
    for (auto [row, col] : unknown) EXPECT_EQ(grid.Cell(col, row), "--") << row << "," << col;
    // The statistics are the shown test's own.
    if (c.values.empty()) {
      EXPECT_EQ(grid.Cell(1, 2), "--");
    } else {
      EXPECT_EQ(grid.Cell(1, 2), FormatTestValue(TTest(shown.GetMax()), shown.Feature));
      EXPECT_EQ(grid.Cell(3, 2), FormatTestValue(TTest(shown.GetMin()), shown.Feature));
    }
    EXPECT_EQ(grid.Cell(3, 3), c.values.size() > 1 ? FormatTestValue(TTest(float(shown.GetStdDev())), shown.Feature)
                                                   : std::string("--"));
    // No cell of the earlier chart's values survives.
    for (int row = 2; row < 8; ++row)
      for (int col = 1; col < 8; col += 2)
        if (!before.Cell(col, row).empty() && before.Cell(col, row) != "0.000")
          EXPECT_NE(grid.Cell(col, row), before.Cell(col, row)) << row << "," << col;

    TSpcGridCells advice(3, 3);
    TGridCellWriter wa(advice);
    WriteAdviceBlock(wa, 0, 0, &d);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(advice.Cell(1, row), "--");
      EXPECT_EQ(advice.Cell(2, row), "");
    }
    // On a sheet the capability is "--" too, not zeros.
    TExcel excel;
    TExcelCellWriter x(excel.Variant());
    // A bound chart without limits differs here from one that was never given data, which prints
    // 0.000 on a sheet.
    WriteCapabilityBlock(x, 2, 1, &d);
    EXPECT_EQ(excel.At(2, 2), "--");
    EXPECT_EQ(excel.At(1, 8), "--");

    // Charting the first test again gives its values back.
    d.SetData(c.n == 30 || c.n == 1 ? 5 : c.n, &charted);
    TSpcGridCells again(8, 8);
    TGridCellWriter wg(again);
    WriteAnalysisBlock(wg, 0, 0, &charted, &d);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) EXPECT_EQ(again.Cell(col, row), before.Cell(col, row));
  }
}

/*
 * Lays SPC data out as text cells and hands each one to a cell writer, which alone knows whether
 * it ends in a grid, a spreadsheet or on a canvas. Blocks check their test and chart pointers
 * first, turn numbers into text with the feature's format, and write at fixed offsets from a start
 * row and column. The analysis and sampled blocks are put together from smaller blocks, so an
 * offset changed in one can make it overlap its neighbour. Row height, column width and rows per
 * page are shared by the whole process. Paged blocks divide by the rows per page, so set it before
 * writing them.
 */
#include "spc/tableblocks.h"

#include <cstdio>

#include "core/session/session.h"
#include "platform/strings/strings.h"

namespace {

// Runs during static initialisation and hands ResetCanvasLayout to the session layer. The layout
// variables below start from constants, so they already hold their values by then.
[[maybe_unused]] const bool InSession = AddLayerReset(&ResetCanvasLayout);

// These start values are repeated in ResetCanvasLayout. Change both places together, or a reset
// gives another layout than a fresh start.
int CanvasRowHeight = 13;
int CanvasColWidth = 100;
int CanvasRowsPerPage = 4095;

std::string Int(int v) { return std::to_string(v); }

std::string Value(float v, const TFeature& f) { return FormatTestValue(TTest(v), f); }

// A label of the string table followed by ":".
std::string Label(int id) { return LoadStr(id) + ":"; }

// Page (from 1) of list entry k (from 0).
int PageOf(int k) { return k / CanvasRowsPerPage + 1; }

}  // namespace

void SetCanvasRowHeight(int h) { CanvasRowHeight = h; }
void SetCanvasColWidth(int w) { CanvasColWidth = w; }
// PageOf divides by this number, so zero and negative counts become 1.
void SetCanvasRowsPerPage(int rows) { CanvasRowsPerPage = rows > 0 ? rows : 1; }
int GetCanvasRowHeight() { return CanvasRowHeight; }
int GetCanvasColWidth() { return CanvasColWidth; }
int GetCanvasRowsPerPage() { return CanvasRowsPerPage; }
void ResetCanvasLayout() {
  CanvasRowHeight = 13;
  CanvasColWidth = 100;
  CanvasRowsPerPage = 4095;
}

// ----------------------------------------------------------------- writers

void TSpcCellWriter::Float(int row, int col, double value) {
  // The largest double has 309 digits before the point. With sign, point, three decimals and the
  // closing zero that makes 315 characters, so 400 hold any value.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.3lf", value);
  Text(row, col, buf);
}

void TGridCellWriter::Text(int row, int col, const std::string& text) {
  if (row < 0 || col < 0) return;
  // Growing comes before SetCell because a grid such as TSpcGridCells drops a cell outside its
  // size. Row 5 in a grid of 5 rows makes it 205 rows, which spares a resize for each of the next
  // rows.
  if (row >= Grid.RowCount()) Grid.SetRowCount(row + 200);
  if (col >= Grid.ColCount()) Grid.SetColCount(col + 200);
  // The grid takes the column first, the writers take the row first.
  Grid.SetCell(col, row, text);
}

void TExcelCellWriter::Text(int row, int col, const std::string& text) {
  // Row and column go through unshifted, so blocks written to a spreadsheet must start at row and
  // column 1 or higher.
  Cells.OlePropertySet("_Default", {TOleVariant(int32_t(row)), TOleVariant(int32_t(col)),
                                    TOleVariant(text)});
}

void TCanvasCellWriter::Text(int row, int col, const std::string& text) {
  if (!Canvas) return;
  Canvas->TextOut(col * CanvasColWidth + 5, row * CanvasRowHeight + 5, text);
}

// Erases the texts beyond the new size, so that growing the grid again does not bring old ones
// back. The loop goes on from the iterator erase returns, as the erased one is no longer valid.
void TSpcGridCells::SetRowCount(int rows) {
  FRows = rows < 0 ? 0 : rows;
  for (auto it = FCells.begin(); it != FCells.end();)
    it = it->first.second >= FRows ? FCells.erase(it) : std::next(it);
}

void TSpcGridCells::SetColCount(int cols) {
  FCols = cols < 0 ? 0 : cols;
  for (auto it = FCells.begin(); it != FCells.end();)
    it = it->first.first >= FCols ? FCells.erase(it) : std::next(it);
}

void TSpcGridCells::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || row < 0 || col >= FCols || row >= FRows) return;
  // An empty text removes the entry instead of storing it. Cell returns an empty string for a
  // missing entry, so readers see no difference and the map holds filled cells only.
  if (text.empty())
    FCells.erase({col, row});
  else
    FCells[{col, row}] = text;
}

std::string TSpcGridCells::Cell(int col, int row) const {
  auto it = FCells.find({col, row});
  return it == FCells.end() ? std::string() : it->second;
}

// ------------------------------------------------------------------ blocks

namespace {
// What nothing could be computed for shows.
const char NoValue[] = "--";
}  // namespace

// Fills four rows of six columns: two with statistics, then one for the X limits and one for the R
// limits. When the chart belongs to another test, maximum, minimum and mean come from the test
// itself, while sigma and limits show "--". A test with one value shows its maximum, minimum and
// mean, but "--" for the deviation.
void WriteLimitsBlock(TSpcCellWriter& w, int r, int c, TSpcTest* test, TNumberChartData* d) {
  if (!d || !d->Test || !test) return;
  const TFeature& f = test->Feature;
  // Every value is the chart's own for this test: statistics need values,
  // a deviation two of them, limits and sigma a chart of this test.
  const bool values = test->GetCount() > 0;
  const bool own = d->Test == test;
  const bool limits = d->HasLimits && own;
  auto value = [&](bool known, float v) { return known ? Value(v, f) : std::string(NoValue); };
  w.Text(r, c, LoadStr(9700));
  w.Text(r, c + 1, value(values, own ? d->Max : test->GetMax()));
  w.Text(r, c + 2, LoadStr(9701));
  w.Text(r, c + 3, value(values, own ? d->Min : test->GetMin()));
  w.Text(r, c + 4, LoadStr(9702));
  w.Text(r, c + 5, value(values, own ? d->Mean : static_cast<float>(test->GetMean())));
  w.Text(r + 1, c, LoadStr(9703));
  w.Text(r + 1, c + 1, value(limits, d->GetSigma()));
  w.Text(r + 1, c + 2, LoadStr(9704));
  w.Text(r + 1, c + 3, value(test->GetCount() > 1, static_cast<float>(test->GetStdDev())));
  const char* names[2][3] = {{"CL(X)", "UCL(X)", "LCL(X)"}, {"CL(R)", "UCL(R)", "LCL(R)"}};
  // Entry 0 of the limit lists belongs to the X chart and entry 1 to the R chart, so e picks
  // label, list entry and row together.
  for (int e = 0; e < 2; ++e) {
    w.Text(r + 2 + e, c, names[e][0]);
    w.Text(r + 2 + e, c + 1, value(limits, d->CenterList.At(e)));
    w.Text(r + 2 + e, c + 2, names[e][1]);
    w.Text(r + 2 + e, c + 3, value(limits, d->UpperList.At(e)));
    w.Text(r + 2 + e, c + 4, names[e][2]);
    w.Text(r + 2 + e, c + 5, value(limits, d->LowerList.At(e)));
  }
}

// Writes one row, plus PP in the row above it over PPK, so row r - 1 must be free at columns c + 6
// and c + 7.
void WriteCapabilityBlock(TSpcCellWriter& w, int r, int c, TNumberChartData* d) {
  const bool bound = d && d->Test;
  if (!bound && !w.WritesEmptyCapability()) return;
  // A bound test without limits has no capability: "--", not the zeros of
  // a sheet without a test.
  const bool known = bound && d->HasLimits;
  // There are three cases: a chart with limits gives its values, a bound one without limits gives
  // "--", and an unbound one gives 0.000.
  auto put = [&](int row, int col, double v) {
    if (bound && !known)
      w.Text(row, col, NoValue);
    else
      w.Float(row, col, known ? v : 0.0);
  };
  w.Text(r, c, "Ca:");
  // The getters are called only when known is true, since d may be null here.
  put(r, c + 1, known ? d->GetCa() : 0.0);
  w.Text(r, c + 2, "Cp:");
  put(r, c + 3, known ? d->GetCp() : 0.0);
  w.Text(r, c + 4, "Cpk:");
  put(r, c + 5, known ? d->GetCpk() : 0.0);
  w.Text(r, c + 6, "PPK:");
  put(r, c + 7, known ? d->GetPpk() : 0.0);
  w.Text(r - 1, c + 6, "PP:");
  put(r - 1, c + 7, known ? d->GetPp() : 0.0);
}

void WriteAdviceBlock(TSpcCellWriter& w, int r, int c, TNumberChartData* d) {
  if (!d) return;
  w.Text(r, c, d->GetCaTitle());
  w.Text(r, c + 1, d->GetCaGrade());
  w.Text(r, c + 2, d->GetCaAdvice());
  w.Text(r + 1, c, d->GetCpTitle());
  w.Text(r + 1, c + 1, d->GetCpGrade());
  w.Text(r + 1, c + 2, d->GetCpAdvice());
  w.Text(r + 2, c, d->GetCpPTitle());
  w.Text(r + 2, c + 1, d->GetCpPGrade());
  w.Text(r + 2, c + 2, d->GetCpPAdvice());
}

void WriteFeatureBlock(TSpcCellWriter& w, int r, int c, const TFeature& f) {
  w.Text(r, c, Label(9705));
  w.Text(r, c + 1, f.Name);
  w.Text(r, c + 2, f.Texts[3]);
  w.Text(r, c + 3, f.Texts[3]);
  w.Text(r + 1, c, Label(9706));
  w.Text(r + 1, c + 1, Value(f.Nominal, f));
  w.Text(r + 1, c + 2, Label(9707));
  // Tolerances are signed distances from the nominal value: 10 with limits 10.5 and 9.5 gives 0.5
  // here and -0.5 below.
  w.Text(r + 1, c + 3, Value(f.Upper - f.Nominal, f));
  w.Text(r + 1, c + 4, Label(9708));
  w.Text(r + 1, c + 5, Value(f.Lower - f.Nominal, f));
}

// Rows r and r + 1 hold the feature, r + 2 to r + 5 the limits and r + 6 the capability values. PP
// lands in row r + 5 at columns c + 6 and c + 7, just right of the last limits row, which ends at
// c + 5. Without a chart the feature is still written and the subgroup size stays blank.
void WriteAnalysisBlock(TSpcCellWriter& w, int r, int c, TSpcTest* test, TNumberChartData* d) {
  if (!test) return;
  WriteFeatureBlock(w, r, c, test->Feature);
  w.Text(r + 1, c + 6, Label(9709));
  w.Text(r + 1, c + 7, d ? Int(d->N) : std::string());
  WriteLimitsBlock(w, r + 2, c, test, d);
  WriteCapabilityBlock(w, r + 6, c, d);
}

void WriteSubgroupValues(TSpcCellWriter& w, int r, int c, TSpcTest* test, int n, int page) {
  // A size below 1 must stop here, because the loop below would never reach the value count.
  if (!test || n < 1) return;
  w.Text(r, c, LoadStr(9711));
  const std::string sample = LoadStr(9710);
  for (int j = 1; j <= n; ++j) w.Text(r, c + j, sample + Int(j));
  const int count = test->GetCount();
  int row = r;
  // The product is taken in 64 bits because the check that ends the loop may pass the int range.
  // Inside the loop it is below count, so first fits an int.
  for (int k = 1; (k - 1) * static_cast<long long>(n) < count; ++k) {
    // Subgroups of other pages are counted but take no row. With 2 rows per page, size 5 and 12
    // values, page 2 has a single row, numbered 3, with the last two values.
    if (PageOf(k - 1) != page) continue;
    ++row;
    w.Text(row, c, Int(k));
    const int first = (k - 1) * n;
    for (int i = 0; i < n && first + i < count; ++i)
      w.Text(row, c + 1 + i, FormatTestValue(test->At(first + i), test->Feature));
  }
}

namespace {
// Pages by the same PageOf as WriteSubgroupValues, which keeps entry k beside its subgroup. The
// header is written even when the page has no entries.
void WriteListColumn(TSpcCellWriter& w, int r, int c, const TFeature& f,
                     const TMapArr<float>& list, const std::string& header, int page) {
  w.Text(r, c, header);
  int row = r;
  for (int k = 0; k < list.GetCount(); ++k)
    if (PageOf(k) == page) w.Text(++row, c, Value(list.At(k), f));
}
}  // namespace

void WriteCentreColumn(TSpcCellWriter& w, int r, int c, const TFeature& f, TNumberChartData* d,
                       int page) {
  if (!d) return;
  WriteListColumn(w, r, c, f, d->SubCenters, "X" + LoadStr(9702), page);
}

void WriteSpreadColumn(TSpcCellWriter& w, int r, int c, const TFeature& f, TNumberChartData* d,
                       int page) {
  if (!d) return;
  WriteListColumn(w, r, c, f, d->SubSpreads, "R", page);
}

// The number column and n value columns come first, so the centres stand at c + n + 1 and the
// spreads at c + n + 2. For n = 5 and c = 0 these are columns 6 and 7.
void WriteSampledBlock(TSpcCellWriter& w, int page, int r, int c, TSpcTest* test,
                       TNumberChartData* d) {
  if (!test || !d) return;
  const int n = d->N;
  WriteSubgroupValues(w, r, c, test, n, page);
  WriteCentreColumn(w, r, c + n + 1, test->Feature, d, page);
  WriteSpreadColumn(w, r, c + n + 2, test->Feature, d, page);
}

void WriteValueColumn(TGridCellWriter& w, int r, int c, TSpcTest* test, int page) {
  if (!test || page != 1) return;
  for (int i = 0; i < test->GetCount(); ++i)
    w.Text(r + 1 + i, c + 1, FormatTestValue(test->At(i), test->Feature));
}

void WriteValueColumn(TCanvasCellWriter& w, int r, int c, TSpcTest* test, int page) {
  if (!test || page != 0 || !w.Canvas) return;
  const TColor saved = w.Canvas->Font->Color;
  for (int i = 0; i < test->GetCount(); ++i) {
    // The colour must be set before the text is drawn. The caller's colour is put back after the
    // loop.
    w.Canvas->Font->Color = test->Feature.IsPass(test->At(i).Value) ? clBlack : clRed;
    w.Text(r + i, c, FormatTestValue(test->At(i), test->Feature));
  }
  w.Canvas->Font->Color = saved;
}

void WriteVerticalTests(TMapArr<TSpcTest>& tests, TCellGrid& grid, int page) {
  TGridCellWriter w(grid);
  for (int i = 0; i < tests.GetCount(); ++i) {
    TSpcTest& t = tests.At(i);
    w.Text(0, i + 1, t.Feature.Name);
    WriteValueColumn(w, 0, i, &t, page);
    // The first test alone sets the row numbers, so further values of a longer later test stand
    // without a number. Names and numbers are written whatever the page.
    if (i == 0) {
      const int count = t.GetCount();
      if (count >= grid.RowCount()) grid.SetRowCount(count + 200);
      for (int j = 1; j <= count; ++j) w.Text(j, 0, Int(j));
    }
  }
}

// The transpose of WriteVerticalTests: a row for each test, with the numbers of the first test's
// values across row 0.
void WriteHorizontalTests(TMapArr<TSpcTest>& tests, TCellGrid& grid, int page) {
  TGridCellWriter w(grid);
  for (int i = 0; i < tests.GetCount(); ++i) {
    TSpcTest& t = tests.At(i);
    w.Text(i + 1, 0, t.Feature.Name);
    if (page == 1)
      for (int j = 0; j < t.GetCount(); ++j)
        w.Text(i + 1, j + 1, FormatTestValue(t.At(j), t.Feature));
    if (i == 0) {
      const int count = t.GetCount();
      if (count >= grid.ColCount()) grid.SetColCount(count + 200);
      for (int j = 1; j <= count; ++j) w.Text(0, j, Int(j));
    }
  }
}

void PrintSpcTestsToCanvas(TMapArr<TSpcTest>& tests, TCanvas* canvas, int r, int c, int page) {
  TCanvasCellWriter w(canvas);
  for (int i = 0; i < tests.GetCount(); ++i) {
    TSpcTest& t = tests.At(i);
    if (i == 0)
      for (int j = 1; j <= t.GetCount(); ++j) w.Text(r + j, c, Int(j));
    w.Text(r, c + i + 1, t.Feature.Name);
    // Starts one row below the names, so that value 0 stands beside number 1.
    WriteValueColumn(w, r + 1, c + i + 1, &t, page);
  }
}

namespace {
int PrintFormData(TSpcCellWriter& w, TMyFile& file, int r, int c) {
  const int count = file.GetFieldCount();
  auto text = [&](int i) {
    const std::string* s = file.GetField(i);
    return s ? *s : std::string();
  };
  if (count < 1) return 1;
  w.Text(r, c, file.GetFieldLabel(0));
  w.Text(r, c + 1, text(0));
  int last = 0;  // the system's callers take 1 after a header of field 0 only
  int row = r;
  // Fields go in pairs, and an even field count leaves the last row half filled. Four fields from
  // r = 2 fill rows 2, 3 and 4, and the result is 5.
  for (int i = 1; i < count; i += 2) {
    ++row;
    w.Text(row, c, file.GetFieldLabel(i));
    w.Text(row, c + 1, text(i));
    if (i + 1 < count) {
      w.Text(row, c + 4, file.GetFieldLabel(i + 1));
      w.Text(row, c + 5, text(i + 1));
    }
    last = row;
  }
  return last + 1;
}
}  // namespace

int PrintFormDataToExcel(TOleVariant cells, TMyFile& file, int r, int c) {
  TExcelCellWriter w(std::move(cells));
  return PrintFormData(w, file, r, c);
}

int PrintFormDataToCanvas(TCanvas* canvas, TMyFile& file, int r, int c) {
  TCanvasCellWriter w(canvas);
  return PrintFormData(w, file, r, c);
}

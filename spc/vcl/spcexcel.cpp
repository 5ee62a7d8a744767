/*
 * Builds the SPC report in a spreadsheet through automation calls. ExcelOut starts the
 * application, adds a workbook and writes three blocks downward: the form header, the summary and
 * the value table, each placed by a row number taken from the block above. The cells of the last
 * two go through TExcelValueWriter::Text, which chooses between number and text. WriteSpcSummary
 * knows just the abstract writer, so another target can take the same table. SpcExcelReport runs
 * ExcelOut first, then adds a second workbook for the chart.
 */
#include "spc/vcl/spcexcel.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "geometry/vcl/solidobjdlgs.h"
#include "platform/diag/diagnostics.h"
#include "platform/strings/strings.h"
#include "platform/text/numbers.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"

namespace {

std::string Fixed(double v, int decimals) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

bool TextIsNumber(const std::string& text, double& value) {
  // A cell keeps the report's text as it is: blanks around a number make it
  // a text, not a number.
  if (text.empty() || text.size() > 64 || IsNumberBlank(text.front()) || IsNumberBlank(text.back()))
    return false;
  return ParseNumber(text, value);
}

// Numbers arrive as text, already rounded by the caller, and are turned back so that the
// spreadsheet can calculate with them. A feature named 12 is stored as a number too.
void TExcelValueWriter::Text(int row, int col, const std::string& text) {
  double v = 0;
  const TOleVariant value = TextIsNumber(text, v) ? TOleVariant(v) : TOleVariant(text);
  Cells.OlePropertySet("_Default", {TOleVariant(int32_t(row)), TOleVariant(int32_t(col)), value});
}

void WriteSpcSummary(TSpcCellWriter& w, int r, TSpcObj& obj) {
  const int heads[] = {9770, 9706, 9771, 9772, 9773, 9700, 9701, 9702, 9704, 9775, 9774};
  for (int k = 0; k < 11; ++k) w.Text(r + 1, k + 2, LoadStr(heads[k]));
  for (int i = 0; i < obj.Features.GetCount(); ++i) {
    const TFeature& f = obj.Features.At(i);
    const int row = r + 2 + i;
    w.Text(row, 1, std::to_string(i + 1));
    w.Text(row, 2, f.Name);
    w.Text(row, 3, Fixed(f.Nominal, 4));
    w.Text(row, 4, Fixed(f.Upper, 4));
    w.Text(row, 5, Fixed(f.Lower, 4));
    // Feature i and test i belong together by index. A feature without a test gets its name and
    // limits, and columns 6 to 12 stay unwritten.
    if (i >= obj.Tests.GetCount()) continue;
    const TSpcTest& t = obj.Tests.At(i);
    const int c = t.GetCount(), failed = c - t.GetPassCount();
    w.Text(row, 6, std::to_string(c));
    w.Text(row, 7, Fixed(t.GetMax(), 4));
    w.Text(row, 8, Fixed(t.GetMin(), 4));
    w.Text(row, 9, Fixed(t.GetMean(), 4));
    w.Text(row, 10, Fixed(t.GetStdDev(), 4));
    w.Text(row, 11, std::to_string(failed));
    // 3 failed of 40 give 7.50%; the check on c keeps an empty test from dividing by zero.
    w.Text(row, 12, Fixed(c == 0 ? 0.0 : failed * 100.0 / c, 2) + "%");
  }
}

// ---- the component's report ----------------------------------------------------

TOleVariant TPrgSpcVcl::ExcelOut(bool horizontal) {
  // The header comes from the linked document: without one there is no
  // report to make.
  if (!FObjVcl) {
    DiagWrite("SPC report: no measured-object component linked");
    ShowApplicationError("SPC report: no measured-object component is linked");
    return TOleVariant();
  }
  ExcelApp = CreateOleObject("Excel.Application");
  if (ExcelApp.IsEmpty()) return ExcelApp;
  ExcelApp.OlePropertySet("Visible", TOleVariant(true));
  TOleVariant books = ExcelApp.OlePropertyGet("Workbooks");
  books.OleProcedure("Add", {TOleVariant(int32_t(-4167))});
  TOleVariant cells = books.OlePropertyGet("Item", {TOleVariant(int32_t(1))})
                          .OlePropertyGet("Worksheets")
                          .OlePropertyGet("Item", {TOleVariant(int32_t(1))})
                          .OlePropertyGet("Cells");
  const int h = PrintFormDataToExcel(cells, *FObjVcl->GetFile(), 1, 2);
  // With h = 10, s is 11: the summary headings go to row 12 and the features start in row 13.
  const int s = h + 1;
  TExcelValueWriter w(cells);
  WriteSpcSummary(w, s, FSpcPrg.SpcObj);
  if (horizontal)
    PrintTestAllHor(cells, FSpcPrg.SpcObj.Tests, s);
  else
    PrintTestAll(cells, FSpcPrg.SpcObj.Tests, s);
  return ExcelApp;
}

// The position is the cell diagonally before the first value: row 17, col 1 puts value 0 in row
// 18, column 2.
void TPrgSpcVcl::PrintTestOne(TOleVariant cells, TSpcTest* test, int row, int col, int) {
  if (!test) return;
  TExcelValueWriter w(std::move(cells));
  for (int k = 0; k < test->GetCount(); ++k)
    w.Text(row + 1 + k, col + 1, FormatTestValue(test->At(k), test->Feature));
}

void TPrgSpcVcl::PrintTestOneHor(TOleVariant cells, TSpcTest* test, int row, int col, int) {
  if (!test) return;
  TExcelValueWriter w(std::move(cells));
  for (int k = 0; k < test->GetCount(); ++k)
    w.Text(row + 1, col + 1 + k, FormatTestValue(test->At(k), test->Feature));
}

void TPrgSpcVcl::PrintTestAll(TOleVariant cells, TMapArr<TSpcTest>& tests, int s, int, int) {
  // Leaves one blank row below the summary: with s = 11 and 3 features the summary ends in row 15
  // and the names go to row 17.
  const int t = s + FSpcPrg.SpcObj.Features.GetCount() + 3;
  TExcelValueWriter w(cells);
  for (int i = 0; i < tests.GetCount(); ++i) {
    w.Text(t, i + 2, tests.At(i).Feature.Name);
    PrintTestOne(cells, &tests.At(i), t, i + 1);
    if (i == 0)
      for (int k = 0; k < tests.At(0).GetCount(); ++k) w.Text(t + 1 + k, 1, std::to_string(k + 1));
  }
}

void TPrgSpcVcl::PrintTestAllHor(TOleVariant cells, TMapArr<TSpcTest>& tests, int s, int, int) {
  const int t = s + FSpcPrg.SpcObj.Features.GetCount() + 3;
  TExcelValueWriter w(cells);
  for (int i = 0; i < tests.GetCount(); ++i) {
    if (i == 0)
      for (int k = 0; k < tests.At(0).GetCount(); ++k) w.Text(t, k + 2, std::to_string(k + 1));
    // Row t holds the sample numbers, so test i goes to row t + i + 1. PrintTestOneHor adds the 1
    // itself and therefore gets t + i.
    w.Text(t + i + 1, 1, tests.At(i).Feature.Name);
    PrintTestOneHor(cells, &tests.At(i), t + i, 1);
  }
}

TOleVariant SpcExcelReport(TPrgSpcVcl& spc, TCounterChartVCL* chart, bool horizontal) {
  int width = 0;
  if (chart) {
    width = chart->GetBmpWidth();
    // A negative width means cancelled. This return comes before ExcelOut, so no application has
    // been started yet.
    if (width < 0) return TOleVariant();
  }
  TOleVariant app = spc.ExcelOut(horizontal);
  if (!chart || app.IsEmpty()) return app;
  TOleVariant books = app.OlePropertyGet("Workbooks");
  books.OleProcedure("Add", {TOleVariant(int32_t(-4167))});
  // Books are taken by position: ExcelOut added number 1, so the chart's book is number 2. Another
  // book added in between would shift this.
  TOleVariant sheet = books.OlePropertyGet("Item", {TOleVariant(int32_t(2))})
                          .OlePropertyGet("Worksheets")
                          .OlePropertyGet("Item", {TOleVariant(int32_t(1))});
  chart->ExcelOut(sheet, width);
  return app;
}

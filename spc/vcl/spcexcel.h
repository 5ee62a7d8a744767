#pragma once
// The SPC summary table (one row per SPC feature with its limits and its
// test's statistics), shared by the spreadsheet report and the printed SPC
// page, and a spreadsheet cell writer that stores a text that is a number
// as a number, as the spreadsheet does with a typed value.
#include "platform/office/automation.h"
#include "spc/program.h"
#include "spc/tableblocks.h"

// Headings in row r + 1 (columns 2 to 12), feature i in row r + 2 + i.
void WriteSpcSummary(TSpcCellWriter& w, int r, TSpcObj& obj);

class TExcelValueWriter : public TSpcCellWriter {
 public:
  explicit TExcelValueWriter(TOleVariant cells) : Cells(std::move(cells)) {}
  void Text(int row, int col, const std::string& text) override;
  bool WritesEmptyCapability() const override { return true; }
  TOleVariant Cells;
};

class TCounterChartVCL;
class TPrgSpcVcl;

// The SPC tool bar's spreadsheet report: with the chart shown (chart not
// null) the picture width is asked first (cancelled: nothing); the report
// of the component, tests in rows when horizontal; then, with the chart
// shown, a second workbook with the chart's tables and picture. The
// application object, empty when nothing was written.
TOleVariant SpcExcelReport(TPrgSpcVcl& spc, TCounterChartVCL* shownChart, bool horizontal);

// The whole text, with no blank around it, as a number (platform/text/numbers.h).
bool TextIsNumber(const std::string& text, double& value);

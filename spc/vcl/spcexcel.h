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

// The whole text, with no blank around it, as a number (platform/text/numbers.h).
bool TextIsNumber(const std::string& text, double& value);

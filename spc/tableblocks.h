#pragma once
// SPC table blocks: SPC data laid out as rows and columns of text cells,
// written through a cell writer to a string grid, to the cells of a
// spreadsheet or to a canvas (the printed page). A block takes its data,
// a starting row and column and, for the paged blocks, a page number.
// Texts are data: never used as a format.
#include <map>
#include <string>
#include <utility>

#include "core/base/arrays.h"
#include "geometry/document/docfiles.h"
#include "platform/office/automation.h"
#include "platform/vcl/canvas.h"
#include "spc/chartdata.h"
#include "spc/records.h"

// What a string grid offers the blocks (the grid views implement it).
class TCellGrid {
 public:
  virtual ~TCellGrid() {}
  virtual int RowCount() const = 0;
  virtual int ColCount() const = 0;
  virtual void SetRowCount(int rows) = 0;
  virtual void SetColCount(int cols) = 0;
  virtual void SetCell(int col, int row, const std::string& text) = 0;
  virtual std::string Cell(int col, int row) const = 0;
};

class TSpcCellWriter {
 public:
  virtual ~TSpcCellWriter() {}
  virtual void Text(int row, int col, const std::string& text) = 0;
  // "%.3lf".
  void Float(int row, int col, double value);
  // The capability block of a chart without a test: the grid writes
  // nothing, the spreadsheet the labels with zeros.
  virtual bool WritesEmptyCapability() const { return false; }
};

// GridCellText: a row or column beyond the grid's grows it to that index
// + 200 first.
class TGridCellWriter : public TSpcCellWriter {
 public:
  explicit TGridCellWriter(TCellGrid& grid) : Grid(grid) {}
  void Text(int row, int col, const std::string& text) override;
  TCellGrid& Grid;
};

// ExcelCellText: the "_Default" property of the sheet's Cells at
// (row, column), 1-based.
class TExcelCellWriter : public TSpcCellWriter {
 public:
  explicit TExcelCellWriter(TOleVariant cells) : Cells(std::move(cells)) {}
  void Text(int row, int col, const std::string& text) override;
  bool WritesEmptyCapability() const override { return true; }
  TOleVariant Cells;
};

// CanvasCellText: text at x = col * column width + 5, y = row * row
// height + 5.
class TCanvasCellWriter : public TSpcCellWriter {
 public:
  explicit TCanvasCellWriter(TCanvas* canvas) : Canvas(canvas) {}
  void Text(int row, int col, const std::string& text) override;
  TCanvas* Canvas;
};

// Canvas layout (set by the printed page): row height 13, column width 100,
// rows per page 4095 at start. Rows per page also pages the grid and
// spreadsheet blocks. ResetCanvasLayout puts the start values back.
void SetCanvasRowHeight(int h);
void SetCanvasColWidth(int w);
void SetCanvasRowsPerPage(int rows);
int GetCanvasRowHeight();
int GetCanvasColWidth();
int GetCanvasRowsPerPage();
void ResetCanvasLayout();

// A plain grid of texts (the grid views' model and the tests' target).
class TSpcGridCells : public TCellGrid {
 public:
  TSpcGridCells(int cols = 5, int rows = 5) : FCols(cols), FRows(rows) {}
  int RowCount() const override { return FRows; }
  int ColCount() const override { return FCols; }
  void SetRowCount(int rows) override;
  void SetColCount(int cols) override;
  void SetCell(int col, int row, const std::string& text) override;
  std::string Cell(int col, int row) const override;
  void Clear() { FCells.clear(); }

 private:
  int FCols, FRows;
  std::map<std::pair<int, int>, std::string> FCells;  // (col, row)
};

// ---- the blocks (r, c: start row and column) ----
void WriteLimitsBlock(TSpcCellWriter& w, int r, int c, TSpcTest* test, TNumberChartData* data);
void WriteCapabilityBlock(TSpcCellWriter& w, int r, int c, TNumberChartData* data);
void WriteAdviceBlock(TSpcCellWriter& w, int r, int c, TNumberChartData* data);
void WriteFeatureBlock(TSpcCellWriter& w, int r, int c, const TFeature& feature);
void WriteAnalysisBlock(TSpcCellWriter& w, int r, int c, TSpcTest* test, TNumberChartData* data);
void WriteSubgroupValues(TSpcCellWriter& w, int r, int c, TSpcTest* test, int n, int page);
void WriteCentreColumn(TSpcCellWriter& w, int r, int c, const TFeature& feature,
                       TNumberChartData* data, int page);
void WriteSpreadColumn(TSpcCellWriter& w, int r, int c, const TFeature& feature,
                       TNumberChartData* data, int page);
void WriteSampledBlock(TSpcCellWriter& w, int page, int r, int c, TSpcTest* test,
                       TNumberChartData* data);
// Grid: the values from (r + 1, c + 1) down, page 1 only.
void WriteValueColumn(TGridCellWriter& w, int r, int c, TSpcTest* test, int page);
// Canvas: the values from (r, c) down, page 0 only; a value outside the
// feature's limits in red.
void WriteValueColumn(TCanvasCellWriter& w, int r, int c, TSpcTest* test, int page);
void WriteVerticalTests(TMapArr<TSpcTest>& tests, TCellGrid& grid, int page);
void WriteHorizontalTests(TMapArr<TSpcTest>& tests, TCellGrid& grid, int page);
void PrintSpcTestsToCanvas(TMapArr<TSpcTest>& tests, TCanvas* canvas, int r, int c, int page);
// The report header's fields: field 0 in row r, then two fields a row.
// Returns the row after the last one written (1 when only field 0 was).
int PrintFormDataToExcel(TOleVariant cells, TMyFile& file, int r, int c);
int PrintFormDataToCanvas(TCanvas* canvas, TMyFile& file, int r, int c);

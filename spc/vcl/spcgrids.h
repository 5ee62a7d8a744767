#pragma once
// The SPC page's string grids: the feature list with pass/fail counts, all
// tests' values by row or by column, the chart's test by subgroup, its
// limits and capability, and its grades with advice. They keep no data of
// their own: a refresh empties them and rewrites what the SPC object holds
// through the table blocks; a new sample writes its one cell. The three
// value grids show values outside the feature's limits in red.
#include <QTableWidget>
#include <functional>
#include <string>

#include "platform/component/component.h"
#include "spc/tableblocks.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"

class TSpcStringGrid : public QTableWidget, public TCellGrid, public TComponent {
 public:
  explicit TSpcStringGrid(QWidget* parent, int cols, int rows);
  ~TSpcStringGrid() override;

  int RowCount() const override { return rowCount(); }
  int ColCount() const override { return columnCount(); }
  void SetRowCount(int rows) override { setRowCount(rows); }
  void SetColCount(int cols) override { setColumnCount(cols); }
  void SetCell(int col, int row, const std::string& text) override;
  std::string Cell(int col, int row) const override;
  // Every cell's text emptied (the grid keeps its size).
  void ClearCells();
  // Whether the cell holds a sample that is outside its limits (drawn red).
  virtual bool CellFails(int /*col*/, int /*row*/) const { return false; }

 protected:
  // Links to the SPC component and the chart view, cleared when they go.
  void LinkSpc(TPrgSpcVcl*& field, TPrgSpcVcl* value);
  void LinkChart(TCounterChartVCL*& field, TCounterChartVCL* value);
  void Notification(TComponent* component, TOperation operation) override;
  virtual void LinkRemoved() {}
  // Every refresh of a linked grid: the cells emptied, what write puts in
  // through a grid writer, the grid repainted.
  void Rewrite(const std::function<void(TGridCellWriter&)>& write);
  // The linked chart's test index (0 without a chart).
  int ChartTestIndex() const;
  // The chart's selected test and its variables chart data; false when a
  // link, the test or variables data is missing.
  bool ChartTest(TSpcTest*& test, TNumberChartData*& data) const;
  TPrgSpcVcl* FSpc = nullptr;
  TCounterChartVCL* FChart = nullptr;
};

class TSpcFeatureVcl : public TSpcStringGrid {
 public:
  explicit TSpcFeatureVcl(QWidget* parent = nullptr);
  TPrgSpcVcl* GetSpcVcl() const { return FSpc; }
  void SetSpcVcl(TPrgSpcVcl* spc);
  void RefreshAll();
  void CheckStatus();

 protected:
  void LinkRemoved() override { RefreshAll(); }
};

// Tests in rows (horizontal) or in columns (vertical).
class TSpcDataTable : public TSpcStringGrid {
 public:
  TSpcDataTable(QWidget* parent, bool horizontal);
  TPrgSpcVcl* GetPrgSpcVcl() const { return FSpc; }
  void SetPrgSpcVcl(TPrgSpcVcl* spc);
  void Refresh();
  void OnAddSpcTest(int test, int sample, float value);
  bool CellFails(int col, int row) const override;

 private:
  bool FHorizontal;
};

class TSpcDataHorizontal : public TSpcDataTable {
 public:
  explicit TSpcDataHorizontal(QWidget* parent = nullptr) : TSpcDataTable(parent, true) {}
};

class TSpcDataVertical : public TSpcDataTable {
 public:
  explicit TSpcDataVertical(QWidget* parent = nullptr) : TSpcDataTable(parent, false) {}
};

class TSpcDataSampled : public TSpcStringGrid {
 public:
  explicit TSpcDataSampled(QWidget* parent = nullptr);
  TPrgSpcVcl* GetPrgSpcVcl() const { return FSpc; }
  void SetPrgSpcVcl(TPrgSpcVcl* spc);
  TCounterChartVCL* GetSpcChart() const { return FChart; }
  void SetSpcChart(TCounterChartVCL* chart);
  int GetSpcTestIndex() const { return ChartTestIndex(); }
  void Refresh();
  void OnAddSpcTest(int test, int sample, float value);
  bool CellFails(int col, int row) const override;
};

class TSpcDataAnalysis : public TSpcStringGrid {
 public:
  explicit TSpcDataAnalysis(QWidget* parent = nullptr);
  void SetPrgSpcVcl(TPrgSpcVcl* spc);
  void SetSpcChart(TCounterChartVCL* chart);
  int GetSpcTestIndex() const { return ChartTestIndex(); }
  void Refresh();
};

class TSpcDataResult : public TSpcStringGrid {
 public:
  explicit TSpcDataResult(QWidget* parent = nullptr);
  void SetSpcChart(TCounterChartVCL* chart);
  int GetSpcTestIndex() const { return ChartTestIndex(); }
  void Refresh();
};

/*
 * Fills the SPC page's tables from the linked component and chart, and draws failing samples in
 * red. Setting a link registers the grid for the other side's removal and refreshes it;
 * Notification later clears the pointer. Most grids refresh through Rewrite, which empties the
 * cells before the block writers run, while a new sample is put straight into its cell by
 * OnAddSpcTest. The colour is not stored: the delegate asks CellFails whenever a cell is drawn, so
 * CellFails must undo the same row and column offsets that the writing code uses.
 */
#include "spc/vcl/spcgrids.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <cstdio>

#include "platform/strings/strings.h"

namespace {

// Paints the text of a failing sample in red, the rest as the grid does.
class TFailDelegate : public QStyledItemDelegate {
 public:
  explicit TFailDelegate(TSpcStringGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call comes first because it may set the text colour from the item, which would
    // replace the red.
    QStyledItemDelegate::initStyleOption(option, index);
    if (FGrid->CellFails(index.column(), index.row()))
      option->palette.setColor(QPalette::Text, Qt::red);
  }

 private:
  TSpcStringGrid* FGrid;
};

// The decimals are held to 0 to 18: 25 gives 18, and a negative number gives 0, where printf would
// take it as not given and print six.
std::string Fixed(double v, int decimals) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals > 18 ? 18 : decimals, v);
  return buf;
}

// Null stands for a missing component as well as an index outside the tests, so callers check one
// pointer. It points into the component's own list and is not to be kept once the tests change.
TSpcTest* TestAt(TPrgSpcVcl* spc, int i) {
  if (!spc || i < 0 || i >= spc->GetSpcObj()->Tests.GetCount()) return nullptr;
  return &spc->GetSpcObj()->Tests.At(i);
}

}  // namespace

TSpcStringGrid::TSpcStringGrid(QWidget* parent, int cols, int rows)
    : QTableWidget(rows, cols, parent), TComponent(nullptr) {
  // The Qt headers are hidden because row 0 and column 0 of the cells themselves carry the
  // headings and numbers.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view does not take ownership of a delegate; the grid passed as its parent deletes it.
  setItemDelegate(new TFailDelegate(this));
}

TSpcStringGrid::~TSpcStringGrid() {
  // Without this the component or chart would later notify a grid that is gone. If the other side
  // went first, Notification has already set the pointer to null.
  if (FSpc) FSpc->RemoveFreeNotification(this);
  if (FChart) FChart->RemoveFreeNotification(this);
}

// The grid grows to hold the cell: row 300 in a grid of 255 rows makes it 301. Items are created
// at the first write and belong to the table; negative positions are ignored.
void TSpcStringGrid::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || row < 0) return;
  if (row >= rowCount()) setRowCount(row + 1);
  if (col >= columnCount()) setColumnCount(col + 1);
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  it->setText(QString::fromStdString(text));
}

std::string TSpcStringGrid::Cell(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text().toStdString() : std::string();
}

void TSpcStringGrid::ClearCells() {
  // Emptying resets the model, and with it the current cell: the feature
  // grid's current row is the feature picked, read right after a refresh.
  const int row = currentRow(), col = currentColumn();
  clearContents();
  if (row >= 0 && col >= 0 && row < rowCount() && col < columnCount()) setCurrentCell(row, col);
}

// The field is passed by reference so that it is replaced between the two registrations. Null
// unlinks, and setting the same component again leaves it registered once more.
void TSpcStringGrid::LinkSpc(TPrgSpcVcl*& field, TPrgSpcVcl* value) {
  if (field) field->RemoveFreeNotification(this);
  field = value;
  if (field) field->FreeNotification(this);
}

void TSpcStringGrid::LinkChart(TCounterChartVCL*& field, TCounterChartVCL* value) {
  if (field) field->RemoveFreeNotification(this);
  field = value;
  if (field) field->FreeNotification(this);
}

// The pointer is cleared before LinkRemoved runs, so an override already sees the link as missing.
void TSpcStringGrid::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSpc) {
    FSpc = nullptr;
    LinkRemoved();
  } else if (component == static_cast<TComponent*>(FChart)) {
    FChart = nullptr;
    LinkRemoved();
  }
}

void TSpcStringGrid::Rewrite(const std::function<void(TGridCellWriter&)>& write) {
  ClearCells();
  TGridCellWriter w(*this);
  write(w);
  // The red depends on the feature's limits as well as on the text, so cells whose text came out
  // the same must be redrawn too.
  viewport()->update();
}

int TSpcStringGrid::ChartTestIndex() const { return FChart ? FChart->GetSpcTestIndex() : 0; }

// Both outputs are set even when the result is false, and either may then be null.
bool TSpcStringGrid::ChartTest(TSpcTest*& test, TNumberChartData*& data) const {
  test = FChart ? TestAt(FSpc, ChartTestIndex()) : nullptr;
  data = FChart ? FChart->GetNumberData() : nullptr;
  return test && data;
}

// ---- feature list ----------------------------------------------------------------------

TSpcFeatureVcl::TSpcFeatureVcl(QWidget* parent) : TSpcStringGrid(parent, 8, 1) {
  setObjectName("SpcFeatureVcl1");
  setToolTip(QString::fromUtf8("點選所要觀看之特性"));
  const int widths[] = {32, 124, 64, 67, 64, 48, 64, 65};
  for (int i = 0; i < 8; ++i) setColumnWidth(i, widths[i]);
}

void TSpcFeatureVcl::SetSpcVcl(TPrgSpcVcl* spc) {
  LinkSpc(FSpc, spc);
  if (FSpc) RefreshAll();
}

void TSpcFeatureVcl::RefreshAll() {
  if (!FSpc) return;
  TMapArr<TFeature>& features = FSpc->GetSpcObj()->Features;
  ClearCells();
  // One row for the headings and one per feature, so the rows of features that were removed
  // disappear.
  setRowCount(features.GetCount() + 1);
  if (columnCount() < 7) setColumnCount(7);
  const int heads[][2] = {{1, 9770}, {2, 9706}, {3, 9771}, {4, 9772}, {5, 9773}, {6, 9775}, {7, 9774}};
  for (const auto& h : heads) SetCell(h[0], 0, LoadStr(h[1]));
  for (int i = 0; i < features.GetCount(); ++i) {
    const TFeature& f = features.At(i);
    SetCell(0, i + 1, std::to_string(i + 1));
    SetCell(1, i + 1, f.Name);
    SetCell(2, i + 1, Fixed(f.Nominal, f.Decimals));
    SetCell(3, i + 1, Fixed(f.Upper, f.Decimals));
    SetCell(4, i + 1, Fixed(f.Lower, f.Decimals));
  }
  CheckStatus();
}

// Rewrites just the count columns 5 to 7, leaving the names and limits alone. Test i belongs to
// feature i and so to row i + 1; 1 failed of 8 shows 12.50%.
void TSpcFeatureVcl::CheckStatus() {
  if (!FSpc) return;
  TMapArr<TSpcTest>& tests = FSpc->GetSpcObj()->Tests;
  for (int i = 0; i < tests.GetCount(); ++i) {
    const TSpcTest& t = tests.At(i);
    const int c = t.GetCount(), failed = c - t.GetPassCount();
    SetCell(5, i + 1, std::to_string(c));
    SetCell(6, i + 1, std::to_string(failed));
    SetCell(7, i + 1, Fixed(c == 0 ? 0.0 : failed * 100.0 / c, 2) + "%");
  }
}

// ---- all values ------------------------------------------------------------------------

TSpcDataTable::TSpcDataTable(QWidget* parent, bool horizontal)
    : TSpcStringGrid(parent, 255, 255), FHorizontal(horizontal) {}

void TSpcDataTable::SetPrgSpcVcl(TPrgSpcVcl* spc) {
  LinkSpc(FSpc, spc);
  Refresh();
}

void TSpcDataTable::Refresh() {
  // Without a component the lambda writes nothing and the grid stays emptied.
  Rewrite([this](TGridCellWriter&) {
    if (!FSpc) return;
    if (FHorizontal)
      WriteHorizontalTests(FSpc->GetSpcObj()->Tests, *this, 1);
    else
      WriteVerticalTests(FSpc->GetSpcObj()->Tests, *this, 1);
  });
}

void TSpcDataTable::OnAddSpcTest(int test, int sample, float value) {
  TSpcTest* t = TestAt(FSpc, test);
  if (!t || sample < 0) return;
  const std::string text = FormatTestValue(TTest(value), t->Feature);
  TGridCellWriter w(*this);
  if (FHorizontal) {
    // Test 2, sample 4 goes to row 3, column 5 here, and to row 5, column 3 in the vertical grid.
    // The sample number is written with test 0, once per sample.
    w.Text(test + 1, sample + 1, text);
    if (test == 0) w.Text(0, sample + 1, std::to_string(sample + 1));
  } else {
    w.Text(sample + 1, test + 1, text);
    if (test == 0) w.Text(sample + 1, 0, std::to_string(sample + 1));
  }
}

bool TSpcDataTable::CellFails(int col, int row) const {
  if (!FSpc) return false;
  // Takes off the heading offset of 1: in the horizontal grid row 3, column 5 asks for test 2,
  // sample 4.
  return FHorizontal ? FSpc->PassTest(row - 1, col - 1) == 0 : FSpc->PassTest(col - 1, row - 1) == 0;
}

// ---- the chart's test by subgroup -----------------------------------------------------

TSpcDataSampled::TSpcDataSampled(QWidget* parent) : TSpcStringGrid(parent, 255, 255) {}

void TSpcDataSampled::SetPrgSpcVcl(TPrgSpcVcl* spc) {
  LinkSpc(FSpc, spc);
  Refresh();
}

void TSpcDataSampled::SetSpcChart(TCounterChartVCL* chart) {
  LinkChart(FChart, chart);
  Refresh();
}

void TSpcDataSampled::Refresh() {
  Rewrite([this](TGridCellWriter& w) {
    TSpcTest* t = nullptr;
    TNumberChartData* d = nullptr;
    if (ChartTest(t, d)) WriteSampledBlock(w, 1, 0, 0, t, d);
  });
}

void TSpcDataSampled::OnAddSpcTest(int test, int sample, float value) {
  // Only the chart's selected test is shown here, so samples of the other tests are dropped.
  if (!FSpc || !FChart || test != GetSpcTestIndex()) return;
  TSpcTest* t = TestAt(FSpc, test);
  const int n = FChart->GetSampleNo();
  if (!t || n < 1 || sample < 0) return;
  // One row per subgroup of n samples: with n = 5, sample 12 goes to row 3, column 3.
  const int r = sample / n + 1, c = sample % n + 1;
  TGridCellWriter w(*this);
  w.Text(r, c, FormatTestValue(TTest(value), t->Feature));
  if (c == n) {
    // The subgroup is full. The chart is recalculated before its data is fetched, so that the
    // centre and spread of this subgroup can be among them; the counts are still checked before
    // reading.
    FChart->RefreshAll();
    if (TNumberChartData* d = FChart->GetNumberData()) {
      if (r - 1 < d->SubCenters.GetCount())
        w.Text(r, n + 1, FormatTestValue(TTest(d->SubCenters.At(r - 1)), t->Feature));
      if (r - 1 < d->SubSpreads.GetCount())
        w.Text(r, n + 2, FormatTestValue(TTest(d->SubSpreads.At(r - 1)), t->Feature));
    }
  }
  if (c == 1) w.Text(r, 0, std::to_string(r));
}

bool TSpcDataSampled::CellFails(int col, int row) const {
  if (!FSpc || !FChart) return false;
  const int n = FChart->GetSampleNo();
  // Columns past n hold the subgroup's centre and spread, which are not samples and are not
  // judged. With n below 1 every column is turned away here.
  if (col < 1 || col > n || row < 1) return false;
  // The reverse of the placing in OnAddSpcTest: with n = 5, row 3, column 3 gives 2 * 5 + 3 - 1 =
  // 12.
  return FSpc->PassTest(GetSpcTestIndex(), (row - 1) * n + col - 1) == 0;
}

// ---- limits and capability ------------------------------------------------------------

TSpcDataAnalysis::TSpcDataAnalysis(QWidget* parent) : TSpcStringGrid(parent, 8, 8) {
  const int widths[] = {79, 71, 87, 82, 74, 81, 73, 64};
  for (int i = 0; i < 8; ++i) setColumnWidth(i, widths[i]);
}

void TSpcDataAnalysis::SetPrgSpcVcl(TPrgSpcVcl* spc) {
  LinkSpc(FSpc, spc);
  Refresh();
}

void TSpcDataAnalysis::SetSpcChart(TCounterChartVCL* chart) {
  LinkChart(FChart, chart);
  Refresh();
}

// Needs both links, so the grid stays empty until the second is set, in either order. There is no
// single-cell update: after new samples the whole block has to be refreshed.
void TSpcDataAnalysis::Refresh() {
  Rewrite([this](TGridCellWriter& w) {
    TSpcTest* t = nullptr;
    TNumberChartData* d = nullptr;
    if (ChartTest(t, d)) WriteAnalysisBlock(w, 0, 0, t, d);
  });
}

TSpcDataResult::TSpcDataResult(QWidget* parent) : TSpcStringGrid(parent, 3, 3) {
  const int widths[] = {83, 42, 533};
  for (int i = 0; i < 3; ++i) setColumnWidth(i, widths[i]);
}

void TSpcDataResult::SetSpcChart(TCounterChartVCL* chart) {
  LinkChart(FChart, chart);
  Refresh();
}

void TSpcDataResult::Refresh() {
  // The advice needs the chart only: this grid has no link to the component.
  Rewrite([this](TGridCellWriter& w) {
    // A negative index means that no test is selected, and the grid is left empty.
    if (!FChart || ChartTestIndex() < 0) return;
    if (TNumberChartData* d = FChart->GetNumberData()) WriteAdviceBlock(w, 0, 0, d);
  });
}

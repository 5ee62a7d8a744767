// The SPC tool bar's spreadsheet button on the main window: the layout of
// the grid shown, the picture question and the chart's own workbook.
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "app/datatool.h"
#include "geometry/base/session.h"
#include "platform/office/automation.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/prgspcvcl.h"
#include "spc/vcl/spcgrids.h"

namespace {

// Every text cell of a workbook as "row,col" -> value.
std::map<std::string, std::string> Cells(const std::string& file) {
  // The process id in the name keeps test programs that run at the same time from overwriting each
  // other's script.
  const std::string script = "/tmp/meskora_spcwin_" + std::to_string(getpid()) + ".py";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before popen starts python on it. Rows and columns count from 1. All sheets share one
  // key space, so a later sheet's cell replaces an earlier one at the same address.
  std::ofstream(script) << "import openpyxl, sys\n"
                           "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                           "  for row in ws.iter_rows():\n"
                           "    for c in row:\n"
                           "      if c.value is not None: print('%d,%d|%s' % (c.row, c.column, c.value))\n";
  std::map<std::string, std::string> out;
  // Python's errors are discarded, so a workbook that cannot be read yields an empty map, not a
  // failure here.
  FILE* p = popen(("/usr/bin/python3 " + script + " '" + file + "' 2>/dev/null").c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The address holds no bar, so the first one ends it and further bars stay in the value:
    // "3,2|a|b" gives "3,2" -> "a|b". A line without a bar is dropped.
    const auto bar = line.find('|');
    if (bar != std::string::npos) out[line.substr(0, bar)] = line.substr(bar + 1);
  }
  if (p) pclose(p);
  std::remove(script.c_str());
  return out;
}

// Asked before the test starts, because without the module Cells would return empty maps that look
// like empty workbooks.
bool HaveOpenpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0; }

// The whole cell text must match, so a label written with a colon has to be looked up with it.
bool Holds(const std::map<std::string, std::string>& cells, const std::string& text) {
  for (const auto& [at, v] : cells)
    if (v == text) return true;
  return false;
}

}  // namespace

TEST(SpcExcelButton, ReportFollowsTheShownGridAndTheChart) {
  if (!HaveOpenpyxl()) GTEST_SKIP() << "openpyxl missing";
  // On the SPC page the picture question decides over both workbooks: accepted gives two,
  // cancelled gives none. On the measuring page it is not asked and one workbook is expected.
  struct {
    const char* what;
    bool spcPage, horizontalGrid;
    TModalResult answer;  // of the picture question; mrNone: not asked
    int workbooks;
  } cases[] = {
      {"SPC page, vertical grid", true, false, mrOk, 2},
      {"SPC page, horizontal grid", true, true, mrOk, 2},
      {"picture question cancelled", true, true, mrCancel, 0},
      {"measuring page: no chart shown", false, true, mrNone, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSession();
    QTemporaryDir dir;
    std::vector<std::string> written;
    OfficeSettings().OutputDir = dir.path().toStdString();
    OfficeSettings().OpenWithDesktop = false;
    // Files are listed in the order they are reported; below, the first is read as the grid's
    // report and the second as the chart's workbook.
    OfficeSettings().OnWritten = [&](const std::string& f) { written.push_back(f); };
    TScriptedDialogsScope script;
    {
      TDataToolDlg w;
      w.show();
      TSpcPrg& prg = *w.PrgSpcVcl1()->GetSpcPrg();
      prg.Period = 1;
      prg.AddCode(TSpcCode(0, 0).GetValue(), TSpcTest("Bore", TFeature("Bore", 10.0f, 10.5f, 9.5f, 1)));
      // The values run from 10.00 to 10.11 in steps of 0.01, so 10.05 (k = 5) occurs once, which
      // the count of exactly one below relies on.
      for (int k = 0; k < 12; ++k) prg.SpcObj.Tests.At(0).Add(TTest(10.0f + 0.01f * float(k)));
      w.RefreshSpcViews();
      w.PageControlLeft->setCurrentWidget(c.spcPage ? w.tabSpc : w.PageControlLeft->widget(0));
      // A tab widget keeps its pages in an inner stacked widget, so the grid's parent is that
      // stack and the next parent the tab widget. The cast gives null if the nesting changes.
      auto* grids = qobject_cast<QTabWidget*>(w.SpcDataAllHor->parentWidget()->parentWidget());
      ASSERT_NE(grids, nullptr);
      grids->setCurrentWidget(c.horizontalGrid ? static_cast<QWidget*>(w.SpcDataAllHor) : w.SpcData);
      bool asked = false;
      // The answer must be queued before the click, since the dialog runs inside it.
      if (c.answer != mrNone)
        script->ExpectModal([&](QDialog*) {
          asked = true;
          return c.answer;
        });
      QToolButton* button = w.Button("execlSpc");
      ASSERT_NE(button, nullptr);
      button->click();
      OfficeFlush();
      EXPECT_EQ(asked, c.answer != mrNone);
      ASSERT_EQ(int(written.size()), c.workbooks);
      if (c.workbooks == 0) continue;
      const auto report = Cells(written[0]);
      // The value table: the twelve sample numbers along a row when
      // horizontal, down a column otherwise; the values themselves too.
      int inRow = 0, inColumn = 0;
      for (const auto& [at, v] : report) {
        // Comparing with the last two characters demands column 1 exactly: "7,1" matches, "7,12"
        // does not.
        if (v == "Bore" && at.find(",1") == at.size() - 2) ++inRow;  // name in column 1: tests in rows
      }
      for (const auto& [at, v] : report)
        if (v == "10.05") ++inColumn;  // a value that is neither the maximum nor the minimum
      EXPECT_EQ(inRow > 0, c.horizontalGrid) << "the horizontal layout";
      EXPECT_EQ(inColumn, 1);
      if (c.workbooks == 2) {
        // The chart's workbook: its analysis block and subgroups.
        const auto chart = Cells(written[1]);
        EXPECT_TRUE(Holds(chart, LoadStr(9705) + ":"));
        EXPECT_TRUE(Holds(chart, "CL(X)"));
        EXPECT_TRUE(Holds(chart, LoadStr(9711)));
      }
    }
    OfficeSettings() = TOfficeSettings();
  }
}

// Picking a feature on the SPC page whose test cannot be charted: the
// analysis grid shows that feature and "--", nothing of the feature before.
TEST(SpcPage, AFeatureThatCannotBeChartedShowsNoEarlierLimits) {
  ResetSession();
  TScriptedDialogsScope script;
  TDataToolDlg w;
  w.show();
  w.PageControlLeft->setCurrentWidget(w.tabSpc);
  TSpcPrg& prg = *w.PrgSpcVcl1()->GetSpcPrg();
  prg.Period = 2;
  prg.AddCode(TSpcCode(0, 0).GetValue(), TSpcTest("Dia", TFeature("Dia", 74.0f, 74.05f, 73.95f, 1)));
  prg.AddCode(TSpcCode(1, 0).GetValue(), TSpcTest("Hole", TFeature("Hole", 5.0f, 5.05f, 4.95f, 1)));
  for (int k = 0; k < 40; ++k) prg.SpcObj.Tests.At(0).Add(TTest(74.0f + 0.002f * float(k % 9) - 0.008f));
  // Three values against the forty of the first test: this is the feature that cannot be charted.
  for (float v : {5.01f, 4.99f, 5.0f}) prg.SpcObj.Tests.At(1).Add(TTest(v));
  w.RefreshSpcViews();
  w.resize(1200, 900);
  // Table row 1 is test 0 and row 2 is test 1. A failed ASSERT leaves only this lambda, so the
  // callers check the chart's test index after the pick.
  auto pick = [&](int row) {
    const QModelIndex at = w.SpcFeatureVcl1->model()->index(row, 1);
    w.SpcFeatureVcl1->scrollTo(at);
    QCoreApplication::processEvents();
    const QRect cell = w.SpcFeatureVcl1->visualRect(at);
    ASSERT_TRUE(w.SpcFeatureVcl1->viewport()->rect().contains(cell.center())) << row;
    // The last argument waits 400 ms before the press, spacing out successive picks.
    QTest::mouseClick(w.SpcFeatureVcl1->viewport(), Qt::LeftButton, {}, cell.center(), 400);
  };
  // Takes row before column, the reverse of the grid's own Cell.
  auto cell = [&](int row, int col) { return w.SpcAnalysis->Cell(col, row); };
  pick(1);
  ASSERT_EQ(w.SpcChart->GetSpcTestIndex(), 0);
  EXPECT_EQ(cell(0, 1), "Dia");
  EXPECT_NE(cell(4, 1), "--");
  // Kept to show at the end that picking the first feature again brings back the same text.
  const std::string dia = cell(4, 1);
  pick(2);
  ASSERT_EQ(w.SpcChart->GetSpcTestIndex(), 1);
  EXPECT_EQ(cell(0, 1), "Hole");
  EXPECT_EQ(cell(1, 1), "5.000");
  // A cell that the second pick failed to rewrite would still show the text of "Dia" here.
  for (auto [row, col] : std::vector<std::pair<int, int>>{{3, 1}, {4, 1}, {4, 3}, {4, 5}, {5, 1}, {6, 1}, {6, 3},
                                                          {6, 5}, {6, 7}, {5, 7}})
    EXPECT_EQ(cell(row, col), "--") << row << "," << col;
  EXPECT_EQ(cell(2, 1), "5.010");  // the maximum is this test's
  EXPECT_EQ(w.SpcResult->Cell(1, 0), "--");
  pick(1);
  EXPECT_EQ(cell(4, 1), dia);
}

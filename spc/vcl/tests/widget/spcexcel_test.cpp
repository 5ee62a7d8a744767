// The SPC report and the chart export in a spreadsheet, read back with
// openpyxl: the cells land where they belong, numbers as numbers.
#include "spc/vcl/spcexcel.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "geometry/vcl/solidobjdlgs.h"
#include "platform/strings/strings.h"
#include "platform/office/officefiles.h"
#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/tests/spc_widget_fixture.h"
#include "tests/support/officerender.h"

namespace {

using spc_widget_test::TSpcDocument;

// Every cell as row|col|kind:value (kinds n number, s text), then the
// picture sizes of every sheet.
const char* kDump =
    "import openpyxl, sys\n"
    "wb = openpyxl.load_workbook(sys.argv[1])\n"
    "for ws in wb.worksheets:\n"
    "  for row in ws.iter_rows():\n"
    "    for c in row:\n"
    "      v = c.value\n"
    "      if v is None: continue\n"
    "      k = 'n' if isinstance(v, (int, float)) else 's'\n"
    "      print('%d|%d|%s:%s' % (c.row, c.column, k, ('%g' % v) if k == 'n' else v))\n"
    "  for i in ws._images: print('picture|%d|%d' % (i.width, i.height))\n";

// A number written with 4 decimals as the dump shows it.
std::string Number4(double v) {
  // The value passes through the four-decimal text first, because the export writes that text's
  // number, and then through %g, as the dump script prints numbers. A mean of 10.0125 becomes
  // "10.0125" and then "n:10.0125".
  char text[64], out[80];
  std::snprintf(text, sizeof text, "%.4f", v);
  std::snprintf(out, sizeof out, "n:%g", std::strtod(text, nullptr));
  return out;
}

// True when the shell found the interpreter and the import succeeded. Its output is discarded, so
// a missing module leads to a skipped test without noise.
bool HaveOpenpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0; }

// Returns the non-empty cells of all sheets under (row, column), both counted from 1. Sheets share
// one map, so a later sheet would overwrite equal positions. pictures may be null when the sizes
// are not wanted.
std::map<std::pair<int, int>, std::string> Dump(const std::string& file, std::vector<std::string>* pictures) {
  // The process id keeps test processes running side by side from overwriting each other's script.
  const std::string script = "/tmp/meskora_spcxlsx_" + std::to_string(getpid()) + ".py";
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(script) << kDump;
  std::map<std::pair<int, int>, std::string> cells;
  // Errors are sent into the same pipe, so a Python traceback reaches the parser below and fails
  // the test instead of looking like an empty sheet.
  FILE* p = popen(("/usr/bin/python3 " + script + " '" + file + "' 2>&1").c_str(), "r");
  char buf[4096];
  std::string out;
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  std::remove(script.c_str());
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    int r = 0, c = 0;
    // One byte more than the 2047 characters the scan may store, for the closing zero.
    char rest[2048] = {0};
    // Picture lines are recognised first. Dropping the 8 characters of "picture|" leaves "300|300"
    // for a picture of 300 by 300.
    if (line.rfind("picture|", 0) == 0) {
      if (pictures) pictures->push_back(line.substr(8));
    } else if (std::sscanf(line.c_str(), "%d|%d|%2047[^\n]", &r, &c, rest) == 3) {
      cells[{r, c}] = rest;
    } else {
      // Anything in neither format lands here, including the second half of a cell text that holds
      // a line break.
      ADD_FAILURE() << line;
    }
  }
  return cells;
}

// Sends the office output into a temporary directory and records the path of each written file.
// The document is declared last, so it is destroyed first, while the scripted dialogs and the
// directory still exist.
class SpcExcelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // directory to write to.
    ASSERT_TRUE(dir.isValid());
    FreeSolidObjDialogs();
    OfficeSettings().OutputDir = dir.path().toStdString();
    OfficeSettings().OpenWithDesktop = false;
    OfficeSettings().OnWritten = [this](const std::string& f) { written.push_back(f); };
    d.objVcl.GetFile()->FormData = TFormData(0);
  }
  void TearDown() override {
    // The settings outlive the fixture, and their OnWritten callback holds a pointer to it.
    // Resetting them drops that callback before the fixture is gone.
    OfficeSettings() = TOfficeSettings();
    FreeSolidObjDialogs();
  }
  // Flushes before looking at the list, then returns the newest path, or an empty string when
  // nothing was written. The list is not cleared here, so a test that must tell a new file from an
  // earlier one clears it first.
  std::string Written() {
    OfficeFlush();
    return written.empty() ? std::string() : written.back();
  }
  // The row of the summary headings.
  int HeadingRow(const std::map<std::pair<int, int>, std::string>& cells) {
    // The map is ordered by row, so the topmost match is returned. Callers assert the result,
    // since -1 would shift every row derived from it.
    for (const auto& [rc, v] : cells)
      if (rc.second == 2 && v == "s:" + LoadStr(9770)) return rc.first;
    return -1;
  }
  QTemporaryDir dir;
  std::vector<std::string> written;
  TScriptedDialogsScope script;
  TSpcDocument d;
};

}  // namespace

TEST(SpcExcelValues, NumbersAreTextsThatAreWhollyNumbers) {
  struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {{"10.0000", true, 10}, {"-0.5", true, -0.5}, {"3", true, 3}, {"1e3", true, 1000},
               {"20.00%", false, 0}, {"", false, 0}, {" 1", false, 0}, {"1 ", false, 0},
               {"12°30'", false, 0}, {"abc", false, 0}, {"1,5", false, 0}};
  // A percentage, a comma or a blank at either end makes the text no number, even where a plain
  // strtod would read a leading part of it. This is why the report test expects "s:20.00%" as
  // text.
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TextIsNumber(c.text, v), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(SpcExcelTest, ReportHoldsSummaryAndValues) {
  d.Bind(1, {{0, 0}, {0, 1}, {0, 2}});
  // Test 0: 10 values, 2 outside 9.5 .. 10.5; test 2 stays empty.
  const float values[] = {10.0f, 10.25f, 11.0f, 9.75f, 10.0f, 9.0f, 10.5f, 10.125f, 9.5f, 10.0f};
  // Each feature carries two values, so the code for value 2 finds nothing to collect and its test
  // stays empty.
  for (float v : values) d.Measure({v, 10.0f});
  for (bool horizontal : {false, true}) {
    SCOPED_TRACE(horizontal);
    // Without this the second pass could read the first pass's file if its own export wrote
    // nothing.
    written.clear();
    TOleVariant app = d.spc.ExcelOut(horizontal);
    ASSERT_FALSE(app.IsEmpty());
    const std::string file = Written();
    ASSERT_FALSE(file.empty());
    if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl missing";
    auto cells = Dump(file, nullptr);
    const int s1 = HeadingRow(cells);
    ASSERT_GT(s1, 1);
    EXPECT_EQ((cells[{1, 2}]), "s:" + FormDataFieldLabel(0));
    EXPECT_EQ((cells[{s1, 12}]), "s:" + LoadStr(9774));
    EXPECT_EQ((cells[{s1, 10}]), "s:" + LoadStr(9704));
    TSpcTest& t = d.spc.GetSpcObj()->Tests.At(0);
    const std::string mean = Number4(t.GetMean()), sd = Number4(t.GetStdDev());
    // Columns 1 to 12 of the first test: number, name, nominal, upper and lower limit, sample
    // count, largest, smallest, mean, deviation, samples outside and their share. 11 and 9 are
    // outside, while 10.5 and 9.5 lie on the limits and count as inside, giving 2 of 10.
    const std::vector<std::string> row = {"n:1", "s:T0_0", "n:10", "n:10.5", "n:9.5", "n:10", "n:11", "n:9",
                                          mean, sd, "n:2", "s:20.00%"};
    for (int c = 1; c <= 12; ++c) EXPECT_EQ((cells[{s1 + 1, c}]), row[size_t(c - 1)]) << c;
    // The empty test still gets its row, with a share of 0.00% although there is no sample to
    // divide by.
    EXPECT_EQ((cells[{s1 + 3, 6}]), "n:0");
    EXPECT_EQ((cells[{s1 + 3, 11}]), "n:0");
    EXPECT_EQ((cells[{s1 + 3, 12}]), "s:0.00%");
    // The value table: T = s + F + 3 with s = heading row - 1.
    const int T = s1 - 1 + 3 + 3;
    // Absence is checked with count, because the [] operator would insert an empty entry for the
    // missing cell.
    EXPECT_EQ(cells.count({T - 1, 1}), 0u);
    if (!horizontal) {
      // Upright layout: tests run across from column 2 and sample numbers run down column 1, so
      // the third sample, 11, is at row T + 3.
      EXPECT_EQ((cells[{T, 2}]), "s:T0_0");
      EXPECT_EQ((cells[{T, 4}]), "s:T0_2");
      EXPECT_EQ((cells[{T + 1, 1}]), "n:1");
      EXPECT_EQ((cells[{T + 10, 1}]), "n:10");
      EXPECT_EQ((cells[{T + 3, 2}]), "n:11");
      EXPECT_EQ((cells[{T + 8, 2}]), "n:10.125");
      EXPECT_EQ((cells[{T + 1, 3}]), "n:10");
      EXPECT_EQ(cells.count({T + 1, 4}), 0u);
    } else {
      // The same table transposed: sample n stands in column n + 1, so the third sample is now in
      // column 4.
      EXPECT_EQ((cells[{T, 2}]), "n:1");
      EXPECT_EQ((cells[{T, 11}]), "n:10");
      EXPECT_EQ((cells[{T + 1, 1}]), "s:T0_0");
      EXPECT_EQ((cells[{T + 1, 4}]), "n:11");
      EXPECT_EQ((cells[{T + 3, 1}]), "s:T0_2");
      EXPECT_EQ(cells.count({T + 3, 2}), 0u);
    }
  }
}

TEST_F(SpcExcelTest, ReportWithoutTheDocumentComponentSaysSo) {
  TPrgSpcVcl lone(nullptr);
  script->ExpectMessageBox(IDOK);
  EXPECT_TRUE(lone.ExcelOut(false).IsEmpty());
  EXPECT_NE(script->LastCall().Text.find("measured-object"), std::string::npos);
  EXPECT_TRUE(Written().empty());
}

TEST_F(SpcExcelTest, ChartExportWritesTheBlocksAndThePicture) {
  d.Bind(1, {{0, 0}});
  for (int k = 0; k < 20; ++k) d.Measure({10.0f + 0.02f * float(k % 4)});
  TCounterChartVCL chart;
  chart.resize(400, 300);
  chart.SetFig(XRChart);
  chart.SetPrgSpcVcl(&d.spc);
  // Queues the reply to the next export dialog: negative cancels, 0 exports without the picture, a
  // positive number exports it at that width. The handler runs later, so width is captured by
  // value.
  auto answer = [this](int width) {
    script->ExpectModal([width](QDialog* dlg) -> TModalResult {
      auto* t = static_cast<TObjTranfDlg*>(dlg);
      if (width < 0) return mrCancel;
      t->CheckBox1->setChecked(width > 0);
      if (width > 0) t->TrackBar1->setValue(width);
      t->BitBtn1->click();
      return mrOk;
    });
  };
  // The row below the report header, as the SPC report shows it.
  d.spc.ExcelOut(false);
  const std::string report = Written();
  if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl missing";
  const int headerEnd = HeadingRow(Dump(report, nullptr)) - 2;
  ASSERT_GT(headerEnd, 1);
  // The report's path is still in the list and would make the cancelled export look as if it had
  // written a file.
  written.clear();
  // Cancelled: nothing at all.
  answer(-1);
  EXPECT_TRUE(chart.ExcelOut().IsEmpty());
  EXPECT_TRUE(Written().empty());
  // The pass with the picture comes last, since the clipboard is examined after the loop.
  for (int width : {0, 300}) {
    SCOPED_TRACE(width);
    written.clear();
    answer(width);
    ASSERT_FALSE(chart.ExcelOut().IsEmpty());
    const std::string file = Written();
    ASSERT_FALSE(file.empty());
    if (!HaveOpenpyxl()) GTEST_SKIP() << "python3-openpyxl missing";
    std::vector<std::string> pictures;
    auto cells = Dump(file, &pictures);
    EXPECT_EQ((cells[{1, 1}]), "s:" + FormDataFieldLabel(0));
    // The three blocks hold what they write into a grid at the same places.
    const int r = headerEnd;
    TSpcGridCells grid(1, 1);
    TGridCellWriter w(grid);
    TSpcTest* t = &d.spc.GetSpcObj()->Tests.At(0);
    WriteAnalysisBlock(w, r + 1, 1, t, chart.GetNumberData());
    WriteAdviceBlock(w, r + 10, 1, chart.GetNumberData());
    WriteSampledBlock(w, 1, r + 15, 1, t, chart.GetNumberData());
    int compared = 0;
    for (int row = 0; row < grid.RowCount(); ++row)
      for (int col = 0; col < grid.ColCount(); ++col) {
        // The grid takes column before row, the dump's key row before column.
        const std::string text = grid.Cell(col, row);
        if (text.empty()) continue;
        // The chart blocks are expected as text even where they show figures, unlike the numeric
        // cells of the SPC report.
        EXPECT_EQ((cells[{row, col}]), "s:" + text) << row << "," << col;
        ++compared;
      }
    // Guards against a grid left nearly empty, for which the loop above would pass without
    // comparing anything.
    EXPECT_GT(compared, 40);
    if (width == 0)
      EXPECT_TRUE(pictures.empty());
    else
      EXPECT_EQ(pictures, std::vector<std::string>{"300|300"});
  }
  // The picture is the chart: not blank.
  const QImage pic = QGuiApplication::clipboard()->image();
  ASSERT_EQ(pic.width(), 300);
  int ink = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) ink += pic.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(ink, 1000);
}

// The mean as the report writes it, as the spreadsheet then holds it.
static std::string Mean4(double v) {
  // Rounds through the four-decimal text as Number4 does, but formats with the spreadsheet
  // writer's own function, as the result is sought in the printed text.
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", v);
  return XlsxNumberText(std::strtod(text, nullptr), false);
}

// The SPC report and the chart export as LibreOffice prints them (one start
// for both): A4, one page wide, every statistic as written, the chart
// picture at its own pixels, not stretched.
TEST_F(SpcExcelTest, OfficeSuitePrintsTheReportAndTheChartOnA4) {
  const std::string missing = office_render::Missing();
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  d.Bind(1, {{0, 0}});
  const float values[] = {80.942f, 80.94f, 80.95f, 80.93f};
  for (int k = 0; k < 20; ++k) d.Measure({values[k % 4]});
  d.spc.ExcelOut(false);
  const std::string report = Written();
  TCounterChartVCL chart;
  chart.resize(400, 300);
  chart.SetFig(XRChart);
  chart.SetPrgSpcVcl(&d.spc);
  script->ExpectModal([](QDialog* dlg) -> TModalResult {
    auto* t = static_cast<TObjTranfDlg*>(dlg);
    t->CheckBox1->setChecked(true);
    t->TrackBar1->setValue(300);
    t->BitBtn1->click();
    return mrOk;
  });
  ASSERT_FALSE(chart.ExcelOut().IsEmpty());
  const std::string charts = Written();
  // If the chart export wrote nothing, Written would return the report's path again.
  ASSERT_NE(report, charts);
  const std::vector<std::string> pdfs = office_render::ToPdf({report, charts}, dir.path().toStdString());
  ASSERT_EQ(pdfs.size(), 2u);
  for (const std::string& pdf : pdfs) {
    ASSERT_FALSE(pdf.empty());
    const std::vector<office_render::TPageSize> sizes = office_render::PageSizes(pdf);
    ASSERT_FALSE(sizes.empty());
    for (const auto& s : sizes) {
      // A4 in points: 210 mm / 25.4 * 72 is 595.3 and 297 mm gives 841.9. Checking each page also
      // rules out landscape.
      EXPECT_NEAR(s.Width, 595.3, 1);
      EXPECT_NEAR(s.Height, 841.9, 1);
    }
  }
  // The statistics with 4 decimals read back as the numbers they were.
  const TSpcTest& t = d.spc.GetSpcObj()->Tests.At(0);
  const std::string text = office_render::Text(pdfs[0]);
  for (const std::string& v : {std::string("80.942"), std::string("80.93"), std::string("80.95"),
                               Mean4(t.GetMean())})
    EXPECT_NE(text.find(v), std::string::npos) << v << "\n" << text;
  const std::string xml = office_render::ZipEntry(report, "xl/worksheets/sheet1.xml");
  if (!xml.empty()) {
    EXPECT_NE(xml.find("<v>80.942</v>"), std::string::npos);
    // 80.942 has no exact binary form, so writing it with too many digits could end in a run of
    // nines.
    EXPECT_EQ(xml.find("99999"), std::string::npos) << "a number written with a binary tail";
  }
  // The chart's 300 x 300 pixels printed with one resolution across and down.
  const std::string images = office_render::Run("pdfimages -list " + office_render::Quote(pdfs[1]) + " 2>/dev/null");
  std::istringstream lines(images);
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string page, num, type;
    int width = 0, height = 0;
    // The listing's heading and dashed rule fail to parse and are passed over. Rows of another
    // type, such as a transparency mask, are skipped so the picture is not counted twice.
    if (!(in >> page >> num >> type >> width >> height) || type != "image") continue;
    std::string col, comp, bpc, enc, interp, object, id, xppi, yppi;
    in >> col >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi;
    if (width != 300) continue;
    ++found;
    EXPECT_EQ(height, 300);
    // Equal resolution both ways means the picture kept its proportions; stretching it to fit the
    // page would make the two differ.
    EXPECT_EQ(xppi, yppi);
  }
  EXPECT_EQ(found, 1) << images;
}


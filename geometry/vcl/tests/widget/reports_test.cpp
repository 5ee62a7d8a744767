/*
 * Tests the Word and Excel exports from the component's call to the finished file, and the picture
 * and value columns they are built from. Features with chosen names and values and a view that
 * paints plain red make the expected output predictable, while scripted answers stand in for the
 * user at the dialogs. The files are read back with Python libraries or turned into PDF and
 * measured; tests that need a tool which is not installed skip that part. The fixture gives each
 * test its own output directory, fresh dialogs and a known clipboard text.
 */
#include "geometry/vcl/reports.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <unistd.h>

#include "geometry/features/axiscursor.h"
#include "geometry/features/sparallel.h"
#include "geometry/tests/feature_fixture.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/strings/strings.h"
#include "tests/support/officerender.h"

namespace {

using feature_test::Queue;

void QueueAll(std::initializer_list<TPoint3D> points) { Queue(points); }

// A feature with values of given names, to lay out report columns.
class TValueSolid : public TSolid {
 public:
  TValueSolid(std::vector<std::pair<std::string, float>> values) : FValues(std::move(values)) {}
  // Passes as a point, so the reports print the point's name, string 9551, for it.
  int GetType() override { return siPOINT; }
  int GetValueCount() override { return static_cast<int>(FValues.size()); }
  std::string GetValueName(int i) override {
    // An index outside the list gives an empty name, and GetValue gives 0, so a caller that runs
    // past the end does not read beyond the vector.
    return i >= 0 && i < GetValueCount() ? FValues[size_t(i)].first : std::string();
  }
  long double GetValue(int i) override { return i >= 0 && i < GetValueCount() ? FValues[size_t(i)].second : 0; }
  TSolid* Clone() override { return new TValueSolid(*this); }

 private:
  std::vector<std::pair<std::string, float>> FValues;
};

// A feature whose automation text cannot be had: the call into the outside
// application fails half way through a report.
class TFailingSolid : public TValueSolid {
 public:
  // Has one value, yet throws as soon as its name is asked for. The feature's number, written
  // before the name, is therefore all that reaches the sheet.
  TFailingSolid() : TValueSolid({{"a", 1}}) {}
  std::string GetName() override { throw EOleError("The server threw an exception"); }
  TSolid* Clone() override { return new TFailingSolid(*this); }
};

// An image view that records what the reports ask of it.
class TFakeView : public TImgViewSeam {
 public:
  bool Background = false;
  bool GivesBitmap = true;
  // 29 wide and 38 high, so a margin taken from the wrong side would show.
  mTRect Range{1, 2, 30, 40};
  int AskedWidth = 0, AskedHeight = 0;
  mTRect AskedRange{};
  mTRect GetAllRange() override { return Range; }
  bool GetBackground() override { return Background; }
  std::unique_ptr<TBitmap> GetBitmap(mTRect range, int width, int height) override {
    AskedRange = range;
    AskedWidth = width;
    AskedHeight = height;
    if (!GivesBitmap) return nullptr;
    auto bmp = std::make_unique<TBitmap>();
    // When the caller leaves the height open, the answer is half the width: 200 gives 100. A
    // picture of that shape can only have come from the view.
    bmp->SetSize(width, height > 0 ? height : width / 2);
    // One solid colour lets the tests find the picture on a rendered page and tell it from the
    // document's own drawing.
    bmp->Canvas()->Brush->Color = clRed;
    bmp->Canvas()->FillRect(TRect(0, 0, bmp->Width(), bmp->Height()));
    return bmp;
  }
};

// Tries the import in a separate interpreter; exit status 0 means the module is there.
bool HavePython(const char* module) {
  const std::string cmd = std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> RunPython(const std::string& script) {
  // The process number keeps test programs running side by side from overwriting each other's
  // script.
  const std::string path = "/tmp/meskora_reports_" + std::to_string(getpid()) + ".py";
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(path) << script;
  std::vector<std::string> lines;
  // Errors are joined to the output, so a Python traceback turns up in the compared lines and
  // explains the mismatch.
  FILE* p = popen(("/usr/bin/python3 " + path + " 2>&1").c_str(), "r");
  if (!p) return {"popen failed"};
  std::string out;
  char buf[1024];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  std::remove(path.c_str());
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Cell (row, column) of rows 1 .. last, columns 1 .. 7, one line a row:
// "" empty, i:<int>, f:<float>, s:<text>; then the picture widths.
const char* kSheetDump =
    "import openpyxl\n"
    "wb = openpyxl.load_workbook(FILE)\n"
    "print('sheets', wb.sheetnames)\n"
    "ws = wb['Meskora']\n"
    "def f(v):\n"
    "  if v is None: return ''\n"
    "  if isinstance(v, int): return 'i:%d' % v\n"
    "  if isinstance(v, float): return 'f:%g' % v\n"
    "  return 's:' + str(v)\n"
    "for r in range(1, ws.max_row + 1):\n"
    "  print('|'.join(f(ws.cell(r, c).value) for c in range(1, 8)))\n"
    "print('pictures', [i.width for i in ws._images])\n";

// Each paragraph: its text, font size, alignment; then the picture widths.
const char* kDocDump =
    "import docx\n"
    "d = docx.Document(FILE)\n"
    "for p in d.paragraphs:\n"
    "  size = p.runs[0].font.size.pt if p.runs and p.runs[0].font.size else 0\n"
    "  print('%s|%g|%s' % (p.text, size, p.alignment))\n"
    "print('pictures', [s.width // 9525 for s in d.inline_shapes])\n";

// Puts the file's path before the body as FILE, the name both dump scripts open. The path is
// quoted as it stands, so it must hold no single quote or backslash.
std::string Script(const char* body, const std::string& file) {
  return "FILE = '" + file + "'\n" + body;
}

class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ASSERT_TRUE(dir.isValid());
    feature_test::ResetFeatureState();
    // The dialogs keep their state between uses; deleting them makes each test start from the
    // defaults, a ticked picture 640 wide.
    FreeSolidObjDialogs();
    OfficeSettings().OutputDir = dir.path().toStdString();
    OfficeSettings().OpenWithDesktop = false;
    // Collects the path of each file as it is written; Written returns the last one.
    OfficeSettings().OnWritten = [this](const std::string& f) { written.push_back(f); };
    // A marker text: a test that finds it again knows the export left the clipboard alone.
    QGuiApplication::clipboard()->setText("keep");
    // Every header field but the unit is set; the expected rows show "mm" there.
    TFormData& h = vcl.GetFile()->FormData;
    h.SetField(TFormData::fdCompany, "Meskora Works");
    h.SetField(TFormData::fdInspectDate, "05-06-2024");
    h.SetField(TFormData::fdInspectTime, "10:20:30");
    h.SetField(TFormData::fdDevice, "CMM");
    h.SetField(TFormData::fdInspector, "Lin");
    h.SetField(TFormData::fdPartNo, "P-1");
    h.SetField(TFormData::fdPartName, "Cover");
    h.SetField(TFormData::fdConfirmedBy, "Chen");
  }
  void TearDown() override {
    // Flushed first, while the directory and the list that OnWritten fills still exist.
    OfficeFlush();
    FreeSolidObjDialogs();
    feature_test::ResetFeatureState();
  }
  // The picture dialog answered: width 0 = unticked, -1 = cancelled.
  void ExpectPictureDialog(int width) {
    // The answer is queued now and runs when the export opens its dialog, so this must be called
    // before WordOut or ExcelOut. The cast holds because the picture dialog is the next one to
    // open.
    script->ExpectModal([width](QDialog* d) -> TModalResult {
      auto* dlg = static_cast<TObjTranfDlg*>(d);
      if (width < 0) return mrCancel;
      // Real widgets are operated rather than the state, so the signal connections of the dialog
      // are tested too.
      dlg->CheckBox1->setChecked(width > 0);
      if (width > 0) dlg->TrackBar1->setValue(width);
      dlg->BitBtn1->click();
      return mrOk;
    });
  }
  // The file the last export wrote.
  std::string Written() {
    // Flushing before looking at the list makes sure that the export's file has been reported.
    EXPECT_TRUE(OfficeFlush());
    EXPECT_FALSE(written.empty());
    return written.empty() ? std::string() : written.back();
  }
  // The values are exact in binary, so "%g" prints them unchanged. The third and fourth features
  // repeat X and b in the other letter case, to be put under the names met first.
  void AddValueFeatures() {
    TSolidObj* doc = vcl.GetObj();
    doc->Add(new TValueSolid({{"a", 1.5f}, {"b", 2.25f}, {"c", -3.5f}}));
    doc->Add(new TValueSolid({{"a", 4.75f}, {"b", 0.5f}, {"e", 8.125f}}));
    doc->Add(new TValueSolid({{"X", 0.25f}}));
    doc->Add(new TValueSolid({{"x", 6.5f}, {"B", 7.5f}}));
  }
  // Five rows of seven cells: the company alone on the first, then two fields a row, in columns 2
  // and 3 and columns 6 and 7.
  std::vector<std::string> HeaderRows() {
    auto L = [](int i) { return "s:" + FormDataFieldLabel(i); };
    return {
        "|" + L(0) + "|s:Meskora Works||||",
        "|" + L(1) + "|s:05-06-2024|||" + L(2) + "|s:10:20:30",
        "|" + L(3) + "|s:CMM|||" + L(4) + "|s:Lin",
        "|" + L(5) + "|s:P-1|||" + L(6) + "|s:Cover",
        "|" + L(7) + "|s:mm|||" + L(8) + "|s:Chen",
    };
  }
  // The company stands centred in 16 points; the other eight fields follow in pairs, i and i + 1,
  // at 12 points and to the left.
  std::vector<std::string> HeaderParagraphs() {
    auto line = [](int i, const std::string& a, const std::string& b) {
      return FormDataFieldLabel(i) + ":\t" + a + "\t\t\t" + FormDataFieldLabel(i + 1) + ":\t" + b +
             "|12|LEFT (0)";
    };
    return {"Meskora Works|16|CENTER (1)", line(1, "05-06-2024", "10:20:30"), line(3, "CMM", "Lin"),
            line(5, "P-1", "Cover"), line(7, "mm", "Chen")};
  }

  QTemporaryDir dir;
  std::vector<std::string> written;
  TScriptedDialogsScope script;
  TSolidObjVcl vcl{nullptr};
};

TEST_F(ReportsTest, ExcelReportSharesColumnsByNameWhateverTheCase) {
  AddValueFeatures();
  ExpectPictureDialog(0);
  TOleVariant app = vcl.ExcelOut(nullptr);
  EXPECT_FALSE(app.IsEmpty());
  // An export without a picture must not touch the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep");
  const std::string file = Written();
  // The skip comes after the export, so the export itself is exercised even without the Python
  // module.
  if (!HavePython("openpyxl")) GTEST_SKIP() << "python3-openpyxl missing";
  std::vector<std::string> expected = {"sheets ['Meskora']"};
  for (const std::string& r : HeaderRows()) expected.push_back(r);
  const std::string point = "s:" + LoadStr(9551);
  // One column a name in order of first appearance: the first feature brings a, b and c, the
  // second adds e, the third X.
  expected.push_back("||s:a|s:b|s:c|s:e|s:X");
  expected.push_back("i:1|" + point + "|f:1.5|f:2.25|f:-3.5||");
  expected.push_back("i:2|" + point + "|f:4.75|f:0.5||f:8.125|");
  expected.push_back("i:3|" + point + "|||||f:0.25");
  // The fourth feature's x goes under X and its B under b, although both differ in case.
  expected.push_back("i:4|" + point + "||f:7.5|||f:6.5");
  expected.push_back("pictures []");
  EXPECT_EQ(RunPython(Script(kSheetDump, file)), expected);
}

TEST_F(ReportsTest, WordReportHasHeaderPictureAndFeatureLines) {
  AddValueFeatures();
  // A measured point joins the four made-up features, so a real feature's line is compared as
  // well.
  Queue({{1, 2, 0}});
  ASSERT_NE(vcl.InputSolid(siPOINT, 0), nullptr);
  ExpectPictureDialog(320);
  TOleVariant app = vcl.WordOut(nullptr);
  EXPECT_FALSE(app.IsEmpty());
  // The picture stays on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->image().width(), 320);
  const std::string file = Written();
  if (!HavePython("docx")) GTEST_SKIP() << "python3-docx missing";
  std::vector<std::string> expected = {"|0|LEFT (0)"};  // a new document's own paragraph
  for (const std::string& p : HeaderParagraphs()) expected.push_back(p);
  expected.push_back("|0|CENTER (1)");  // the picture
  for (int k = 0; k < vcl.GetItemNo(); ++k) {
    std::string text;
    vcl.GetObj()->FormatItem(k, text);
    // Each line starts with the feature's number counted from 1, two blanks and its name. The rest
    // is taken from FormatItem, so the report must agree with the document's own text.
    EXPECT_EQ(text.rfind(std::to_string(k + 1) + "  " + LoadStr(9551) + " ", 0), 0u) << text;
    expected.push_back(text + "|10|LEFT (0)");
  }
  expected.push_back("pictures [320]");
  EXPECT_EQ(RunPython(Script(kDocDump, file)), expected);
}

TEST_F(ReportsTest, ExcelPictureIsPastedAfterTheCells) {
  Queue({{1, 2, 0}});
  // At least one feature gives the sheet cells besides the header before the picture is pasted.
  vcl.InputSolid(siPOINT, 0);
  ExpectPictureDialog(640);
  vcl.ExcelOut(nullptr);
  EXPECT_EQ(QGuiApplication::clipboard()->image().width(), 640);
  const std::string file = Written();
  if (!HavePython("openpyxl")) GTEST_SKIP() << "python3-openpyxl missing";
  const std::vector<std::string> rows = RunPython(Script(kSheetDump, file));
  ASSERT_FALSE(rows.empty());
  // The dump prints the picture widths last, so the final line is the one to compare.
  EXPECT_EQ(rows.back(), "pictures [640]");
}

TEST_F(ReportsTest, EmptyDocumentGivesTheHeaderOnly) {
  ExpectPictureDialog(0);
  vcl.ExcelOut(nullptr);
  const std::string sheet = Written();
  ExpectPictureDialog(0);
  vcl.WordOut(nullptr);
  const std::string doc = Written();
  // The two reports must get different names, or the second would replace the first.
  ASSERT_NE(sheet, doc);
  if (!HavePython("openpyxl") || !HavePython("docx")) GTEST_SKIP() << "python readers missing";
  std::vector<std::string> rows = {"sheets ['Meskora']"};
  // Without features there is no row of value names either: the header rows are followed directly
  // by the pictures line.
  for (const std::string& r : HeaderRows()) rows.push_back(r);
  rows.push_back("pictures []");
  EXPECT_EQ(RunPython(Script(kSheetDump, sheet)), rows);
  std::vector<std::string> paras = {"|0|LEFT (0)"};
  for (const std::string& p : HeaderParagraphs()) paras.push_back(p);
  paras.push_back("pictures []");
  EXPECT_EQ(RunPython(Script(kDocDump, doc)), paras);
}

TEST_F(ReportsTest, CancelledPictureDialogStartsNothing) {
  AddValueFeatures();
  ExpectPictureDialog(-1);
  EXPECT_TRUE(vcl.WordOut(nullptr).IsEmpty());
  ExpectPictureDialog(-1);
  EXPECT_TRUE(vcl.ExcelOut(nullptr).IsEmpty());
  // Flushing first shows that no file was waiting to be written when the list is found empty.
  EXPECT_TRUE(OfficeFlush());
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep");

  // After an export, a cancelled one hands back the earlier application.
  ExpectPictureDialog(0);
  TOleVariant first = vcl.ExcelOut(nullptr);
  ExpectPictureDialog(-1);
  TOleVariant again = vcl.ExcelOut(nullptr);
  // The same object, not merely an equal one: cancelling starts no new application and keeps the
  // earlier one.
  EXPECT_EQ(again.Object(), first.Object());
}

TEST_F(ReportsTest, AutomationErrorIsShownAndWhatWasWrittenStays) {
  vcl.GetObj()->Add(new TValueSolid({{"a", 1.5f}}));
  vcl.GetObj()->Add(new TFailingSolid());
  ExpectPictureDialog(0);
  // The failure must reach the user as one message box, answered here with OK, and must not leave
  // ExcelOut as an exception.
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(vcl.ExcelOut(nullptr).IsEmpty());
  EXPECT_EQ(script->LastCall().Kind, TScriptedDialogs::TCall::ckMessageBox);
  // The box shows the exception's text with a full stop added.
  EXPECT_EQ(script->LastCall().Text, "The server threw an exception.");
  const std::string sheet = Written();

  ExpectPictureDialog(0);
  script->ExpectMessageBox(IDOK);
  vcl.WordOut(nullptr);
  EXPECT_EQ(script->LastCall().Text, "The server threw an exception.");
  const std::string doc = Written();
  if (!HavePython("openpyxl") || !HavePython("docx")) GTEST_SKIP() << "python readers missing";
  std::vector<std::string> rows = RunPython(Script(kSheetDump, sheet));
  // Ten lines: the sheet names, five header rows, the value names, two features and the pictures.
  // Rows 7 and 8 are therefore the features.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[7], "i:1|s:" + LoadStr(9551) + "|f:1.5||||");
  EXPECT_EQ(rows[8], "i:2||||||");  // stopped where it failed
  std::vector<std::string> paras = RunPython(Script(kDocDump, doc));
  // Eight lines: the document's own paragraph, five of the header, one feature and the pictures.
  // The feature that failed leaves no paragraph.
  ASSERT_EQ(paras.size(), 8u);  // own, header, the first feature, the pictures line
  EXPECT_EQ(paras[6].rfind("1  ", 0), 0u);
}

// ---- the picture ---------------------------------------------------------------------

bool HasInk(const TBitmap& bmp, int x0, int y0, int x1, int y1) {
  const QImage img = bmp.Handle()->Image();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
  return false;
}

TEST_F(ReportsTest, PictureWithoutAViewFramesTheDocument) {
  // Each case has at least one axis without extent. A single point is flat in all three, and the
  // projection must still be able to draw it.
  const struct {
    const char* what;
    std::vector<TPoint3D> points;
  } cases[] = {
      {"empty document", {}},
      {"flat in Z", {{0, 0, 0}, {20, 10, 0}}},
      {"one point", {{5, 5, 5}}},
  };
  const int cursor = AxisCursorSwitch;
  AxisCursorSwitch = 0;  // only the frame and the features
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the document, so a case does not see the points of the one before.
    vcl.Flush();
    for (const TPoint3D& p : c.points) {
      Queue({p});
      ASSERT_NE(vcl.InputSolid(siPOINT, 0), nullptr);
    }
    std::unique_ptr<TBitmap> bmp = MakeReportPicture(vcl.GetObj(), nullptr, 160);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Width(), 160);
    EXPECT_EQ(bmp->Height(), 160);
    const QImage img = bmp->Handle()->Image();
    // One pixel on the corner and one each on the right and bottom edges; 159 is the last pixel of
    // 160.
    for (const QPoint& at : {QPoint(0, 0), QPoint(159, 80), QPoint(80, 159)})
      EXPECT_EQ(img.pixel(at) & 0xFFFFFF, 0u) << "frame at " << at.x() << "," << at.y();
    // Looks inside the frame, from 2 to 157, so ink there comes from the features. The empty
    // document must leave it white.
    EXPECT_EQ(HasInk(*bmp, 2, 2, 158, 158), !c.points.empty());
  }
  AxisCursorSwitch = cursor;
}

TEST_F(ReportsTest, PictureFromTheView) {
  TFakeView view;
  // Without the background the features' box gets a margin of 5 % of its
  // larger side (40 - 2 = 38), so nothing at its edges is cut.
  const struct {
    bool background;
    int height;
    // With a margin of 1.9 the range 1, 2, 30, 40 grows to -0.9, 0.1, 31.9, 41.9. A view that
    // shows its background is asked for its range unchanged, with height -1 to leave the height
    // open.
    mTRect range;
  } cases[] = {{false, 200, {1 - 1.9f, 2 - 1.9f, 30 + 1.9f, 40 + 1.9f}}, {true, -1, {1, 2, 30, 40}}};
  for (const auto& c : cases) {
    view.Background = c.background;
    std::unique_ptr<TBitmap> bmp = MakeReportPicture(vcl.GetObj(), &view, 200);
    EXPECT_EQ(view.AskedWidth, 200);
    EXPECT_EQ(view.AskedHeight, c.height);
    EXPECT_FLOAT_EQ(view.AskedRange.left, c.range.left);
    EXPECT_FLOAT_EQ(view.AskedRange.top, c.range.top);
    EXPECT_FLOAT_EQ(view.AskedRange.right, c.range.right);
    EXPECT_FLOAT_EQ(view.AskedRange.bottom, c.range.bottom);
    ASSERT_NE(bmp, nullptr);
    // The view turns the open height into 100, while the picture without background is asked for
    // as a 200 square.
    EXPECT_EQ(bmp->Height(), c.background ? 100 : 200);
    // Red at this point shows that the view's bitmap was used and not the document's drawing.
    EXPECT_EQ(bmp->Handle()->Image().pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
  }
  // A view that cannot draw: the picture is drawn without it.
  view.GivesBitmap = false;
  std::unique_ptr<TBitmap> bmp = MakeReportPicture(vcl.GetObj(), &view, 90);
  ASSERT_NE(bmp, nullptr);
  // The fallback is a square of the requested width.
  EXPECT_EQ(bmp->Width(), 90);
  EXPECT_EQ(bmp->Height(), 90);
}

TEST_F(ReportsTest, WordReportPastesTheViewsPicture) {
  TFakeView view;
  view.Background = true;
  ExpectPictureDialog(400);
  vcl.WordOut(&view);
  const QImage clip = QGuiApplication::clipboard()->image();
  EXPECT_EQ(clip.width(), 400);
  // Half the width is the fake view's own shape; the document's drawing would have been 400 high.
  EXPECT_EQ(clip.height(), 200);
  const std::string file = Written();
  if (!HavePython("docx")) GTEST_SKIP() << "python3-docx missing";
  const std::vector<std::string> paras = RunPython(Script(kDocDump, file));
  ASSERT_FALSE(paras.empty());
  EXPECT_EQ(paras.back(), "pictures [400]");
}

// ---- value columns and what the office suite shows ------------------------------------

TEST(ReportColumns, EveryValueOfAFeatureHasItsOwnColumn) {
  const std::string supp = "補角";
  TValueSolid rect({{"a", 1}, {supp, 2}, {supp, 3}}), other({{supp, 4}, {"b", 5}}), upper({{"X", 6}}),
      lower({{"x", 7}, {"x", 8}});
  TSolidObj doc;
  // Clones go into the document because it deletes its features, while the originals live on the
  // stack and are needed again below.
  for (TSolid* f : {&rect, &other, &upper, &lower}) doc.Add(f->Clone());
  const std::vector<std::string> names = ReportValueNames(&doc);
  // The second supplementary angle of rect opens a second column, and the one in other shares the
  // first. The first x falls under X; the second finds no free column of that name and adds "x".
  EXPECT_EQ(names, (std::vector<std::string>{"a", supp, supp, "b", "X", "x"}));
  const struct {
    TSolid* feature;
    std::vector<int> columns;
  } cases[] = {
      {&rect, {0, 1, 2}},  // the second of one name in its own column
      {&other, {1, 3}},    // a single one shares the first column of its name
      {&upper, {4}},
      {&lower, {4, 5}},    // names that differ in case count as one
  };
  for (const auto& c : cases) EXPECT_EQ(ReportValueColumns(c.feature, names), c.columns);
  // A name the list does not hold gets -1 instead of a column.
  TValueSolid stranger({{"z", 1}});
  EXPECT_EQ(ReportValueColumns(&stranger, names), std::vector<int>{-1});
}

// Both reports of one document through LibreOffice (one start for both).
TEST_F(ReportsTest, OfficeSuiteShowsBothReportsOnA4WithTheirPictureAndEveryValue) {
  const std::string missing = office_render::Missing();
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  const std::string supp = "補角";
  // The two values of one name must both appear, and 8.000001 shows whether the digits of a float
  // survive the way into the sheet.
  vcl.GetObj()->Add(new TValueSolid({{"dx", -0.02f}, {supp, 91.25f}, {supp, 88.75f}}));
  vcl.GetObj()->Add(new TValueSolid({{"dx", 8.000001f}, {supp, 45.5f}}));
  TFakeView view;  // a square view: a square red picture
  ExpectPictureDialog(640);
  vcl.WordOut(&view);
  const std::string doc = Written();
  ExpectPictureDialog(640);
  vcl.ExcelOut(&view);
  const std::string sheet = Written();
  // The PDFs come back in the order of the files given: the document first, then the sheet.
  const std::vector<std::string> pdfs = office_render::ToPdf({doc, sheet}, dir.path().toStdString());
  ASSERT_EQ(pdfs.size(), 2u);
  for (const std::string& pdf : pdfs) {
    ASSERT_FALSE(pdf.empty());
    // A4, the document upright, the sheet across.
    const bool sheetPdf = pdf == pdfs[1];
    for (const auto& s : office_render::PageSizes(pdf)) {
      // A4 is 210 by 297 mm, which is 595.3 by 841.9 points.
      EXPECT_NEAR(s.Width, sheetPdf ? 841.9 : 595.3, 1);
      EXPECT_NEAR(s.Height, sheetPdf ? 595.3 : 841.9, 1);
    }
  }
  // Word: the picture fills the text width between the 90-point margins and stays square.
  {
    const QImage page = office_render::Page(pdfs[0], 1);
    const QRect pic = office_render::Box(page, office_render::IsRed);
    ASSERT_FALSE(pic.isEmpty());
    EXPECT_NEAR(pic.left(), 90, 2);
    // QRect's right is the last column inside the box, so 1 is added to get the edge. The text
    // width is 595.3 - 180 = 415.3 points.
    EXPECT_NEAR(pic.right() + 1, 595.3 - 90, 2);
    EXPECT_NEAR(pic.height(), pic.width(), 2);
    EXPECT_LE(pic.bottom(), 841.9 - 72);
    const std::string text = office_render::Text(pdfs[0]);
    // Word shows three decimals, so 8.000001 appears as 8.000 here while the sheet below keeps it
    // in full.
    for (const char* v : {"Meskora Works", "-0.020", "91.250", "88.750", "8.000"})
      EXPECT_NE(text.find(v), std::string::npos) << v;
  }
  // Excel: every value as the float it was, the picture below the rows at
  // 640 pixels (480 points) and square.
  {
    // The digits are checked in the sheet's XML, where no column width can round them. An entry
    // that could not be read is passed over.
    const std::string xml = office_render::ZipEntry(sheet, "xl/worksheets/sheet1.xml");
    if (!xml.empty()) {
      for (const char* v : {"<v>-0.02</v>", "<v>8.000001</v>", "<v>91.25</v>", "<v>88.75</v>", "<v>45.5</v>"})
        EXPECT_NE(xml.find(v), std::string::npos) << v;
    }
    // Its own size, whatever widths the columns get.
    const std::string drawing = office_render::ZipEntry(sheet, "xl/drawings/drawing1.xml");
    if (!drawing.empty()) {
      long long cx = 0, cy = 0;
      const std::size_t at = drawing.find("<xdr:ext ");
      ASSERT_NE(at, std::string::npos);
      // The drawing gives its size in units of 9525 to a pixel, so 640 pixels are 6096000.
      ASSERT_EQ(std::sscanf(drawing.c_str() + at, "<xdr:ext cx=\"%lld\" cy=\"%lld\"", &cx, &cy), 2);
      EXPECT_EQ(cx, cy);
      EXPECT_LE(cx, 6096000);  // 640 pixels, or less to fit a page
      // At most 4 % may be lost in fitting the page: the least allowed is 5852160.
      EXPECT_GE(cx, 6096000 * 96 / 100);
    }
    const std::string text = office_render::Text(pdfs[1]);
    for (const char* v : {"Meskora Works", "-0.02", "91.25", "88.75", "8.000001", "45.5"})
      EXPECT_NE(text.find(v), std::string::npos) << v << "\n" << text;
    // The rows on the first page; the picture, too high for the rest of
    // it, whole on the second, at its own size (480 points) but for the
    // free row the page begins with, and square.
    ASSERT_EQ(office_render::PageCount(pdfs[1]), 2);
    const QImage first = office_render::Page(pdfs[1], 1);
    first.save(QString(MESKORA_BINARY_DIR) + "/geometry/vcl/report_sheet_page1.png");
    office_render::Page(pdfs[1], 2).save(QString(MESKORA_BINARY_DIR) + "/geometry/vcl/report_sheet_page2.png");
    // No red on the first page means that the picture was not split between the pages.
    EXPECT_TRUE(office_render::Box(first, office_render::IsRed).isEmpty());
    const QImage page = office_render::Page(pdfs[1], 2);
    const QRect pic = office_render::Box(page, office_render::IsRed);
    ASSERT_FALSE(pic.isEmpty());
    // 465 of 480 points leaves room for the scale the free row costs.
    EXPECT_GE(pic.width(), 465);
    EXPECT_LE(pic.width(), 481);
    EXPECT_LE(pic.right(), page.width());
    EXPECT_NEAR(pic.height(), pic.width(), 2);
    EXPECT_LE(pic.bottom(), page.height() - 36);
  }
}

// A value kept as a turn from 0 to 360 degrees that the text shows between
// -180 and 180, as angles of lines are shown.
class TTurnSolid : public TValueSolid {
 public:
  // 323.634 - 360 = -36.366, the number in the text below, so ReportShownValue has to take a whole
  // turn off.
  TTurnSolid() : TValueSolid({{"角", 323.634f}}) {}
  std::string GetValueText(int i) override { return i == 0 ? "角-36.366" : std::string(); }
  TSolid* Clone() override { return new TTurnSolid(*this); }
};

// The sheet holds each value in the unit and convention the results tree
// (the value's text) and the Word report show: degrees, not the radians of
// the feature's definition; the text's angle range; decimal degrees where
// the text shows degrees, minutes and seconds.
TEST_F(ReportsTest, SheetValuesHaveTheUnitsTheTreeShows) {
  const std::string missing = office_render::Missing();
  // The first three points lie on y = 0. The line fitted to the other three falls by 0.01 for each
  // unit of x: an angle of -0.0099997 radians, or -0.5729 degrees, and 89.427 degrees to the
  // perpendicular.
  QueueAll({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 1, 0}, {5, 1.1f, 0}, {10, 0.9f, 0}});
  ASSERT_NE(vcl.InputSolid(siIILINE, 0), nullptr);
  QueueAll({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 1, 0}, {5, 1.1f, 0}, {10, 0.9f, 0}});
  TSolid* dms = vcl.InputSolid(siIILINE, 0);
  ASSERT_NE(dms, nullptr);
  // The same points again, but this feature shows degrees, minutes and seconds, so the two differ
  // in their text and not in their values.
  dms->DecimalDegrees = 0;
  vcl.GetObj()->Add(new TTurnSolid);
  TSolid* lines = vcl.GetObj()->GetItem(0);
  // What the tree shows, and what the definition holds.
  EXPECT_EQ(lines->GetValueText(4), "垂直度89.427");
  EXPECT_NEAR(double(lines->GetValue(4)), 1.5608, 1e-4);
  // 0.427 degrees are 25.6 minutes, which the text gives as 25 minutes and 38 seconds.
  EXPECT_EQ(dms->GetValueText(4), "垂直度89.25'38\"");

  const double toDeg = 180 / std::numbers::pi;
  // Some values are checked twice: closely against the feature's own radians turned into degrees,
  // and loosely against a number written out. A tolerance of 0 demands that a length comes back
  // unchanged.
  const struct {
    int Feature, Value;
    double Want, Within;
  } cases[] = {
      {0, 3, double(lines->GetValue(3)) * toDeg, 1e-5},  // parallelism: degrees
      {0, 3, -0.5729, 1e-3},
      {0, 4, double(lines->GetValue(4)) * toDeg, 1e-5},
      {0, 4, 89.427, 1e-3},
      {0, 0, double(lines->GetValue(0)), 0},              // lengths stay
      {1, 4, double(dms->GetValue(4)) * toDeg, 1e-5},     // shown in D.MM'SS": decimal degrees
      {2, 0, -36.366, 1e-5},                              // the text's range
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ReportShownValue(vcl.GetObj()->GetItem(c.Feature), c.Value), c.Want, c.Within)
        << c.Feature << " " << c.Value;

  ExpectPictureDialog(0);
  vcl.ExcelOut(nullptr);
  const std::string sheet = Written();
  ExpectPictureDialog(0);
  vcl.WordOut(nullptr);
  const std::string doc = Written();
  // Placed after the checks of ReportShownValue and both exports, which need no office suite.
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  const std::vector<std::string> pdfs = office_render::ToPdf({sheet, doc}, dir.path().toStdString());
  ASSERT_EQ(pdfs.size(), 2u);
  ASSERT_FALSE(pdfs[0].empty());
  ASSERT_FALSE(pdfs[1].empty());
  const std::string sheetText = office_render::Text(pdfs[0]), docText = office_render::Text(pdfs[1]);
  // The same numbers in both, as the tree shows them (the sheet with the
  // digits its column has room for).
  for (const char* v : {"89.427", "-0.57", "-36.366"}) {
    EXPECT_NE(sheetText.find(v), std::string::npos) << v << "\n" << sheetText;
    EXPECT_NE(docText.find(v), std::string::npos) << v << "\n" << docText;
  }
  // These are the stored numbers, the radians and the angle before the turn is taken off; finding
  // one in the sheet would mean a value was written unconverted.
  for (const char* radians : {"1.5608", "1.56079", "-0.0099997", "323.63"})
    EXPECT_EQ(sheetText.find(radians), std::string::npos) << radians << "\n" << sheetText;
}

// A wide measured-object sheet prints landscape at a legible scale, across
// pages with the features' numbers and names repeated, the picture at least
// half the page wide.
TEST_F(ReportsTest, WideSheetPrintsLegiblyAcrossPages) {
  const std::string missing = office_render::Missing();
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  class TNamed : public TValueSolid {
   public:
    using TValueSolid::TValueSolid;
    // A single word of plain letters, so the PDF's text listing gives it as one box that can be
    // counted and measured.
    std::string GetName() override { return "Gauge"; }
    TSolid* Clone() override { return new TNamed(*this); }
  };
  for (int k = 0; k < 3; ++k) {
    std::vector<std::pair<std::string, float>> values;
    // Forty-one columns, v0 to v40, are too many for one page at a readable size, which forces the
    // sheet across pages.
    for (int v = 0; v < 41; ++v) values.emplace_back("v" + std::to_string(v), float(v) + 0.5f);
    vcl.GetObj()->Add(new TNamed(values));
  }
  TFakeView view;  // square, red
  ExpectPictureDialog(640);
  vcl.ExcelOut(&view);
  const std::string sheet = Written();
  const std::vector<std::string> pdfs = office_render::ToPdf({sheet}, dir.path().toStdString());
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_FALSE(pdfs[0].empty());
  const int pages = office_render::PageCount(pdfs[0]);
  ASSERT_GE(pages, 3);  // across, and the picture
  for (const auto& s : office_render::PageSizes(pdfs[0])) {
    EXPECT_NEAR(s.Width, 841.9, 1);
    EXPECT_NEAR(s.Height, 595.3, 1);
  }
  // Word boxes of every page: the feature names on each page of values, at
  // least 60 % of the sheet's 11 points.
  const std::string boxes =
      office_render::Run("pdftotext -bbox " + office_render::Quote(pdfs[0]) + " - 2>/dev/null");
  int pagesWithValues = 0, pagesWithNames = 0, names = 0;
  double smallest = 100;
  std::istringstream in(boxes);
  bool values = false, named = false;
  for (std::string line; std::getline(in, line);) {
    // Both flags start anew at each page, so a page is counted once however many names or values
    // it holds.
    if (line.find("<page ") != std::string::npos) values = named = false;
    double x0, y0, x1, y1;
    char word[64] = "";
    // Lines that are not word boxes yield fewer than five fields and are skipped. The limit of 63
    // characters leaves room for the closing zero in word.
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]", &x0, &y0,
                    &x1, &y1, word) == 5) {
      const std::string w = word;
      if (w == "Gauge") {
        ++names;
        // The lowest box found stands for the smallest print in the sheet.
        smallest = std::min(smallest, y1 - y0);
        if (!named) ++pagesWithNames;
        named = true;
      }
      // A v followed by a digit is the heading of a value column and marks a page of values. The
      // cast is needed because isdigit is undefined for negative characters.
      if (w.size() > 1 && w[0] == 'v' && std::isdigit(static_cast<unsigned char>(w[1]))) {
        if (!values) ++pagesWithValues;
        values = true;
      }
    }
  }
  EXPECT_GE(pagesWithValues, 2);
  // Together with the next check this demands all three names on each page of values, not merely
  // on the first.
  EXPECT_EQ(pagesWithNames, pagesWithValues);
  EXPECT_EQ(names, 3 * pagesWithValues);
  // 60 % of 11 points is 6.6.
  EXPECT_GE(smallest, 0.6 * 11);
  // The picture, whole on one page, at least half the printable width.
  int pictures = 0;
  for (int p = 1; p <= pages; ++p) {
    const QImage page = office_render::Page(pdfs[0], p);
    page.save(QString(MESKORA_BINARY_DIR) + "/geometry/vcl/report_wide_sheet_page" + QString::number(p) + ".png");
    const QRect pic = office_render::Box(page, office_render::IsRed);
    if (pic.isEmpty()) continue;
    ++pictures;
    // Margins of 0.7 inch leave 841.9 - 100.8 = 741.1 points; half of that, less 2 for rounding,
    // is about 368.6.
    EXPECT_GE(pic.width(), (841.9 - 2 * 0.7 * 72) / 2 - 2) << p;
    EXPECT_NEAR(pic.height(), pic.width(), 2) << p;
  }
  // Red on a second page would mean the picture was cut or pasted twice.
  EXPECT_EQ(pictures, 1);
}

}  // namespace


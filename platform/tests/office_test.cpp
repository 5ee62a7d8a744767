/*
 * Drives the Office automation layer with Excel-style and Word-style calls, then inspects the
 * files it writes. Calls build up a report in memory; the file is written when the event loop runs
 * or OfficeFlush is called, and the OnWritten callback records its path. The contents are read
 * back with Python modules or by rendering to PDF, and those parts are skipped when the tools are
 * absent. Settings, clipboard and string language are shared by the whole process, so the fixture
 * sets up the output folder before a test and resets the session after it.
 */
#include "platform/office/automation.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/office/officefiles.h"
#include "platform/session/session.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "tests/support/officerender.h"

namespace {

// Tries the import in a separate interpreter and looks at its exit status, so a missing Python and
// a missing module both give false.
bool HavePython(const char* module) {
  std::string cmd = std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a python script and returns its standard output.
std::string RunPython(const std::string& script) {
  // The process id in the name keeps test programs running at the same time from overwriting each
  // other's script.
  std::string path = std::filesystem::temp_directory_path() / ("meskora_office_" + std::to_string(getpid()) + ".py");
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python opens it.
  std::ofstream(path) << script;
  std::string out;
  // Error output is merged in, so a Python traceback shows up in the failed comparison instead of
  // being lost.
  FILE* p = popen(("/usr/bin/python3 " + path + " 2>&1").c_str(), "r");
  if (!p) return "popen failed";
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  std::remove(path.c_str());
  return out;
}

// Gives each test its own folder and a list of the files written. OnWritten holds a pointer to
// this object, so the session is reset in TearDown, before the fixture is destroyed.
class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    OfficeSettings().OutputDir = dir.path().toStdString();
    // Keeps reports from being opened in a desktop program; the one test about opening turns this
    // on again and supplies its own Open function.
    OfficeSettings().OpenWithDesktop = false;
    OfficeSettings().OnWritten = [this](const std::string& f) { written.push_back(f); };
  }
  void TearDown() override { ResetPlatformSession(); }
  void PutPictureOnClipboard() {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    QGuiApplication::clipboard()->setImage(img);
  }
  QTemporaryDir dir;
  std::vector<std::string> written;
};

TEST_F(OfficeTest, SpreadsheetCallsGiveWorkbookWithNumbersAsNumbers) {
  TOleVariant app = CreateOleObject("Excel.Application");
  app.OlePropertySet("Visible", true);
  TOleVariant books = app.OlePropertyGet("Workbooks");
  books.OleProcedure("Add", {int32_t(-4167)});
  TOleVariant sheet = books.OlePropertyGet("Item", {int32_t(1)})
                          .OlePropertyGet("Worksheets")
                          .OlePropertyGet("Item", {int32_t(1)});
  sheet.OlePropertySet("Name", "Meskora");
  TOleVariant cells = sheet.OlePropertyGet("Cells");
  // The arguments are row, column and value, counted from 1. The text, integer and float written
  // here are the same cells the Python script reads back.
  cells.OlePropertySet("_Default", {int32_t(1), int32_t(2), "公司"});
  cells.OlePropertySet("_Default", {int32_t(7), int32_t(1), int32_t(1)});
  cells.OlePropertySet("_Default", {int32_t(7), int32_t(3), 12.345f});
  // Paste takes whatever picture is on the clipboard at that moment, so this has to come first.
  PutPictureOnClipboard();
  sheet.OleProcedure("Paste");
  // Nothing is written until the event loop runs (one write per export).
  EXPECT_TRUE(written.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(written.size(), 1u);
  if (!HavePython("openpyxl")) GTEST_SKIP() << "python3-openpyxl missing";
  std::string out = RunPython(
      "import openpyxl\n"
      "wb = openpyxl.load_workbook('" + written[0] + "')\n"
      "ws = wb['Meskora']\n"
      "print(ws.cell(1,2).value, type(ws.cell(7,1).value).__name__, round(ws.cell(7,3).value, 3),"
      " len(ws._images))\n");
  // The type name "int" shows that the cell holds a number and not its text; the final 1 is the
  // number of pictures in the sheet.
  EXPECT_EQ(out, "公司 int 12.345 1\n");
}

TEST_F(OfficeTest, WordCallsGiveDocumentWithParagraphsAndPicture) {
  TOleVariant app = CreateOleObject("Word.Application");
  app.OlePropertySet("Visible", true);
  app.OlePropertyGet("Documents").OleProcedure("Add");
  TOleVariant paras = app.OlePropertyGet("ActiveDocument").OlePropertyGet("Paragraphs");
  // Appends a paragraph and fetches it as the last one by using Count as the index. It returns the
  // paragraph, so the caller can set the alignment afterwards.
  auto add = [&](const std::string& text, int size) {
    paras.OleProcedure("Add");
    TOleVariant para = paras.OleFunction("Item", {paras.OlePropertyGet("Count")});
    TOleVariant range = para.OlePropertyGet("Range");
    range.OlePropertyGet("Font").OlePropertySet("Size", int32_t(size));
    range.OlePropertySet("Text", text);
    return para;
  };
  add("公司名稱", 16).OlePropertySet("Alignment", int32_t(1));
  add("Part:\tA-1\t\t\tDate:\t2026", 12).OlePropertySet("Alignment", int32_t(0));
  PutPictureOnClipboard();
  paras.OleProcedure("Add");
  TOleVariant pic = paras.OleFunction("Item", {paras.OlePropertyGet("Count")});
  pic.OlePropertyGet("Range").OleProcedure("Paste");
  // Writes at once instead of waiting for the event loop, and reports whether that worked.
  ASSERT_TRUE(OfficeFlush());
  ASSERT_EQ(written.size(), 1u);
  if (!HavePython("docx")) GTEST_SKIP() << "python3-docx missing";
  std::string out = RunPython(
      "import docx\n"
      "d = docx.Document('" + written[0] + "')\n"
      "t = [p.text for p in d.paragraphs if p.text]\n"
      "print(t[0], repr(t[1]), d.paragraphs[1].alignment, len(d.inline_shapes))\n");
  // The new document already starts with one empty paragraph, so the first one added is
  // paragraphs[1] in Python's zero-based list. The script leaves out empty texts for the same
  // reason. repr prints tabs as \t, hence the doubled backslashes.
  EXPECT_EQ(out, "公司名稱 'Part:\\tA-1\\t\\t\\tDate:\\t2026' CENTER (1) 1\n");
}

TEST_F(OfficeTest, AutomationErrorsAreReported) {
  EXPECT_THROW(CreateOleObject("Nope.Application"), EOleError);
  TOleVariant app = CreateOleObject("Word.Application");
  EXPECT_THROW(app.OlePropertyGet("NoSuchProperty"), EOleError);
  EXPECT_THROW(app.OlePropertyGet("ActiveDocument"), EOleError);  // none open yet
  // A variant that holds no object must report an error as well, not just an object asked for an
  // unknown name.
  TOleVariant empty;
  EXPECT_THROW(empty.OlePropertyGet("Documents"), EOleError);
  // An earlier test may have left a picture on the clipboard, and the last check needs Paste to
  // find none.
  QGuiApplication::clipboard()->clear();
  app.OlePropertyGet("Documents").OleProcedure("Add");
  TOleVariant paras = app.OlePropertyGet("ActiveDocument").OlePropertyGet("Paragraphs");
  // The document has a single paragraph, so 9 is out of range. Paragraph 1 does exist, which
  // leaves the empty clipboard as the reason for the next error.
  EXPECT_THROW(paras.OleFunction("Item", {int32_t(9)}), EOleError);
  EXPECT_THROW(paras.OleFunction("Item", {int32_t(1)}).OlePropertyGet("Range").OleProcedure("Paste"),
               EOleError);
}

TEST_F(OfficeTest, UnwritableFolderIsReportedAndNothingIsLeftBehind) {
  // Folders cannot be created under /proc, even by root, so the write fails whatever rights the
  // test runs with.
  OfficeSettings().OutputDir = "/proc/meskora-no-such-dir";
  TOleVariant app = CreateOleObject("Excel.Application");
  app.OlePropertyGet("Workbooks").OleProcedure("Add");
  EXPECT_FALSE(OfficeFlush());
  EXPECT_TRUE(written.empty());
}

// A float widened to double shows extra digits: 12.345f becomes about 12.34500027. The flag says
// the value came from a float, so the shortest text that identifies that float is wanted,
// "12.345".
TEST(OfficeNumbers, CellsHoldTheShortestDecimalOfTheirValue) {
  const struct {
    double value;
    bool single;
    const char* text;
  } cases[] = {
      {-0.02f, true, "-0.02"},       {8.000001f, true, "8.000001"}, {8.0f, true, "8"},
      {12.345f, true, "12.345"},     {1e-5f, true, "1e-05"},        {-3.5f, true, "-3.5"},
      {0.1, false, "0.1"},           {80.942, false, "80.942"},     {549.06, false, "549.06"},
      {7, false, "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(XlsxNumberText(c.value, c.single), c.text) << c.text;
  // Whatever the float, the text reads back as that same float.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Gives values from -1000 to 1000 in steps of a thousandth, times a power of two up to 128, so
    // up to 128000 either way. The cast to int comes before the subtraction, which would otherwise
    // wrap around as unsigned.
    const float f = float(int(random() % 2000001) - 1000000) / 1000.0f * float(1 << (random() % 8));
    const std::string text = XlsxNumberText(f, true);
    EXPECT_EQ(float(std::strtod(text.c_str(), nullptr)), f) << text;
    // Nine significant digits are enough to identify a float, so a longer text would mean digits
    // of the widened double had slipped in.
    ASSERT_LE(text.size(), 14u) << text;
  }
}

// The office suite's view of what the automation writes: one LibreOffice start
// for every file of this test program.
TEST_F(OfficeTest, OfficeSuiteShowsA4PagesFittedPicturesAndTheTablesScript) {
  const std::string missing = office_render::Missing();
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  // Red is the colour searched for in the rendered pages, so the picture can be told from black
  // text; the square shape reveals any stretching.
  auto square = [](int side) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(img);
  };
  // Documents in four interface languages, each with a picture wider than the text.
  const struct {
    const char* language;
    double margin;  // left and right, points
  } docs[] = {{"zh-TW", 90}, {"zh-CN", 90}, {"ja-JP", 85.05}, {"en-US", 72}};
  std::vector<std::string> files;
  for (const auto& d : docs) {
    // The language is chosen before the document is created, and the document is flushed within
    // the same pass, so it is built and written under that language and written.back() is its
    // file.
    ASSERT_TRUE(SetStringLanguage(d.language));
    TOleVariant app = CreateOleObject("Word.Application");
    app.OlePropertyGet("Documents").OleProcedure("Add");
    TOleVariant paras = app.OlePropertyGet("ActiveDocument").OlePropertyGet("Paragraphs");
    TOleVariant range = paras.OleFunction("Item", {int32_t(1)}).OlePropertyGet("Range");
    range.OlePropertyGet("Font").OlePropertySet("Size", int32_t(36));
    range.OlePropertySet("Text", "骨直角");  // glyphs that differ between the CJK scripts
    // At 96 dpi 640 pixels are 480 points, while A4 with 72-point margins leaves 595.3 - 144 =
    // 451.3 points for text. The picture therefore has to be shrunk even in the widest layout.
    square(640);
    paras.OleProcedure("Add");
    paras.OleFunction("Item", {int32_t(2)}).OlePropertyGet("Range").OleProcedure("Paste");
    ASSERT_TRUE(OfficeFlush());
    files.push_back(written.back());
  }
  RestoreStringTables();
  // A sheet of 30 rows with a picture pasted after them.
  TOleVariant excel = CreateOleObject("Excel.Application");
  excel.OlePropertyGet("Workbooks").OleProcedure("Add", {int32_t(-4167)});
  TOleVariant sheet = excel.OlePropertyGet("Workbooks")
                          .OlePropertyGet("Item", {int32_t(1)})
                          .OlePropertyGet("Worksheets")
                          .OlePropertyGet("Item", {int32_t(1)});
  TOleVariant cells = sheet.OlePropertyGet("Cells");
  for (int r = 1; r <= 30; ++r) {
    cells.OlePropertySet("_Default", {int32_t(r), int32_t(1), "列" + std::to_string(r)});
    // Row 1 gives -0.02 and row 30 gives 0.27, the two values looked for in the rendered text.
    // Both are floats with no exact binary form, so stray digits would show.
    cells.OlePropertySet("_Default", {int32_t(r), int32_t(2), float(r - 3) / 100.0f});
  }
  square(300);
  sheet.OleProcedure("Paste");
  ASSERT_TRUE(OfficeFlush());
  files.push_back(written.back());

  // Results are matched to files by position: the documents come first, in the order of docs, and
  // the sheet is last.
  const std::vector<std::string> pdfs = office_render::ToPdf(files, dir.path().toStdString());
  for (size_t i = 0; i < pdfs.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_FALSE(pdfs[i].empty());
    const std::vector<office_render::TPageSize> sizes = office_render::PageSizes(pdfs[i]);
    ASSERT_FALSE(sizes.empty());
    // A4 is 210 by 297 mm, which at 72 points to the inch is about 595.3 by 841.9 points.
    for (const auto& s : sizes) {  // A4
      EXPECT_NEAR(s.Width, 595.3, 1);
      EXPECT_NEAR(s.Height, 841.9, 1);
    }
  }
  std::vector<QImage> glyphs;
  for (size_t i = 0; i < std::size(docs); ++i) {
    SCOPED_TRACE(docs[i].language);
    // Pixel positions are compared with margins in points below, so the page image must have one
    // pixel per point.
    const QImage page = office_render::Page(pdfs[i], 1);
    const QRect pic = office_render::Box(page, office_render::IsRed);
    ASSERT_FALSE(pic.isEmpty());
    // As wide as the text, within the margins, still square.
    EXPECT_NEAR(pic.left(), docs[i].margin, 2);
    // QRect::right() is the last column inside the rectangle, one less than the edge, hence the +
    // 1.
    EXPECT_NEAR(pic.right() + 1, page.width() - docs[i].margin, 2);
    EXPECT_NEAR(pic.height(), pic.width(), 2);
    EXPECT_GE(pic.top(), 72 - 1);
    // Only the text lies above the picture. Cropping it to its dark pixels removes the effect of
    // the margins, so the zh-TW page with 90 points can be compared with the en-US page with 72.
    const QImage above = page.copy(0, 0, page.width(), pic.top());
    glyphs.push_back(above.copy(office_render::Box(above, [](QRgb c) { return qGray(c) < 128; })));
  }
  // The text is tagged with the table's script: Traditional Chinese glyphs
  // differ from Simplified and Japanese ones, and a Western table keeps the
  // Traditional ones for the Chinese texts of the files.
  EXPECT_TRUE(glyphs[0] != glyphs[1]) << "zh-TW and zh-CN show the same glyphs";
  EXPECT_TRUE(glyphs[0] != glyphs[2]) << "zh-TW and ja-JP show the same glyphs";
  // Image equality covers size and pixels, so the two pages must show the very same shapes.
  EXPECT_TRUE(glyphs[0] == glyphs[3]) << "en-US shows other glyphs than zh-TW";
  // The sheet: every value as written, the picture below the rows at its
  // own size (300 pixels at 96 dpi = 225 points) and square.
  const std::string text = office_render::Text(pdfs.back());
  for (const char* v : {"-0.02", "0.27", "列30"}) EXPECT_NE(text.find(v), std::string::npos) << v;
  const QImage page = office_render::Page(pdfs.back(), 1);
  const QRect pic = office_render::Box(page, office_render::IsRed);
  // All three channels must be dark, which leaves out the red picture. The lowest ink on the page
  // is then the end of the rows, and it must lie above the picture's top.
  const QRect ink = office_render::Box(page, [](QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; });
  ASSERT_FALSE(pic.isEmpty());
  EXPECT_NEAR(pic.width(), 225, 3);
  EXPECT_NEAR(pic.height(), pic.width(), 2);
  EXPECT_LT(ink.bottom(), pic.top());
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which then fails
// the comparison with the expected contents.
std::string Slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One visible report of either kind, written.
std::string Export(bool word, const std::vector<std::string>& written) {
  TOleVariant app;  // the report lives as long as its application
  if (word) {
    app = CreateOleObject("Word.Application");
    app.OlePropertySet("Visible", true);
    app.OlePropertyGet("Documents").OleProcedure("Add");
    app.OlePropertyGet("ActiveDocument").OlePropertyGet("Paragraphs").OleFunction("Item", {int32_t(1)})
        .OlePropertyGet("Range").OlePropertySet("Text", "word report");
  } else {
    app = CreateOleObject("Excel.Application");
    app.OlePropertySet("Visible", true);
    app.OlePropertyGet("Workbooks").OleProcedure("Add", {int32_t(-4167)});
    app.OlePropertyGet("Workbooks").OlePropertyGet("Item", {int32_t(1)}).OlePropertyGet("Worksheets")
        .OlePropertyGet("Item", {int32_t(1)}).OlePropertyGet("Cells")
        .OlePropertySet("_Default", {int32_t(1), int32_t(1), "excel report"});
  }
  // The flush has to happen while app is still in scope, because the report goes away with it.
  EXPECT_TRUE(OfficeFlush());
  // The parameter refers to the fixture's list, which OnWritten extends during the flush, so the
  // last entry is the file just written.
  return written.empty() ? std::string() : written.back();
}

// A report never takes the name of an earlier one, in this run or after a
// restart (the session reset a new process starts with), of either kind.
TEST_F(OfficeTest, NoReportIsWrittenOverAnEarlierOne) {
  const std::string d = dir.path().toStdString();
  // The two leftovers have different extensions but use up numbers 1 and 2 together, so the next
  // report of either kind must be number 3.
  std::ofstream(d + "/Report1.xlsx") << "an earlier run's sheet";
  std::ofstream(d + "/Report2.docx") << "an earlier run's document";
  struct TStep {
    bool Word;
    bool Restart;  // a new run before the export
    const char* File;
  } steps[] = {{false, false, "Report3.xlsx"}, {true, false, "Report4.docx"}, {true, true, "Report5.docx"},
               {false, true, "Report6.xlsx"}};
  // Maps a path to the contents it must keep. Reports are added as they are written, so later
  // steps also guard the ones made in this test.
  std::map<std::string, std::string> earlier = {{d + "/Report1.xlsx", "an earlier run's sheet"},
                                                {d + "/Report2.docx", "an earlier run's document"}};
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.File);
    if (s.Restart) {
      // The reset drops the settings made in SetUp, so folder, desktop flag and callback have to
      // be set again before the next export.
      ResetPlatformSession();
      OfficeSettings().OutputDir = d;
      OfficeSettings().OpenWithDesktop = false;
      OfficeSettings().OnWritten = [this](const std::string& f) { written.push_back(f); };
    }
    const std::string f = Export(s.Word, written);
    EXPECT_EQ(f, d + "/" + s.File);
    for (const auto& [file, bytes] : earlier) EXPECT_EQ(Slurp(file), bytes) << file;
    // Recorded after the comparison, so that the steps that follow check this file too.
    earlier[f] = Slurp(f);
  }
  // The reports read back as what was written into them.
  const std::vector<std::string> pdfs =
      office_render::Missing().empty() ? office_render::ToPdf({d + "/Report3.xlsx", d + "/Report5.docx"}, d)
                                       : std::vector<std::string>{};
  // Without the rendering tools the list is empty and only this last part is left out; the checks
  // on names and contents have already run.
  if (!pdfs.empty()) {
    EXPECT_NE(office_render::Text(pdfs[0]).find("excel report"), std::string::npos);
    EXPECT_NE(office_render::Text(pdfs[1]).find("word report"), std::string::npos);
  }
}

// The operator is told where a report is; when no program opens it he is
// told so and may save a copy elsewhere.
TEST_F(OfficeTest, TheOperatorIsToldWhereTheReportIsAndMaySaveItElsewhere) {
  const std::string d = dir.path().toStdString();
  // Boxes counts the message boxes expected: one that tells about the report, and a second when
  // the copy fails.
  struct TCase {
    const char* What;
    bool Opens;
    int Answer;            // to the question when nothing opened it
    const char* SaveAs;    // the file dialog's answer; null: cancelled
    bool Copied;
    int Boxes;
  } cases[] = {
      {"opened", true, 0, nullptr, false, 1},
      {"not opened, not saved", false, IDNO, nullptr, false, 1},
      {"not opened, saved elsewhere", false, IDYES, "elsewhere/copy.xlsx", true, 1},
      {"not opened, the save dialog cancelled", false, IDYES, nullptr, false, 1},
      {"not opened, the copy fails", false, IDYES, "missing/folder/copy.xlsx", false, 2},
  };
  // Only this folder is created. "missing/folder" stays absent, which is what makes the copy fail
  // in the last case.
  ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A new script for each case, so an unused answer or recorded call cannot carry over to the
    // next.
    TScriptedDialogsScope script;
    std::vector<std::string> opened;
    OfficeSettings().OpenWithDesktop = true;
    OfficeSettings().Open = [&](const std::string& f) {
      opened.push_back(f);
      return c.Opens;
    };
    // The answers must be queued before the export, since the dialogs come up during it: first the
    // message box, then the file dialog if the answer was IDYES, then a second box if the copy
    // fails. When the report opens, the box only needs IDOK and Answer is not used.
    script->ExpectMessageBox(c.Opens ? IDOK : c.Answer);
    if (c.Answer == IDYES) {
      if (c.SaveAs)
        script->ExpectFileDialog(d + "/" + c.SaveAs);
      else
        script->ExpectFileDialogCancel();
    }
    if (c.Boxes > 1) script->ExpectMessageBox(IDOK);
    const std::string f = Export(false, written);
    EXPECT_TRUE(script->AllAnswersUsed());
    // One entry means the opener was tried once, with the path of the report itself and not of a
    // copy.
    ASSERT_EQ(opened, std::vector<std::string>{f});
    std::vector<std::string> boxes;
    for (const auto& call : script->Calls())
      if (call.Kind == TScriptedDialogs::TCall::ckMessageBox) boxes.push_back(call.Text);
    ASSERT_EQ(int(boxes.size()), c.Boxes);
    // The first box names the file, and says whether it could be opened.
    EXPECT_EQ(boxes[0], LoadStr(c.Opens ? 11970 : 11971) + "\n" + f);
    if (c.Boxes > 1) {
      // The second box names the place where the copy could not be written, not the report.
      EXPECT_EQ(boxes[1], LoadStr(11972) + "\n" + d + "/" + c.SaveAs);
    }
    // SaveAs is null where no name was given, and a null pointer must not be joined to a string.
    // Otherwise the file must exist exactly when the case expects a copy.
    if (c.SaveAs) {
      EXPECT_EQ(QFileInfo::exists(QString::fromStdString(d + "/" + c.SaveAs)), c.Copied);
    }
    if (c.Copied) {
      EXPECT_EQ(Slurp(d + "/" + c.SaveAs), Slurp(f));
    }
    // Told once: a later change of the same report rewrites it silently.
    EXPECT_TRUE(OfficeFlush());
  }
}

}  // namespace


#include "platform/office/automation.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/session/session.h"

namespace {

bool HavePython(const char* module) {
  std::string cmd = std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a python script and returns its standard output.
std::string RunPython(const std::string& script) {
  std::string path = std::filesystem::temp_directory_path() / ("meskora_office_" + std::to_string(getpid()) + ".py");
  std::ofstream(path) << script;
  std::string out;
  FILE* p = popen(("/usr/bin/python3 " + path + " 2>&1").c_str(), "r");
  if (!p) return "popen failed";
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  std::remove(path.c_str());
  return out;
}

class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    OfficeSettings().OutputDir = dir.path().toStdString();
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
  cells.OlePropertySet("_Default", {int32_t(1), int32_t(2), "公司"});
  cells.OlePropertySet("_Default", {int32_t(7), int32_t(1), int32_t(1)});
  cells.OlePropertySet("_Default", {int32_t(7), int32_t(3), 12.345f});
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
  EXPECT_EQ(out, "公司 int 12.345 1\n");
}

TEST_F(OfficeTest, WordCallsGiveDocumentWithParagraphsAndPicture) {
  TOleVariant app = CreateOleObject("Word.Application");
  app.OlePropertySet("Visible", true);
  app.OlePropertyGet("Documents").OleProcedure("Add");
  TOleVariant paras = app.OlePropertyGet("ActiveDocument").OlePropertyGet("Paragraphs");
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
  ASSERT_TRUE(OfficeFlush());
  ASSERT_EQ(written.size(), 1u);
  if (!HavePython("docx")) GTEST_SKIP() << "python3-docx missing";
  std::string out = RunPython(
      "import docx\n"
      "d = docx.Document('" + written[0] + "')\n"
      "t = [p.text for p in d.paragraphs if p.text]\n"
      "print(t[0], repr(t[1]), d.paragraphs[1].alignment, len(d.inline_shapes))\n");
  EXPECT_EQ(out, "公司名稱 'Part:\\tA-1\\t\\t\\tDate:\\t2026' CENTER (1) 1\n");
}

TEST_F(OfficeTest, AutomationErrorsAreReported) {
  EXPECT_THROW(CreateOleObject("Nope.Application"), EOleError);
  TOleVariant app = CreateOleObject("Word.Application");
  EXPECT_THROW(app.OlePropertyGet("NoSuchProperty"), EOleError);
  EXPECT_THROW(app.OlePropertyGet("ActiveDocument"), EOleError);  // none open yet
  TOleVariant empty;
  EXPECT_THROW(empty.OlePropertyGet("Documents"), EOleError);
  QGuiApplication::clipboard()->clear();
  app.OlePropertyGet("Documents").OleProcedure("Add");
  TOleVariant paras = app.OlePropertyGet("ActiveDocument").OlePropertyGet("Paragraphs");
  EXPECT_THROW(paras.OleFunction("Item", {int32_t(9)}), EOleError);
  EXPECT_THROW(paras.OleFunction("Item", {int32_t(1)}).OlePropertyGet("Range").OleProcedure("Paste"),
               EOleError);
}

TEST_F(OfficeTest, UnwritableFolderIsReportedAndNothingIsLeftBehind) {
  OfficeSettings().OutputDir = "/proc/meskora-no-such-dir";
  TOleVariant app = CreateOleObject("Excel.Application");
  app.OlePropertyGet("Workbooks").OleProcedure("Add");
  EXPECT_FALSE(OfficeFlush());
  EXPECT_TRUE(written.empty());
}

}  // namespace

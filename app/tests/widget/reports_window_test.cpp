// The Word and Excel reports made from the main window as the program
// builds it (first start on the sample data, the report commands), looked
// at as LibreOffice prints them.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QSlider>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>
#include <sstream>

#include "app/datatool.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
#include "imaging/imgvcl.h"
#include "geometry/base/session.h"
#include "geometry/vcl/solidobjdlgs.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/office/automation.h"
#include "platform/ui/dialogs.h"
#include "tests/support/officerender.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

class ReportsFromWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ASSERT_TRUE(dir.isValid());
    const QString src = QString(MESKORA_BINARY_DIR) + "/app/";
    for (const char* f : {"sample.bmp", "sample_grey.bmp", "sample.scn", "meskora.INI"})
      ASSERT_TRUE(QFile::copy(src + f, dir.filePath(f))) << f;
    OfficeSettings().OutputDir = dir.filePath("reports").toStdString();
    OfficeSettings().OpenWithDesktop = false;
    OfficeSettings().OnWritten = [this](const std::string& f) { written.push_back(f); };
  }
  void TearDown() override {
    OfficeFlush();
    OfficeSettings() = TOfficeSettings();
  }
  void Start(TDataToolDlg& w) {
    ASSERT_TRUE(w.LoadDesktopSettings(dir.filePath("meskora.INI").toStdString()));
    w.DesktopLoaded = true;
    w.showMaximized();
    Settle();
    Settle();
    ASSERT_TRUE(w.FirstIdleDone);
  }
  void ExpectPictureDialog(int width) {
    script->ExpectModal([width](QDialog* d) -> TModalResult {
      auto* dlg = static_cast<TObjTranfDlg*>(d);
      dlg->CheckBox1->setChecked(width > 0);
      if (width > 0) dlg->TrackBar1->setValue(width);
      dlg->BitBtn1->click();
      return mrOk;
    });
  }
  QTemporaryDir dir;
  std::vector<std::string> written;
  TScriptedDialogsScope script;
};

}  // namespace

// Without the background picture the report's picture is the features' own
// box: what lies on its edges (the circle, the line's end, the axis letters
// at the origin) must be whole in the Word report, not cut by the picture's
// edge.
TEST_F(ReportsFromWindow, WordPictureKeepsWhatLiesOnItsEdges) {
  const std::string missing = office_render::Missing();
  TDataToolDlg w;
  Start(w);
  TMapImgDocVCL* doc = w.Doc();
  // A circle through the origin and a line below it, from its left end.
  w.Action("CalLeastCircle")->trigger();
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    doc->PushPoint2D(TPoint2D(3.5 + 3.5 * std::cos(a), 3.5 * std::sin(a)), 0);
  }
  doc->CheckInput(0);
  w.Action("CalLine")->trigger();
  for (int k = 0; k < 4; ++k) doc->PushPoint2D(TPoint2D(-2 + 2 * k, -6), 0);
  doc->CheckInput(0);
  ASSERT_EQ(w.SolidObjVcl1()->GetItemNo(), 2);
  // The background off, as the display command switches it.
  for (int k = 0; k < 2 && w.ImageMea->GetBackground(); ++k) w.Action("actBackground")->trigger();
  ASSERT_FALSE(w.ImageMea->GetBackground());

  ExpectPictureDialog(480);
  w.Action("TranWord")->trigger();
  ASSERT_TRUE(OfficeFlush());
  ASSERT_EQ(written.size(), 1u);
  // The picture the report pasted: nothing but paper and grid on its four
  // edges, and the features inside.
  const QImage pic = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(pic.width(), 480);
  auto ink = [](QRgb c) {  // features, axes and letters: not white, not the grey grid
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return std::max({r, g, b}) - std::min({r, g, b}) > 40 || std::max({r, g, b}) < 100;
  };
  int edge = 0, inside = 0;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) {
      const bool border = x < 3 || y < 3 || x >= pic.width() - 3 || y >= pic.height() - 3;
      (border ? edge : inside) += ink(pic.pixel(x, y));
    }
  EXPECT_EQ(edge, 0);
  EXPECT_GT(inside, 500);
  pic.save(QString(MESKORA_BINARY_DIR) + "/app/reports_window_word_picture.png");
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  // As the reader gets it: the picture on the first page, its edges clear.
  const auto pdfs = office_render::ToPdf({written.back()}, dir.path().toStdString());
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_FALSE(pdfs[0].empty());
  const QImage page = office_render::Page(pdfs[0], 1).convertToFormat(QImage::Format_RGB32);
  page.save(QString(MESKORA_BINARY_DIR) + "/app/reports_window_word_page1.png");
  const QRect box = office_render::Box(page, [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; });
  ASSERT_FALSE(box.isEmpty());  // the features' blue
  EXPECT_GT(box.left(), 90 + 2);  // right of the text margin, where the picture starts
}

// The sheet's numbers are the results tree's: the parallel-distance
// feature's angles in degrees as the tree shows them, not in the radians
// the feature keeps.
TEST_F(ReportsFromWindow, ExcelValuesAreTheNumbersTheTreeShows) {
  const std::string missing = office_render::Missing();
  TDataToolDlg w;
  Start(w);
  TMapImgDocVCL* doc = w.Doc();
  w.Action("spdIILineClick")->trigger();
  for (TPoint2D p : {TPoint2D(-6, -4), TPoint2D(-1, -4), TPoint2D(4, -4), TPoint2D(-6, 3), TPoint2D(-1, 3.1f),
                     TPoint2D(4, 2.9f)})
    doc->PushPoint2D(p, 0);
  doc->CheckInput(0);
  ASSERT_EQ(w.SolidObjVcl1()->GetItemNo(), 1);
  // The tree's numbers of the feature's values.
  ASSERT_EQ(w.ObjTree1->topLevelItemCount(), 1);
  QTreeWidgetItem* node = w.ObjTree1->topLevelItem(0);
  ASSERT_EQ(node->childCount(), 5);
  std::vector<double> tree;
  const QRegularExpression number("(-?[0-9]+\\.[0-9]+)");
  for (int j = 0; j < node->childCount(); ++j) {
    const QRegularExpressionMatch m = number.match(node->child(j)->text(0));
    ASSERT_TRUE(m.hasMatch()) << node->child(j)->text(0).toStdString();
    tree.push_back(m.captured(1).toDouble());
  }
  EXPECT_NEAR(tree[4], 89.4, 0.1);  // perpendicularity, degrees

  ExpectPictureDialog(0);
  w.Action("TranExcel")->trigger();
  ASSERT_TRUE(OfficeFlush());
  ASSERT_EQ(written.size(), 1u);
  // The cells of the feature's row, by openpyxl.
  const std::string cmd = "/usr/bin/python3 -c 'import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1])"
                          "[\"Meskora\"]; print(\" \".join(repr(ws.cell(7, c).value) for c in range(3, 8)))' " +
                          office_render::Quote(written.back()) + " 2>/dev/null";
  std::istringstream cells(office_render::Run(cmd));
  std::vector<double> sheet;
  for (double v; cells >> v;) sheet.push_back(v);
  if (sheet.empty()) GTEST_SKIP() << "python3-openpyxl missing";
  ASSERT_EQ(sheet.size(), tree.size());
  for (std::size_t j = 0; j < tree.size(); ++j)
    EXPECT_NEAR(sheet[j], tree[j], 0.0005 + 1e-6) << j;  // the tree's text has 3 decimals
  if (!missing.empty()) GTEST_SKIP() << "LibreOffice or poppler missing: " << missing;
  const auto pdfs = office_render::ToPdf({written.back()}, dir.path().toStdString());
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_FALSE(pdfs[0].empty());
  const std::string text = office_render::Text(pdfs[0]);
  EXPECT_NE(text.find("89.4"), std::string::npos) << text;
  EXPECT_EQ(text.find("1.56"), std::string::npos) << text;
}

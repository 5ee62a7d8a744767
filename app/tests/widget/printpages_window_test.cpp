// The measurement report printed from the main window as the program builds
// it (first start on the sample data, the print button), to PDF, and its
// pages rendered with pdftoppm.
#include <gtest/gtest.h>
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "app/datatool.h"
#include "app/mapimgdoc.h"
#include "geometry/base/session.h"
#include "geometry/base/solid.h"
#include "geometry/document/solidobj.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgvcl.h"
#include "platform/ui/dialogs.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

bool HavePdftoppm() { return std::system("pdftoppm -v >/dev/null 2>&1") == 0; }

std::vector<QImage> Render(const QString& pdf, int dpi) {
  const QString prefix = pdf + "-page";
  const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -png '" + pdf.toStdString() + "' '" +
                          prefix.toStdString() + "'";
  std::vector<QImage> pages;
  if (std::system(cmd.c_str()) != 0) return pages;
  QDir dir = QFileInfo(pdf).dir();
  for (const QString& f : dir.entryList({QFileInfo(prefix).fileName() + "*.png"}, QDir::Files, QDir::Name))
    pages.push_back(QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32));
  return pages;
}

// Rows of the page that hold anything but white paper.
std::vector<int> InkPerRow(const QImage& page) {
  std::vector<int> rows(page.height(), 0);
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) rows[y] += qGray(page.pixel(x, y)) < 250;
  return rows;
}

// Bands of consecutive inked rows: [first, last].
std::vector<std::pair<int, int>> Bands(const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < int(rows.size()); ++y) {
    if (!rows[y]) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  return bands;
}

// The main window as main makes it: its first showing loads the settings
// file of a first start (the sample plate and its table), the first idle
// restores the picture.
class PrintFromWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ASSERT_TRUE(dir.isValid());
    const QString src = QString(MESKORA_BINARY_DIR) + "/app/";
    for (const char* f : {"sample.bmp", "sample_grey.bmp", "sample.scn", "meskora.INI"})
      ASSERT_TRUE(QFile::copy(src + f, dir.filePath(f))) << f;
    ini = dir.filePath("meskora.INI").toStdString();
  }

  // Three features: a circle on the big bore, a line and a point.
  void MeasureThree(TDataToolDlg& w) {
    TMapImgDocVCL* doc = w.Doc();
    w.Action("CalLeastCircle")->trigger();
    for (int k = 0; k < 8; ++k) {
      const double a = k * M_PI / 4;
      doc->PushPoint2D(TPoint2D(3.5 + 3.5 * std::cos(a), 3.5 * std::sin(a)), 0);
    }
    doc->CheckInput(0);
    w.Action("CalLine")->trigger();
    for (int k = 0; k < 4; ++k) doc->PushPoint2D(TPoint2D(-2 + k, -6), 0);
    doc->CheckInput(0);
    w.Action("CalPoint")->trigger();
    doc->PushPoint2D(TPoint2D(1, 1), 0);
    doc->CheckInput(0);
  }

  QTemporaryDir dir;
  std::string ini;
  TScriptedDialogsScope script;
};

}  // namespace

TEST_F(PrintFromWindow, ThreeFeaturesPrintOnOnePageWithThePictureAtItsAspectAndTheList) {
  TDataToolDlg w;
  ASSERT_TRUE(w.LoadDesktopSettings(ini));
  w.DesktopLoaded = true;
  w.showMaximized();
  Settle();
  Settle();
  ASSERT_TRUE(w.FirstIdleDone);
  MeasureThree(w);
  ASSERT_EQ(w.SolidObjVcl1()->GetObj()->GetCount(), 3);

  const QString pdf = dir.filePath("report.pdf");
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    auto* pd = qobject_cast<QPrintDialog*>(d);
    EXPECT_NE(pd, nullptr);
    if (!pd) return mrCancel;
    // The page range the dialog offers is the pages printed.
    EXPECT_EQ(pd->maxPage(), 1);
    QPrinter* p = pd->printer();
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageSize(QPageSize(QPageSize::A4));
    p->setOutputFileName(pdf);
    return mrOk;
  });
  w.Action("spdPrintClick")->trigger();
  ASSERT_TRUE(script->AllAnswersUsed());
  ASSERT_TRUE(QFileInfo::exists(pdf));
  if (!HavePdftoppm()) GTEST_SKIP() << "pdftoppm missing";
  const std::vector<QImage> pages = Render(pdf, 100);
  ASSERT_EQ(pages.size(), 1u);
  const QImage& page = pages[0];
  page.save(QString(MESKORA_BINARY_DIR) + "/app/printpages_window_page1.png");
  const std::vector<std::pair<int, int>> bands = Bands(InkPerRow(page));
  ASSERT_FALSE(bands.empty());
  // The picture: the tallest band, below the header, above the list.
  auto pic = std::max_element(bands.begin(), bands.end(), [](auto a, auto b) {
    return a.second - a.first < b.second - b.first;
  });
  const int picTop = pic->first, picBottom = pic->second;
  EXPECT_GT(picTop, 0.05 * page.height());
  int left = page.width(), right = -1;
  for (int y = picTop; y <= picBottom; ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 250) left = std::min(left, x), right = std::max(right, x);
  ASSERT_GT(right, left);
  // At the aspect of what it shows: the measuring view's whole range.
  const mTRect range = w.ImageMea->GetAllRange();
  const double want = (range.bottom - range.top) / (range.right - range.left);
  const double got = double(picBottom - picTop + 1) / (right - left + 1);
  EXPECT_NEAR(got, want, 0.03 * want) << "picture " << right - left + 1 << " x " << picBottom - picTop + 1;
  // The sample plate is in it: dark plate and bright bores.
  int dark = 0;
  for (int y = picTop; y <= picBottom; ++y)
    for (int x = left; x <= right; ++x) dark += qGray(page.pixel(x, y)) < 100;
  EXPECT_GT(dark, (picBottom - picTop) * (right - left) / 10);
  // The three feature lines follow the picture, on the same page, each
  // inside the page: a line too long for it goes on below, nothing is cut.
  int lines = 0;
  for (const auto& b : bands) {
    if (b.first <= picBottom) continue;
    ++lines;
    int inkRight = -1;
    for (int y = b.first; y <= b.second; ++y)
      for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 200) inkRight = std::max(inkRight, x);
    EXPECT_LT(inkRight, page.width() * 0.97) << "a list line runs to the page's edge";
  }
  EXPECT_GE(lines, 3);
}

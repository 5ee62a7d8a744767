// Printed pages: the layout and page count, and the reports printed to PDF
// and rendered with pdftoppm, their header, picture, tables and chart found
// on the pages.
#include "app/printpages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>

#include "spc/vcl/counterchartvcl.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

using spc_widget_test::TSpcDocument;

class TFakeSource : public TPrintSource {
 public:
  explicit TFakeSource(TSpcDocument& d) : D(d) {}
  TSolidObjVcl* PrintObjVcl() override { return &D.objVcl; }
  TPrgSpcVcl* PrintSpcVcl() override { return &D.spc; }
  TImgViewSeam* PrintMeasureView() override { return View; }
  TSpcDocument& D;
  TImgViewSeam* View = nullptr;
};

// A view that shows its background: a green picture.
class TGreenView : public TImgViewSeam {
 public:
  mTRect GetAllRange() override { return mTRect{0, 0, 10, 10}; }
  bool GetBackground() override { return true; }
  std::unique_ptr<TBitmap> GetBitmap(mTRect, int width, int height) override {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(width, height);
    bmp->Canvas()->Brush->Color = RGB(0, 200, 0);
    bmp->Canvas()->FillRect(TRect(0, 0, width, height));
    return bmp;
  }
};

// A tall view (four times as high as wide), as the overview of the main
// window is.
class TTallGreenView : public TGreenView {
 public:
  mTRect GetAllRange() override { return mTRect{0, 0, 10, 40}; }
};

bool HavePdftoppm() { return std::system("pdftoppm -v >/dev/null 2>&1") == 0; }

// Pages of the PDF rendered at the page resolution.
std::vector<QImage> Render(const QString& pdf) {
  const QString prefix = pdf + "-page";
  const std::string cmd = "pdftoppm -r 150 -png '" + pdf.toStdString() + "' '" + prefix.toStdString() + "'";
  std::vector<QImage> pages;
  if (std::system(cmd.c_str()) != 0) return pages;
  QDir dir = QFileInfo(pdf).dir();
  QStringList files = dir.entryList({QFileInfo(prefix).fileName() + "*.png"}, QDir::Files, QDir::Name);
  for (const QString& f : files) pages.push_back(QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32));
  return pages;
}

// Pixels in the rectangle (fractions of the page) matching the test.
template <typename F>
int Count(const QImage& img, double x0, double y0, double x1, double y1, F match) {
  int n = 0;
  for (int y = int(y0 * img.height()); y < int(y1 * img.height()); ++y)
    for (int x = int(x0 * img.width()); x < int(x1 * img.width()); ++x) n += match(QColor(img.pixel(x, y)));
  return n;
}
bool Dark(const QColor& c) { return c.red() < 128 && c.green() < 128 && c.blue() < 128; }
bool Green(const QColor& c) { return c.green() > 150 && c.red() < 80 && c.blue() < 80; }
bool Red(const QColor& c) { return c.red() > 180 && c.green() < 100 && c.blue() < 100; }

struct PrintPagesTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(150);
  }
  QString Pdf(const char* name) {
    const QString f = dir.filePath(name);
    printer.setOutputFileName(f);
    return f;
  }
  void ExpectPrintDialog(int from = 0, int to = 0) {
    script->ExpectModal([this, from, to](QDialog*) -> TModalResult {
      if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
      }
      return mrOk;
    });
  }
  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};
  TScriptedDialogsScope script;
  TSpcDocument d;
};

}  // namespace

TEST(PrintLayout, PageCountsAndFirstFeatures) {
  TReportLayout l;
  l.Nc = 58;
  l.N = 60;
  l.P = 20;
  EXPECT_EQ(ReportPageCount(100, l), 3);
  EXPECT_EQ(ReportFirstFeature(0, l), 0);
  EXPECT_EQ(ReportFirstFeature(1, l), 28);
  EXPECT_EQ(ReportPageCount(0, l), 1);
  // Exactly the pages that hold lines: 48 lines a page below the header.
  struct TCount {
    int Features, P, Pages;
  } counts[] = {{28, 20, 1}, {29, 20, 2}, {76, 20, 2}, {77, 20, 3}, {3, 20, 1}, {0, 48, 1}};
  for (const TCount& c : counts) {
    l.P = c.P;
    EXPECT_EQ(ReportPageCount(c.Features, l), c.Pages) << c.Features << " " << c.P;
  }
  l.P = 20;
  // Pages too short for the header: one feature line a page is counted.
  for (int n : {12, 5, 0, -3}) {
    l.N = n;
    EXPECT_EQ(ReportPageCount(10, l), 30) << n;
  }
  const TReportLayout m = MakeReportLayout(20, 1000, 1400, 0.5);
  EXPECT_EQ(m.X0, 40);
  EXPECT_EQ(m.N, 70);
  EXPECT_EQ(m.Nc, 68);
  EXPECT_EQ(m.PW, 800);
  EXPECT_EQ(m.PH, 400);
  EXPECT_EQ(m.P, 22);
  // A zero line height is taken as 1.
  EXPECT_EQ(MakeReportLayout(0, 100, 100, 1).L, 1);

  // A tall picture is narrowed to its aspect at half the page, so the
  // header, the whole picture and list lines share the first page.
  struct TPicture {
    double Aspect;
    int PW, PH;
  } pictures[] = {{4.0, 175, 700}, {1.0, 700, 700}, {0.75, 800, 600}, {0.0, 800, 600}, {-1, 800, 600}};
  for (const TPicture& c : pictures) {
    const TReportLayout t = MakeReportLayout(20, 1000, 1400, c.Aspect);
    EXPECT_EQ(t.PW, c.PW) << c.Aspect;
    EXPECT_EQ(t.PH, c.PH) << c.Aspect;
    EXPECT_LE(12 + t.P, t.N - 20) << c.Aspect;
    EXPECT_EQ(ReportPageCount(3, t), 1) << c.Aspect;
  }
  // A page with little room below the header: the picture still ends on it.
  for (int height : {300, 400, 600}) {
    const TReportLayout t = MakeReportLayout(20, 1000, height, 4.0);
    EXPECT_LE(12 + t.P, std::max(14, t.N)) << height;
    EXPECT_GE(t.PH, 0) << height;
  }
}

TEST_F(PrintPagesTest, MeasurementReportShowsHeaderPictureAndFeatures) {
  for (int k = 0; k < 8; ++k) d.Doc().Add(spc_widget_test::ValueFeature({float(k), 2}));
  TGreenView view;
  TFakeSource source(d);
  source.View = &view;
  TReportPrinter report(source);
  // Cancelled: nothing printed.
  script->ExpectModal(mrCancel);
  const QString none = Pdf("none.pdf");
  EXPECT_FALSE(report.Print(&printer, 0));
  EXPECT_FALSE(QFileInfo::exists(none));

  const QString pdf = Pdf("report.pdf");
  ExpectPrintDialog();
  ASSERT_TRUE(report.Print(&printer, 0));
  ASSERT_TRUE(QFileInfo::exists(pdf));
  if (!HavePdftoppm()) GTEST_SKIP() << "pdftoppm missing";
  const std::vector<QImage> pages = Render(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const QImage& p = pages[0];
  // Header at the top, the green picture below it (0.8 of the page wide),
  // the feature lines below the picture.
  EXPECT_GT(Count(p, 0, 0, 1, 0.08, Dark), 50);
  EXPECT_GT(Count(p, 0.1, 0.25, 0.8, 0.5, Green), 1000);
  EXPECT_GT(Count(p, 0, 0.72, 1, 0.95, Dark), 50);
  EXPECT_EQ(Count(p, 0, 0.95, 1, 1, Dark), 0);
}

TEST_F(PrintPagesTest, ATallPictureKeepsItsAspectAndNoPageIsBlank) {
  TTallGreenView view;
  TFakeSource source(d);
  source.View = &view;
  TReportPrinter report(source);
  for (int features : {3, 40}) {
    SCOPED_TRACE(features);
    while (d.Doc().GetCount() < features) d.Doc().Add(spc_widget_test::ValueFeature({1, 2}));
    const QString pdf = Pdf(features == 3 ? "tall3.pdf" : "tall40.pdf");
    ExpectPrintDialog();
    ASSERT_TRUE(report.Print(&printer, 0));
    if (!HavePdftoppm()) GTEST_SKIP() << "pdftoppm missing";
    const std::vector<QImage> pages = Render(pdf);
    ASSERT_EQ(int(pages.size()), features == 3 ? 1 : 2);
    // The picture: green, four times as high as wide, on the upper half.
    const QImage& p = pages[0];
    int left = p.width(), right = -1, top = p.height(), bottom = -1;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x)
        if (Green(QColor(p.pixel(x, y)))) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(right, left);
    EXPECT_NEAR(double(bottom - top + 1) / (right - left + 1), 4.0, 0.1);
    EXPECT_LE(bottom, 0.75 * p.height());
    // Feature lines below it on the first page, and on every further page.
    EXPECT_GT(Count(p, 0, double(bottom + 5) / p.height(), 1, 1, Dark), 50);
    for (std::size_t k = 1; k < pages.size(); ++k) EXPECT_GT(Count(pages[k], 0, 0, 1, 1, Dark), 50) << k;
  }
}

TEST_F(PrintPagesTest, PagesOfTheChosenRangeAreEachPrinted) {
  for (int k = 0; k < 150; ++k) d.Doc().Add(spc_widget_test::ValueFeature({float(k)}));
  TFakeSource source(d);
  TReportPrinter report(source);
  const QString pdf = Pdf("range.pdf");
  ExpectPrintDialog(2, 3);
  printer.setCopyCount(2);
  printer.setCollateCopies(false);
  ASSERT_TRUE(report.Print(&printer, 0));
  if (!HavePdftoppm()) GTEST_SKIP() << "pdftoppm missing";
  const std::vector<QImage> pages = Render(pdf);
  ASSERT_EQ(pages.size(), 4u);
  // Pages 2, 2, 3, 3: no header after page 1, so each starts with blank rows
  // where page 1 had its header... and the two copies are the same.
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_EQ(pages[2], pages[3]);
  EXPECT_NE(pages[0], pages[2]);
}

TEST_F(PrintPagesTest, SpcReportShowsTablesAndTheChartPrints) {
  d.Bind(1, {{0, 0}, {0, 1}});
  for (int k = 0; k < 25; ++k) d.Measure({10.0f + 0.05f * float(k % 5), k == 3 ? 12.0f : 10.0f});
  TFakeSource source(d);
  TReportPrinter report(source);
  const QString pdf = Pdf("spc.pdf");
  ExpectPrintDialog();
  ASSERT_TRUE(report.Print(&printer, 1));
  if (!HavePdftoppm()) GTEST_SKIP() << "pdftoppm missing";
  std::vector<QImage> pages = Render(pdf);
  ASSERT_GE(pages.size(), 1u);
  // Header, summary rows and the test table with its failing value in red.
  EXPECT_GT(Count(pages[0], 0, 0, 1, 0.1, Dark), 50);
  EXPECT_GT(Count(pages[0], 0, 0.1, 1, 0.6, Dark), 200);
  EXPECT_GT(Count(pages[0], 0, 0, 1, 1, Red), 3);

  TCounterChartVCL chart;
  chart.resize(400, 300);
  chart.SetFig(XRChart);
  chart.SetPrgSpcVcl(&d.spc);
  const QString chartPdf = Pdf("chart.pdf");
  ASSERT_TRUE(chart.PrintOut(&printer));
  pages = Render(chartPdf);
  ASSERT_EQ(pages.size(), 1u);
  // Limits in red and the frame and points in the upper part of the page.
  EXPECT_GT(Count(pages[0], 0, 0, 1, 0.6, Red), 50);
  EXPECT_GT(Count(pages[0], 0, 0, 1, 0.6, Dark), 300);
  EXPECT_EQ(Count(pages[0], 0, 0.75, 1, 1, Dark), 0);
}

// Long report lines wrap within the width and keep every character: broken
// after a value, the continuation indented.
TEST(PrintLayout, LongFeatureLinesWrapWithinTheWidthAndLoseNothing) {
  // Ten units a character (UTF-8 characters counted once).
  auto fits = [](const std::string& t) {
    int n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return 10 * n;
  };
  const std::string circle =
      "1  圓 X  3.5000 Y  0.0000 Z  0.0000 直徑 7.0000 半徑 3.5000 面積 38.4845 點數 8 "
      "大半徑 3.5000 小半徑 3.5000 真圓度 0.0000";
  const struct {
    std::string text;
    int width;
    size_t lines;
  } cases[] = {
      {circle, 2000, 1},
      {circle, 600, 2},
      {circle, 300, 0},
      {"", 300, 1},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100, 0},  // no blank: cut between characters
  };
  auto squeeze = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
  };
  for (const auto& c : cases) {
    const std::vector<std::string> out = WrapReportLine(c.text, c.width, fits);
    if (c.lines) {
      EXPECT_EQ(out.size(), c.lines) << c.width;
    }
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_LE(fits(out[i]), c.width) << out[i];
      if (i > 0) {
        EXPECT_EQ(out[i].rfind("    ", 0), 0u) << out[i];
      }
      joined += out[i];
    }
    EXPECT_EQ(squeeze(joined), squeeze(c.text)) << c.width;
  }
  // Breaks fall after a value, so a name stays with its number.
  for (const std::string& part : WrapReportLine(circle, 600, fits)) {
    const std::string t = part.substr(part.find_first_not_of(' '));
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(t.back()))) << t;
  }
}

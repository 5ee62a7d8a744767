// The printed SPC report: every value once, every text inside its page and
// apart from the others, on the plan and on the rendered PDF.
#include "spc/vcl/spcreport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>

#include "platform/vcl/printercanvas.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

using spc_widget_test::TSpcDocument;

// A program of `features` tests of `samples` values each, every value
// different from every other (3 decimals), one in ten outside its limits;
// long names, so the name columns must wrap.
void Fill(TSpcDocument& d, int features, int samples) {
  std::vector<std::pair<int, int>> codes;
  for (int k = 0; k < features; ++k) codes.push_back({0, k});
  // Binding comes first because the loop below indexes the Features and Tests it sets up. The name
  // is then written to both the feature and the test's own copy of it.
  d.Bind(1, codes, 25.4f, 25.9f, 24.9f);
  for (int i = 0; i < features; ++i)
    d.spc.GetSpcObj()->Features.At(i).Name = d.spc.GetSpcObj()->Tests.At(i).Feature.Name =
        "Bore diameter of the left flange " + std::to_string(i + 1);
  for (int j = 0; j < samples; ++j) {
    std::vector<float> values;
    // The running number j * features + k makes each value unique: with 3 features, sample 2 of
    // feature 1 is 25 + 0.001 * 7 = 25.007. Samples 3, 13, 23 and so on get 1.0 more, which lifts
    // them above 25.9. This holds while features * samples stays at or below 900; the largest case
    // here, 12 * 60, ends at 25.719.
    for (int k = 0; k < features; ++k) values.push_back(25.0f + 0.001f * float(j * features + k) + (j % 10 == 3 ? 1.0f : 0.0f));
    d.Measure(values);
  }
}

// Gives the planner a canvas without a printer. One pixel is enough because the page size is
// passed separately. The image is declared before the canvas that points to it, so it is built
// first and destroyed last.
struct Probe {
  Probe() : image(1, 1, QImage::Format_RGB32), canvas(&image) {}
  QImage image;
  TCanvas canvas;
};

// The comparisons are strict, so boxes that merely touch do not overlap: one ending at x = 10 and
// one starting at x = 10 are apart.
bool Overlap(const TSpcPrintItem& a, const TSpcPrintItem& b) {
  return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

// The plan's texts: inside the page, apart from each other; every value of
// every test printed exactly once, and every summary cell once.
void ExpectWholeReport(const TSpcPrintPlan& plan, TSpcObj& obj) {
  // Counts each text over all pages, headings and summary included, so a value whose text also
  // appeared elsewhere would fail the exact count below.
  std::map<std::string, int> seen;
  for (std::size_t p = 0; p < plan.Pages.size(); ++p) {
    const auto& items = plan.Pages[p];
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TSpcPrintItem& a = items[i];
      ++seen[a.Text];
      EXPECT_GE(a.X, 0) << a.Text;
      EXPECT_GE(a.Y, 0) << a.Text;
      EXPECT_LE(a.X + a.W, plan.PageWidth) << a.Text << " page " << p;
      EXPECT_LE(a.Y + a.H, plan.PageHeight) << a.Text << " page " << p;
      for (std::size_t k = i + 1; k < items.size(); ++k)
        EXPECT_FALSE(Overlap(a, items[k])) << a.Text << " / " << items[k].Text << " page " << p;
    }
  }
  for (int i = 0; i < obj.Tests.GetCount(); ++i) {
    const TSpcTest& t = obj.Tests.At(i);
    for (int j = 0; j < t.GetCount(); ++j) {
      const std::string v = FormatTestValue(t.At(j), t.Feature);
      // A text that was never printed is inserted by operator[] with count 0, so a lost value
      // fails here just as a doubled one does.
      EXPECT_EQ(seen[v], 1) << "test " << i << " sample " << j << ": " << v;
    }
    char mean[64], sd[64];
    std::snprintf(mean, sizeof mean, "%.4f", t.GetMean());
    std::snprintf(sd, sizeof sd, "%.4f", t.GetStdDev());
    // At least once rather than exactly once, since several tests may share the same rounded mean
    // or deviation.
    EXPECT_GE(seen[mean], 1) << mean;
    EXPECT_GE(seen[sd], 1) << sd;
  }
  // The failure shares: the last column of the summary.
  EXPECT_GE(seen["10.40%"] + seen["10.00%"] + seen["9.60%"], obj.Tests.GetCount() > 0 ? 1 : 0);
}

}  // namespace

TEST(SpcReport, EveryValueOnceInsideThePage) {
  struct {
    const char* what;
    // Sizes are in pixels at the given dpi: 500 at 150 dpi is about 3.3 inches, against 8.3 for
    // the A4 width of 1240.
    int features, samples, width, height, dpi;
    int pagesAtLeast;
  } cases[] = {
      {"125 samples of 3 features on A4 at 150 dpi", 3, 125, 1240, 1754, 150, 2},
      {"12 features: bands of columns", 12, 60, 1240, 1754, 150, 2},
      {"a narrow page: the summary shrinks", 2, 30, 500, 1754, 150, 1},
      {"300 dpi", 3, 125, 2480, 3508, 300, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSpcDocument d;
    Fill(d, c.features, c.samples);
    *d.objVcl.GetFile()->GetField(0) = "Lot 7 of the left flanges, first shift";
    Probe probe;
    const TSpcPrintPlan plan =
        PlanSpcReport(probe.canvas, c.dpi, c.width, c.height, d.objVcl.GetFile(), *d.spc.GetSpcObj());
    EXPECT_GE(int(plan.Pages.size()), c.pagesAtLeast);
    ExpectWholeReport(plan, *d.spc.GetSpcObj());
    for (const auto& page : plan.Pages) EXPECT_FALSE(page.empty());
    // Values outside their limits are red.
    int red = 0;
    for (const auto& page : plan.Pages)
      for (const auto& item : page) red += item.Color == clRed;
    // Counts the samples with j % 10 == 3: 125 samples give 131 / 10 = 13 (3 to 123), 60 give 6
    // and 30 give 3, each once per feature.
    EXPECT_EQ(red, c.features * ((c.samples + 6) / 10));
  }
}

TEST(SpcReport, AnEmptyProgramPrintsItsHeadings) {
  TSpcDocument d;
  Probe probe;
  const TSpcPrintPlan plan = PlanSpcReport(probe.canvas, 150, 1240, 1754, nullptr, *d.spc.GetSpcObj());
  ASSERT_EQ(plan.Pages.size(), 1u);
  EXPECT_EQ(plan.Pages[0].size(), 11u);  // the summary's headings
  EXPECT_TRUE(PlanSpcReport(probe.canvas, 150, 1240, 1754, nullptr, *d.spc.GetSpcObj()).Pages.size() == 1);
}

// The plan drawn on PDF pages and rendered: ink only in the plan's boxes,
// every box inked.
TEST(SpcReport, RenderedPagesMatchThePlan) {
  if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  TSpcDocument d;
  Fill(d, 3, 125);
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // The same resolution as pdftoppm's -r below, so a plan coordinate is also a pixel coordinate in
  // the rendered image.
  printer.setResolution(150);
  // Puts the origin at the paper's corner instead of the margin's, as the rendered page has it.
  printer.setFullPage(true);
  const QString pdf = dir.filePath("spc.pdf");
  printer.setOutputFileName(pdf);
  TPrinterCanvas out(&printer);
  ASSERT_TRUE(out.BeginDoc());
  // Planned on the printer's own canvas, after BeginDoc, so that texts are measured on the device
  // that draws them.
  const TSpcPrintPlan plan = PlanSpcReport(*out.Canvas(), out.PixelsPerInch(), out.PageWidth(), out.PageHeight(),
                                           d.objVcl.GetFile(), *d.spc.GetSpcObj());
  ASSERT_GE(plan.Pages.size(), 2u);
  for (std::size_t p = 0; p < plan.Pages.size(); ++p) {
    // BeginDoc has already opened the first page, so a new one is started only between pages.
    if (p) out.NewPage();
    DrawSpcReportPage(*out.Canvas(), plan, int(p));
  }
  ASSERT_TRUE(out.EndDoc());
  const std::string cmd = "pdftoppm -r 150 -png '" + pdf.toStdString() + "' '" + dir.filePath("pg").toStdString() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // pdftoppm pads page numbers with zeros to equal length, so name order is page order.
  const QStringList files = QDir(dir.path()).entryList({"pg*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), int(plan.Pages.size()));
  for (int p = 0; p < files.size(); ++p) {
    const QImage img = QImage(dir.filePath(files[p])).convertToFormat(QImage::Format_RGB32);
    ASSERT_NEAR(img.width(), plan.PageWidth, 2);
    std::vector<char> inBox(size_t(img.width()) * size_t(img.height()), 0);
    for (const TSpcPrintItem& it : plan.Pages[size_t(p)]) {
      int ink = 0;
      // One pixel of margin allows for smoothed glyph edges, clamped to the image.
      for (int y = std::max(0, it.Y - 1); y < std::min(img.height(), it.Y + it.H + 1); ++y)
        for (int x = std::max(0, it.X - 1); x < std::min(img.width(), it.X + it.W + 1); ++x) {
          inBox[size_t(y) * size_t(img.width()) + size_t(x)] = 1;
          // The threshold also catches red text: pure red has a qGray of 87.
          ink += qGray(img.pixel(x, y)) < 160;
        }
      EXPECT_GT(ink, 0) << it.Text;
    }
    // Runs only after every box of the page is marked, otherwise text of later items would count
    // as stray.
    int stray = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        stray += !inBox[size_t(y) * size_t(img.width()) + size_t(x)] && qGray(img.pixel(x, y)) < 160;
    EXPECT_EQ(stray, 0) << "page " << p;
  }
}

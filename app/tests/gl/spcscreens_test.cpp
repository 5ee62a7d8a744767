// Pictures of the SPC page (feature list, chart, grids) and of the object
// tree on the X server, kept in the build folder's artefacts/ to be looked
// at; checked for the chart and the texts being on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSplitter>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QWindow>

#include "app/objtree.h"
#include "spc/vcl/spcgrids.h"
#include "spc/vcl/tests/spc_widget_fixture.h"

namespace {

QString Artefact(const char* name) {
  const QString dir = QString(MESKORA_BINARY_DIR) + "/artefacts";
  QDir().mkpath(dir);
  return dir + "/" + name;
}

// Shown on the X server (events run until the window is exposed).
bool WaitExposed(QWidget& w) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (w.windowHandle() && w.windowHandle()->isExposed()) return true;
  }
  return false;
}

int Coloured(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
  return n;
}

}  // namespace

TEST(SpcScreens, SpcPageAndObjectTreeOnScreen) {
  TScriptedDialogsScope script;
  spc_widget_test::TSpcDocument d;
  d.Bind(1, {{0, 0}, {0, 1}});

  QWidget page;
  page.resize(900, 700);
  auto* split = new QSplitter(Qt::Vertical, &page);
  auto* tabs = new QTabWidget(split);
  auto* chart = new TCounterChartVCL;
  auto* analysis = new TSpcDataAnalysis;
  auto* sampled = new TSpcDataSampled;
  auto* vertical = new TSpcDataVertical;
  tabs->addTab(chart, QString::fromUtf8("管制圖"));
  tabs->addTab(analysis, QString::fromUtf8("解析"));
  tabs->addTab(sampled, QString::fromUtf8("樣本"));
  tabs->addTab(vertical, QString::fromUtf8("資料"));
  auto* features = new TSpcFeatureVcl(split);
  split->resize(page.size());
  chart->SetFig(XRChart);
  chart->SetTestIndex(-1);
  chart->SetPrgSpcVcl(&d.spc);
  features->SetSpcVcl(&d.spc);
  sampled->SetPrgSpcVcl(&d.spc);
  sampled->SetSpcChart(chart);
  analysis->SetPrgSpcVcl(&d.spc);
  analysis->SetSpcChart(chart);
  vertical->SetPrgSpcVcl(&d.spc);
  d.spc.OnAddSpcTest = [&](TPrgSpcVcl*, int t, int s, float v) {
    sampled->OnAddSpcTest(t, s, v);
    vertical->OnAddSpcTest(t, s, v);
  };
  chart->OnSpcChartRefresh = [&](TCounterChartVCL*) { analysis->Refresh(); };

  TObjTree tree;
  tree.resize(360, 500);
  // Images: a grey square for unbound values, a red one for bound ones.
  for (int i = 0; i <= tree.SpcImageIndex; ++i) {
    QPixmap pm(12, 12);
    pm.fill(i == tree.SpcImageIndex ? Qt::red : i == 0 ? Qt::lightGray : Qt::darkBlue);
    tree.Images.push_back(QIcon(pm));
  }
  tree.SetObjVcl(&d.objVcl);
  tree.SetSpcVcl(&d.spc);
  for (int k = 0; k < 30; ++k) {
    d.Measure({10.0f + 0.04f * float((k * 7) % 11 - 5), k == 17 ? 11.0f : 10.0f + 0.01f * float(k % 4)});
    tree.AddTreeObj(d.Doc().At(d.Doc().GetCount() - 1), -1);
  }
  chart->SetTestIndex(0);
  features->RefreshAll();

  page.show();
  tree.show();
  ASSERT_TRUE(WaitExposed(page));
  ASSERT_TRUE(WaitExposed(tree));
  QApplication::processEvents();

  const QImage spc = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(spc.save(Artefact("spc_page.png")));
  // The chart's red limit lines and its black lines and points are on the page.
  EXPECT_GT(Coloured(spc, qRgb(255, 0, 0)), 100);
  EXPECT_GT(Coloured(spc, qRgb(0, 0, 0)), 1000);
  tabs->setCurrentIndex(3);
  QApplication::processEvents();
  ASSERT_TRUE(page.grab().save(Artefact("spc_values.png")));
  const QImage treeImg = tree.grab().toImage();
  ASSERT_TRUE(treeImg.save(Artefact("object_tree.png")));
  EXPECT_EQ(tree.topLevelItemCount(), 30);
}

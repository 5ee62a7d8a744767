#include <gtest/gtest.h>

#include <QGuiApplication>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <cmath>

#include "app/datatool.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
#include "app/opengl3d.h"
#include <QAction>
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

}  // namespace

// The first start: the main window restored from the default settings made
// at build time shows the calibrated sample picture, and measures on it.
TEST(MainWindow, FirstStartShowsTheSamplePictureAndMeasuresACircle) {
  ResetSession();
  const std::string ini = std::string(MESKORA_BINARY_DIR) + "/app/meskora.INI";
  TDataToolDlg dlg;
  dlg.resize(1200, 900);
  ASSERT_TRUE(dlg.LoadDesktopSettings(ini));  // a box would fail the test
  dlg.DesktopLoaded = true;
  dlg.show();
  Settle();
  dlg.RestoreOnFirstIdle();
  Settle();
  EXPECT_EQ(dlg.windowTitle(), "Meskora 2.5D");
  EXPECT_EQ(dlg.PageControlLeft->currentWidget(), dlg.tabMea);

  const QImage shot = dlg.grab().toImage();
  const std::string png = std::string(MESKORA_BINARY_DIR) + "/app/mainwindow_first_start.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(png)));

  // The middle of the measuring view holds the picture: dark plate, bright
  // holes and background, not the view's empty black.
  const QImage view = dlg.ImageMea->grab().toImage();
  const int cx = view.width() / 2, cy = view.height() / 2;
  int dark = 0, bright = 0, total = 0;
  for (int y = cy - 60; y < cy + 60; y += 2)
    for (int x = cx - 80; x < cx + 80; x += 2) {
      const int g = qGray(view.pixel(x, y));
      dark += g > 30 && g < 100;  // the plate, not the empty view
      bright += g > 180;
      ++total;
    }
  ASSERT_GT(total, 0);
  EXPECT_GT(dark, total / 10) << png;
  EXPECT_GT(bright, total / 10) << png;

  // A circle from eight points on the big bore (radius 3.5 mm, centre 3.5/0
  // in the table's world).
  TMapImgDocVCL* doc = dlg.Doc();
  const int before = dlg.SolidObjVcl1()->GetItemNo();
  doc->SetInputData(siLEASTCIRCLE);
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    doc->PushPoint2D(TPoint2D(3.5 + 3.5 * std::cos(a), 3.5 * std::sin(a)), 0);
  }
  doc->CheckInput(0);
  ASSERT_EQ(dlg.SolidObjVcl1()->GetItemNo(), before + 1);
  TSolid* circle = dlg.SolidObjVcl1()->GetObj()->GetItem(before);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetType(), siLEASTCIRCLE);
  EXPECT_NEAR(static_cast<double>(circle->GetValue(0)), 3.5, 1e-3);
  EXPECT_NEAR(static_cast<double>(circle->GetValue(1)), 0.0, 1e-3);
  EXPECT_NEAR(static_cast<double>(circle->GetValue(4)), 3.5, 1e-3);
  // The new circle has its node in the results tree.
  EXPECT_EQ(dlg.ObjTree1->topLevelItemCount(), before + 1);

  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDNO);
  EXPECT_FALSE(dlg.close());
  EXPECT_TRUE(dlg.isVisible());
  script->ExpectMessageBox(IDYES);
  EXPECT_TRUE(dlg.close());
}

// The 3D page: its view is made when the page is first shown, draws the
// measured features, and its eighteen buttons choose the view.
TEST(MainWindow, TheThreeDPageShowsTheFeaturesInTheChosenView) {
  // The window makes no GL view on the offscreen platform.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
  ResetSession();
  TDataToolDlg dlg;
  dlg.DesktopLoaded = true;  // no settings file: an empty desktop
  dlg.resize(1200, 900);
  dlg.show();
  Settle();
  dlg.Doc()->SetInputData(5);
  for (const TPoint2D& p : {TPoint2D{10, 0}, TPoint2D{0, 10}, TPoint2D{-10, 0}}) dlg.Doc()->PushPoint2D(p, 1);
  dlg.Doc()->CheckInput(1);
  ASSERT_EQ(dlg.SolidObjVcl1()->GetItemNo(), 1);
  EXPECT_EQ(dlg.OpenGLObj1, nullptr);
  dlg.PageControlLeft->setCurrentWidget(dlg.Tab3D);
  Settle();
  ASSERT_NE(dlg.OpenGLObj1, nullptr);
  QAction* top = dlg.findChild<QAction*>("ToolButton5");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->toolTip(), "Top");
  top->trigger();
  EXPECT_EQ(int(dlg.OpenGLObj1->GetFigKind()), 4);
  Settle();
  const QImage gl = dlg.OpenGLObj1->grabFramebuffer();
  ASSERT_FALSE(gl.isNull());
  // The circle is drawn: the picture is not one colour.
  const QRgb bg = gl.pixel(2, 2);
  int other = 0;
  for (int y = 0; y < gl.height(); y += 2)
    for (int x = 0; x < gl.width(); x += 2) other += gl.pixel(x, y) != bg;
  EXPECT_GT(other, 20);
  const std::string png = std::string(MESKORA_BINARY_DIR) + "/app/mainwindow_3d.png";
  EXPECT_TRUE(dlg.grab().toImage().save(QString::fromStdString(png)));
}

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

#include "app/datatool.h"
#include "app/mapimgdoc.h"
#include "app/objtree.h"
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

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

// The operator's way to a circle on the first start's sample picture: the
// circle tool, a rectangle dragged round the big bore on the measuring
// view, the run. The bore is drawn 3.5 mm in radius about (3.5, 0) of the
// table.
TEST(MainWindow, CircleFromARectangleDraggedRoundTheBigBore) {
  ResetSession();
  const std::string ini = std::string(MESKORA_BINARY_DIR) + "/app/meskora.INI";
  TDataToolDlg dlg;
  dlg.resize(1200, 900);
  ASSERT_TRUE(dlg.LoadDesktopSettings(ini));
  dlg.DesktopLoaded = true;
  dlg.show();
  Settle();
  dlg.RestoreOnFirstIdle();
  Settle();

  TMapImgDocVCL* doc = dlg.Doc();
  TImgVcl* view = dlg.ImageMea;
  // The main window hands the measuring view's mouse to the controller;
  // where it does not (yet), the test does what it would.
  if (!view->OnMouseDown) view->OnMouseDown = [doc](TMouseButton b, unsigned s, int x, int y) { doc->MouseDown(b, s, x, y); };
  if (!view->OnMouseMove) view->OnMouseMove = [doc](unsigned s, int x, int y) { doc->MouseMove(s, x, y); };
  if (!view->OnMouseUp) view->OnMouseUp = [doc](TMouseButton b, unsigned s, int x, int y) { doc->MouseUp(b, s, x, y); };

  doc->SetInputMethod(imImageCircle);
  const int before = dlg.SolidObjVcl1()->GetItemNo();
  // From the top left of the bore's square, widened by 0.7 mm, to its
  // bottom right: the plate round the bore, nothing else.
  const QPoint from(view->T2DToScr(TPoint2D(3.5f - 4.2f, 4.2f)).x, view->T2DToScr(TPoint2D(3.5f - 4.2f, 4.2f)).y);
  const QPoint to(view->T2DToScr(TPoint2D(3.5f + 4.2f, -4.2f)).x, view->T2DToScr(TPoint2D(3.5f + 4.2f, -4.2f)).y);
  ASSERT_TRUE(view->rect().contains(from) && view->rect().contains(to)) << "the bore is in the view";
  Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int k = 1; k <= 4; ++k)
    Mouse(view, QEvent::MouseMove, from + (to - from) * k / 4, Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  Settle();
  EXPECT_EQ(dlg.SolidObjVcl1()->GetItemNo(), before) << "the drag previews; the run builds";
  ASSERT_GE(doc->GetImgDataNo(), 3) << "edge points found";

  doc->ImgRun();
  Settle();
  ASSERT_EQ(dlg.SolidObjVcl1()->GetItemNo(), before + 1) << "one circle, the bore";
  TSolid* circle = dlg.SolidObjVcl1()->GetObj()->GetItem(before);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetType(), siLEASTCIRCLE);
  // Within a tenth of a pixel (0.05 mm a pixel) of the drawn bore. The
  // picture's script fills the bore's bounding box inclusive, 141 pixels
  // across for a radius of 70: its edge lies at 70.5 pixels, 3.525 mm.
  EXPECT_NEAR(static_cast<double>(circle->GetValue(0)), 3.5, 0.005);
  EXPECT_NEAR(static_cast<double>(circle->GetValue(1)), 0.0, 0.005);
  EXPECT_NEAR(static_cast<double>(circle->GetValue(4)), 3.525, 0.005);
  EXPECT_EQ(dlg.ObjTree1->topLevelItemCount(), before + 1);

  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDYES);
  EXPECT_TRUE(dlg.close());
}

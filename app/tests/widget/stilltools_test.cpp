// The scale correction from a length dragged on the measuring view.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstdio>
#include <memory>
#include <string>

#include "app/inputdialogs.h"
#include "app/mapimgdoc.h"
#include "geometry/base/session.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "imaging/imgvcl.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ui/dialogs.h"

namespace {

// Fixture with one calibrated table, a view and an empty document wired into a measuring
// controller. The members are plain objects borrowed by doc through pointers, so they have to stay
// alive as long as it does.
class ScaleCorrection : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    FreeInputDialogs();
    // With no turn of the camera, a drag along a screen axis is a length along the same world
    // axis, which is what SpanX and SpanY measure.
    cam.Deg = 0;
    view.SetViewSize(640, 480);
    view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, 320, 240, 80), cam);
    view.SetTabVcl(&tab);
    view.SetObjVcl(&obj);
    doc = std::make_unique<TMapImgDocVCL>(nullptr);
    doc->SetObjVcl(&obj);
    doc->SetIMEAVcl(&view);
    doc->SetImgTabVcl(&tab);
  }
  void TearDown() override {
    // The controller goes first, while the view, table and document it points to still exist.
    doc.reset();
    FreeInputDialogs();
    ResetSession();
  }
  // The dialog runs inside these calls, so a test has to queue its answer before dragging. The
  // release carries no button in its shift state and ends where the single move ended.
  void Drag(int method, int x0, int y0, int x1, int y1) {
    doc->SetInputMethod(method);
    doc->MouseDown(mbLeft, ssLeft, x0, y0);
    doc->MouseMove(ssLeft, x1, y1);
    doc->MouseUp(mbLeft, 0, x1, y1);
  }
  // Answers the dialog with the shown length times factor, or with text.
  void Answer(double factor, const char* text = nullptr) {
    // The values are captured by copy because the handler runs after Answer has returned. The text
    // itself is not copied, so it must live until the drag; the tests pass string literals.
    script->ExpectModal([=](QDialog* d) -> TModalResult {
      auto* dlg = dynamic_cast<TCorrectSetHDlg*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return mrCancel;
      char b[64];
      // Nine significant digits keep the rounding of the typed length far below the 1e-4
      // tolerance. A shown length of 20 with factor 1.05 is typed as "21".
      std::snprintf(b, sizeof b, "%.9g", dlg->State().OldLength * factor);
      dlg->edtNew->setText(text ? text : b);
      return mrOk;
    });
  }
  double SpanX() { const mTRect r = tab.GetImgTabs().WorldRange(); return r.right - r.left; }
  double SpanY() { const mTRect r = tab.GetImgTabs().WorldRange(); return r.bottom - r.top; }

  TScriptedDialogsScope script;
  view_test::TAffineCamera cam;
  TImgTabVcl tab{nullptr};
  TSolidObjVcl obj{nullptr};
  TImgView view;
  std::unique_ptr<TMapImgDocVCL> doc;
};

TEST_F(ScaleCorrection, DraggedLengthScalesItsAxisAndTheOtherOnAChangeOfUnit) {
  struct {
    const char* name;
    int method;
    double factor;
    double fx, fy;  // expected factors of the world range
  } cases[] = {
      {"horizontal, small", imScaleH, 1.05, 1.05, 1.0},
      {"horizontal, change of unit", imScaleH, 2.54, 2.54, 2.54},
      {"vertical, small", imScaleV, 0.9, 1.0, 0.9},
      {"vertical, change of unit", imScaleV, 0.4, 0.4, 0.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The spans are read again for each case because the corrections add up on the same table:
    // after 1.05 and 2.54 the x span is already 2.667 times the first one.
    const double x0 = SpanX(), y0 = SpanY();
    Answer(c.factor);
    if (c.method == imScaleH)
      Drag(c.method, 100, 200, 300, 200);
    else
      Drag(c.method, 200, 100, 200, 300);
    EXPECT_EQ(script->LastCall().Text, "TCorrectSetHDlg");
    EXPECT_NEAR(SpanX() / x0, c.fx, 1e-4);
    EXPECT_NEAR(SpanY() / y0, c.fy, 1e-4);
  }
}

TEST_F(ScaleCorrection, NoLengthOrATypedLengthNotAboveZeroChangesNothing) {
  const double x0 = SpanX(), y0 = SpanY();
  // A click without a drag: no dialog, a message.
  script->ExpectShowMessage();
  Drag(imScaleH, 150, 150, 150, 150);
  script->ExpectShowMessage();
  Drag(imScaleV, 150, 150, 170, 150);  // moved only across the axis
  for (const char* typed : {"0", "-2"}) {
    SCOPED_TRACE(typed);
    // The factor has no effect here, since the given text replaces the computed length.
    Answer(1, typed);
    script->ExpectMessageBox(mrOk);
    Drag(imScaleH, 100, 200, 300, 200);
  }
  // Cancelled.
  script->ExpectModal(mrCancel);
  Drag(imScaleH, 100, 200, 300, 200);
  // Compared exactly, so even a rescale by a factor close to 1 would fail.
  EXPECT_EQ(SpanX(), x0);
  EXPECT_EQ(SpanY(), y0);
}

}  // namespace

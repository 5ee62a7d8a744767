// The controller's windows: the angle dialog, the calibration hint and the
// macro list it records into.
#include "app/mapimgdoc.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "app/inputdialogs.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/base/session.h"
#include "geometry/document/program.h"
#include "geometry/vcl/solidobjvcl.h"
#include "platform/ui/dialogs.h"

namespace {

class MapImgDocWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    FreeInputDialogs();
  }
  void TearDown() override {
    FreeInputDialogs();
    ResetSession();
  }
  TScriptedDialogsScope script;
};

TEST_F(MapImgDocWidgets, AngleIsKeyedInTheControllersDialog) {
  TMapImgDocVCL doc(nullptr);
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    auto* edit = d->findChild<QLineEdit*>("edtAngle");
    EXPECT_NE(edit, nullptr);
    if (edit) edit->setText("30");
    d->findChild<QPushButton*>("BitBtn1")->click();
    return mrOk;
  });
  EXPECT_TRUE(doc.AngleInput());
  EXPECT_EQ(script->LastCall().Text, "TAngleInputDlg");
  EXPECT_NEAR(GetInputAngle(), 3.14159265f / 6, 1e-6);
  EXPECT_EQ(AngleInputDlg(nullptr)->Owner(), &doc) << "made on first use, owned by the controller";
}

TEST_F(MapImgDocWidgets, AutomaticCalibrationShowsItsHintAndKeepsThePreviousTool) {
  TfmtAngel* hint = nullptr;
  {
    TMapImgDocVCL doc(nullptr);
    doc.CalibrationPositions().Add(TTabPos());
    int method = -1;
    doc.OnInputMethod = [&](TComponent*, int m) { method = m; };
    doc.SetInputMethod(imZoomIn);
    doc.SetInputMethod(imAutoCorrect);
    EXPECT_EQ(method, imAutoCorrect);
    EXPECT_EQ(doc.GetPreviousInputMethod(), imZoomIn);
    EXPECT_EQ(doc.CalibrationPositions().GetCount(), 0);
    hint = fmtAngel(nullptr);
    EXPECT_EQ(hint->Owner(), &doc);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(hint->isModal());
  }
  // The controller took its hint window with it; the next use makes a new one.
  EXPECT_NE(fmtAngel(nullptr), nullptr);
}

TEST_F(MapImgDocWidgets, RecordedStepsAreListed) {
  TSolidObjVcl obj(nullptr);
  TPrgVcl prg(nullptr);
  TPrgListBox list;
  list.SetPrgVcl(&prg);
  TMapImgDocVCL doc(nullptr);
  doc.SetObjVcl(&obj);
  doc.SetPrgVcl(&prg);
  doc.SetPrgListBox(&list);
  doc.SetIsRecording(true);
  doc.SetInputData(siLEASTCIRCLE);
  doc.SetLeastNo(5);
  doc.DeleteAll();
  ASSERT_EQ(prg.GetItemNo(), 3);
  ASSERT_EQ(list.count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.item(i)->text().toStdString(), prg.GetPrgCode(i)->GetText());
  EXPECT_EQ(list.GetItemIndex(), 2);
}

}  // namespace

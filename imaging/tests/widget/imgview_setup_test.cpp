/*
 * Checks that limits typed into the dialog of Setup become the view's resolution and window and
 * make the first table linear, and that Cancel leaves the window as it was.
 */
#include "imaging/imgview.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "imaging/imgtabvcl.h"
#include "imaging/tests/view_test_base.h"

namespace {

using namespace view_test;

TEST_F(ImgViewTest, SetupShowsTheRangeAtTheResolutionItGives) {
  TImgView v;
  v.SetViewSize(500, 500);
  v.SetTabVcl(&tab);
  v.SetObjVcl(&obj);
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    auto* dlg = dynamic_cast<TedtResDlg*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return mrCancel;
    EXPECT_EQ(dlg->windowTitle(), "顯示範圍");
    EXPECT_EQ(dlg->edtRes->text().toStdString(), TResSetState::Fixed5(v.GetResolution()));
    dlg->edtLeft->setText("0");
    dlg->edtRight->setText("10");
    dlg->edtTop->setText("0");
    dlg->edtBottom->setText("5");
    // setText does not emit textEdited, so the signal is raised by hand to pass the texts on as
    // typed input.
    for (QLineEdit* e : {dlg->edtLeft, dlg->edtRight, dlg->edtTop, dlg->edtBottom}) emit e->textEdited(e->text());
    dlg->findChild<QPushButton*>("btnOK")->click();
    return mrOk;
  });
  EXPECT_EQ(v.Setup(), mrOk);
  // The wider need wins: 10 / 500 = 0.02 against 5 / 500 = 0.01. At 0.02 the 500 rows span 10,
  // centred on 2.5.
  EXPECT_FLOAT_EQ(v.GetResolution(), 0.02f);
  EXPECT_FLOAT_EQ(v.WorldMinX, 0);
  EXPECT_FLOAT_EQ(v.WorldMaxX, 10);
  EXPECT_FLOAT_EQ(v.WorldMinY, -2.5f);  // recentred to the square view
  EXPECT_FLOAT_EQ(v.WorldMaxY, 7.5f);
  // The first table is now linear at that resolution.
  float wx = 0, wy = 0;
  ASSERT_EQ(tab.TScrTo2D(100.0f, 100.0f, wx, wy), 1);
  EXPECT_NEAR(wx, 2.0f, 1e-4);
  EXPECT_NEAR(wy, (479 - 100) * 0.02f, 1e-4);

  script->ExpectModal(mrCancel);
  EXPECT_EQ(v.Setup(), mrCancel);
  EXPECT_FLOAT_EQ(v.WorldMaxX, 10);
}

}  // namespace

/*
 * Exercises TImgTabVcl, the component that keeps calibration tables and their pictures, through
 * reading pictures, placing maps, settings, files, progress and error reports. The rules of the
 * pixel-size dialog are checked first on the plain TResSetState, then on the TResSetDlg widget. A
 * test queues its answers on the script scope before the call that opens a dialog or message box,
 * and a queued lambda inspects and fills the real dialog. The stage position lives in the session
 * rather than in the component, so tests set it there before a picture is placed.
 */
#include "imaging/imgtabvcl.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>

#include "geometry/base/session.h"
#include "geometry/input/posbuf.h"
#include "imaging/progressdlg.h"
#include "imaging/tests/synthetic_grids.h"
#include "imaging/tests/view_fixture.h"
#include "platform/ini/inifile.h"
#include "platform/ini/settingsfolder.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"
#include "platform/vcl/jpeg.h"

namespace {

using F = TResSetState;

// Clicks the named button so that the dialog's own handlers run, then turns the Qt result into the
// VCL one. The result is read after the click, so an OK that the dialog refuses counts as
// mrCancel. A missing button fails the test but still returns, which lets the modal call end.
TModalResult Press(QDialog* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(button);
  EXPECT_NE(b, nullptr) << button;
  if (!b) return mrCancel;
  b->click();
  return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
}

// A picture of w x h in a bitmap, whose pixels differ from each other.
void FillBitmap(TBitmap& b, int w, int h, int seed) {
  b.SetSize(w, h);
  // Only every 5th pixel of every 7th row is set, which is enough to tell pictures apart. The
  // values wrap at 256: with seed 1, x = 255 gives a red of 0.
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 5) b.Canvas()->SetPixel(x, y, RGB((x + seed) & 255, y & 255, seed & 255));
}

// An overlay centre at a fixed pixel that counts how often it is asked, so a test can tell that
// the component really consulted it. The component is handed its address, so it must live for as
// long as it may be asked.
class OverlayAt : public TOverlayCentreProvider {
 public:
  OverlayAt(float x, float y) : X(x), Y(y) {}
  bool GetOverlayCentre(float& px, float& py) override {
    ++Calls;
    px = X;
    py = Y;
    return true;
  }
  float X, Y;
  int Calls = 0;
};

class ImgTabVclTest : public ::testing::Test {
 protected:
  // The dialog and the session outlast a single test. Resetting them on both sides keeps typed
  // texts and stage positions from reaching the next test, even when this one stops at a failed
  // ASSERT.
  void SetUp() override {
    FreeResSetDlg();
    ResetSession();
  }
  void TearDown() override {
    FreeResSetDlg();
    ResetSession();
  }
  // Holds the queued answers and the record of the last call. It must exist before the first call
  // that can open a box.
  TScriptedDialogsScope script;
};

// ---- the pixel-size dialog's rules ------------------------------------------------------

TEST(ResSetState, DefaultsAgreeWithEachOther) {
  F s;
  // 640 x 480 pixels of 0.254 mm: 162.56 x 121.92 mm, 6.4 x 4.8 inch, 100 dpi.
  EXPECT_EQ(s.Text[0][F::fRes], "0.254");
  // The first index of Text is the column, 0 for the width and 1 for the height; the second is the
  // field.
  EXPECT_EQ(s.Text[0][F::fDpi], "100");
  EXPECT_EQ(s.Text[0][F::fMm], "162.56");
  EXPECT_EQ(s.Text[1][F::fMm], "121.92");
  // Compared as numbers, because the number of decimals in the default inch text is not part of
  // the rule.
  EXPECT_DOUBLE_EQ(std::stod(s.Text[0][F::fInch]), 162.56 / 25.4);
  EXPECT_DOUBLE_EQ(std::stod(s.Text[1][F::fInch]), 121.92 / 25.4);
}

TEST(ResSetState, KeyUpRulesBetweenTheFields) {
  struct {
    const char* what;
    int column;
    F::TField field;
    const char* typed;
    const char* res;
    const char* dpi;
    const char* mm;
    // Null when the inch field must keep the text it had before the typing.
    const char* inch;
  } cases[] = {
      {"0.1 mm per dot", 0, F::fRes, "0.1", "0.1", "254.00000", "64.00000", "2.51969"},
      {"dpi gives the size per dot", 0, F::fDpi, "50", "0.50800", "50", "325.12000", "12.80000"},
      {"mm width", 0, F::fMm, "320", "0.50000", "50.80000", "320", "12.59843"},
      {"inch width (1/25.4, not the centimetre factor)", 0, F::fInch, "12.8", "0.50800", "50.00000",
       "325.12000", "12.8"},
      {"Y column uses the height", 1, F::fRes, "0.1", "0.1", "254.00000", "48.00000", "1.88976"},
      {"a size per dot of 0 changes nothing", 0, F::fRes, "0", "0", "100", "162.56", nullptr},
      {"not a number changes nothing", 0, F::fMm, "1.2.3", "0.254", "100", "1.2.3", nullptr},
      {"0 dpi changes nothing", 0, F::fDpi, "0", "0.254", "0", "162.56", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    F s;
    const std::string inchBefore = s.Text[c.column][F::fInch];
    s.Text[c.column][c.field] = c.typed;
    s.KeyUp(c.column, c.field);
    EXPECT_EQ(s.Text[c.column][F::fRes], c.res);
    EXPECT_EQ(s.Text[c.column][F::fDpi], c.dpi);
    EXPECT_EQ(s.Text[c.column][F::fMm], c.mm);
    EXPECT_EQ(s.Text[c.column][F::fInch], c.inch ? std::string(c.inch) : inchBefore);
    // The other column is never touched.
    EXPECT_EQ(s.Text[1 - c.column][F::fRes], "0.254");
  }
}

TEST(ResSetState, SmallChangesAreNotWrittenBack) {
  F s;
  // 0.2541 mm gives 99.96 dpi: less than 1 away, the typed 100 stays.
  s.Text[0][F::fRes] = "0.2541";
  s.KeyUp(0, F::fRes);
  EXPECT_EQ(s.Text[0][F::fDpi], "100");
  // The length has no such tolerance of 1: 640 * 0.2541 = 162.624 differs from 162.56 by only
  // 0.064 and is still written.
  EXPECT_EQ(s.Text[0][F::fMm], "162.62400");
}

TEST_F(ImgTabVclTest, ThePixelSizeDialogFollowsTheKeys) {
  TResSetDlg dlg;
  QLineEdit* res = dlg.Edit(0, F::fRes);
  res->setFocus();
  // With the old text selected, the first key replaces it instead of being inserted into it. The
  // field then passes through "0" and "0." before it reaches "0.1", and these half-typed values
  // must not spoil the final result.
  res->selectAll();
  QTest::keyClicks(res, "0.1");
  EXPECT_EQ(dlg.Edit(0, F::fDpi)->text(), "254.00000");
  EXPECT_EQ(dlg.Edit(0, F::fMm)->text(), "64.00000");
  EXPECT_EQ(dlg.edtImgWidth->text(), "640");
  EXPECT_TRUE(dlg.edtImgWidth->isReadOnly());
  EXPECT_EQ(dlg.windowTitle(), "手動設定點大小");
}

// ---- the component --------------------------------------------------------------------

TEST_F(ImgTabVclTest, DlgSetUnitOkMakesALinearTableCancelKeepsAll) {
  TImgTabVcl tab(nullptr);
  int fired = 0;
  // The handler must receive the component itself, and the counter shows that a cancelled or
  // refused dialog stays silent.
  tab.OnCountTab = [&](TImgTabVcl* s) {
    EXPECT_EQ(s, &tab);
    ++fired;
  };
  TBitmap b;
  FillBitmap(b, 640, 480, 1);
  ASSERT_EQ(tab.ReadImage(b.Canvas()), 1);  // no table: a linear one of 1.0
  float wx = 0, wy = 0;
  ASSERT_EQ(tab.TScrTo2D(100, 0, wx, wy), 1);
  EXPECT_NEAR(wx, 100, 1e-3);
  // World y grows upward from the bottom row, so row 0 of 480 lies at 479 * 1.0.
  EXPECT_NEAR(wy, 479, 1e-3);

  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = dynamic_cast<TResSetDlg*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return mrCancel;
    // Shown from the component's resolution and the picture's size.
    EXPECT_EQ(dlg->Edit(0, F::fRes)->text(), "1.00000");
    // 480 pixels of 1 mm. The other two follow from the same size: 25.4 / 1 = 25.4 dpi and 640 /
    // 25.4 = 25.19685 inch.
    EXPECT_EQ(dlg->Edit(1, F::fMm)->text(), "480.00000");
    EXPECT_EQ(dlg->Edit(0, F::fDpi)->text(), "25.40000");
    EXPECT_EQ(dlg->Edit(0, F::fInch)->text(), "25.19685");
    // Sizes unlike the current ones are entered before Cancel, so that any of them reaching the
    // table would show in the checks after the call.
    dlg->Edit(0, F::fRes)->setText("0.5");
    dlg->Edit(1, F::fRes)->setText("0.25");
    return Press(d, "btnCancel");
  });
  EXPECT_EQ(tab.DlgSetUnit(0, 0), mrCancel);
  EXPECT_EQ(fired, 0);
  EXPECT_DOUBLE_EQ(tab.GetReslutionX(), 1.0);
  ASSERT_EQ(tab.TScrTo2D(100, 0, wx, wy), 1);
  EXPECT_NEAR(wx, 100, 1e-3);

  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = dynamic_cast<TResSetDlg*>(d);
    if (!dlg) return mrCancel;
    dlg->Edit(0, F::fRes)->setText("0.5");
    dlg->Edit(1, F::fRes)->setText("0.25");
    return Press(d, "btnOK");
  });
  EXPECT_EQ(tab.DlgSetUnit(0, 0), mrOk);
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ(tab.GetReslutionX(), 0.5);
  EXPECT_DOUBLE_EQ(tab.GetReslutionY(), 0.25);
  ASSERT_EQ(tab.TScrTo2D(100, 0, wx, wy), 1);
  // Each axis takes its own size: column 100 gives 100 * 0.5 = 50, and row 0 gives 479 * 0.25 =
  // 119.75.
  EXPECT_NEAR(wx, 50, 1e-3);
  EXPECT_NEAR(wy, 479 * 0.25, 1e-3);

  // A size that is not a number is refused with a box and changes nothing.
  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = dynamic_cast<TResSetDlg*>(d);
    if (!dlg) return mrCancel;
    dlg->Edit(0, F::fRes)->setText("abc");
    return Press(d, "btnOK");
  });
  // The refusal needs its own answer, queued after the dialog's because it comes later.
  script->ExpectMessageBox(IDOK);
  EXPECT_EQ(tab.DlgSetUnit(0, 0), mrCancel);
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ(tab.GetReslutionX(), 0.5);
}

TEST_F(ImgTabVclTest, ReadImageByTheNumberOfTables) {
  TBitmap first, second;
  FillBitmap(first, 640, 480, 1);
  FillBitmap(second, 320, 240, 2);

  // Two tables: both go, one linear table of the new picture.
  {
    TImgTabVcl tab(nullptr);
    // The new table must take these sizes of the component, not the 1 x 1 of the two tables it
    // replaces.
    tab.SetReslutionX(0.1);
    tab.SetReslutionY(0.2);
    for (int k = 0; k < 2; ++k) {
      TImgTab* t = tab.GetImgTabs().AddTable();
      t->Picture = view_test::DiskPicture(64, 48, 30, 20, 5);
      ASSERT_EQ(t->SetResolution(1, 1), 1);
    }
    EXPECT_EQ(tab.ReadImage(second.Canvas()), 1);
    ASSERT_EQ(tab.GetItemNo(), 1);
    EXPECT_EQ(tab.GetImgTabs().Table(0)->GetWidth(), 320);
    float wx = 0, wy = 0;
    ASSERT_EQ(tab.TScrTo2D(10, 239, wx, wy), 1);
    // 10 * 0.1 = 1.0. Row 239 is the bottom row of 240, so its y is 0 whatever the Y size is.
    EXPECT_NEAR(wx, 1.0, 1e-4);
    EXPECT_NEAR(wy, 0.0, 1e-4);
  }

  // A canvas without pixels reads nothing and asks nothing.
  {
    TImgTabVcl tab(nullptr);
    TBitmap empty;
    EXPECT_EQ(tab.ReadImage(empty.Canvas()), 0);
    EXPECT_EQ(tab.GetItemNo(), 0);
    ASSERT_EQ(tab.ReadImage(first.Canvas()), 1);
    // One table exists now, so a real picture would bring the question about the calibration. No
    // answer is queued, hence the empty canvas has to be noticed before anything is asked, and the
    // old picture must stay.
    EXPECT_EQ(tab.ReadImage(empty.Canvas()), 0);
    EXPECT_EQ(tab.GetImgTabs().Table(0)->GetWidth(), 640);
  }

  // One table, "keep the calibration": maps kept, the overlay centre put at
  // the current stage position.
  struct {
    const char* what;
    int answer;
    // Without a provider the centre falls back to the middle of the new picture, 320 / 2 = 160 and
    // 240 / 2 = 120.
    bool provider;
  } cases[] = {{"yes, overlay from the provider", IDYES, true}, {"yes, picture centre", IDYES, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TImgTabVcl tab(nullptr);
    tab.SetReslutionX(0.5);
    tab.SetReslutionY(0.5);
    ASSERT_EQ(tab.ReadImage(first.Canvas()), 1);
    OverlayAt overlay(100, 50);
    if (c.provider) tab.SetOverlayCentre(&overlay);
    // Set before the read, because ReadImage takes the stage position from the session at the
    // moment it places the map.
    SetWorkpieceAxis(0, 7.5f);
    SetWorkpieceAxis(1, -2.0f);
    script->ExpectMessageBox(c.answer);
    EXPECT_EQ(tab.ReadImage(second.Canvas()), 1);
    EXPECT_EQ(script->LastCall().Text, "使用原來之校正資料?");
    EXPECT_EQ(script->LastCall().Caption, "訊息");
    // Only the button type is compared, so the choice of icon or default button stays free.
    EXPECT_EQ(script->LastCall().Flags & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_EQ(tab.GetItemNo(), 1);
    EXPECT_EQ(tab.GetImgTabs().Table(0)->GetWidth(), 320);
    const float cx = c.provider ? 100.0f : 160.0f, cy = c.provider ? 50.0f : 120.0f;
    float wx = 0, wy = 0;
    ASSERT_EQ(tab.TScrTo2D(cx, cy, wx, wy), 1);
    EXPECT_NEAR(wx, 7.5f, 1e-3);
    EXPECT_NEAR(wy, -2.0f, 1e-3);
    // Still 0.5 per pixel: the maps were kept.
    float wx2 = 0, wy2 = 0;
    ASSERT_EQ(tab.TScrTo2D(cx + 10, cy, wx2, wy2), 1);
    EXPECT_NEAR(wx2 - wx, 5.0f, 1e-3);
    if (c.provider) {
      // How often the provider is asked is left open; it only has to be asked at all.
      EXPECT_GE(overlay.Calls, 1);
    }
  }

  // "No": the pixel-size dialog is shown for the new picture's size.
  {
    TImgTabVcl tab(nullptr);
    ASSERT_EQ(tab.ReadImage(first.Canvas()), 1);
    // The cases above left 7.5 and -2 in the session. With the stage at 0 the picture's centre,
    // pixel (160, 120), becomes the origin, so column 170 lies at (170 - 160) * 2 = 20.
    SetWorkpieceAxis(0, 0);
    SetWorkpieceAxis(1, 0);
    // The answers are queued in the order of the calls: the question first, then the dialog that
    // "No" leads to.
    script->ExpectMessageBox(IDNO);
    script->ExpectModal([](QDialog* d) -> TModalResult {
      auto* dlg = dynamic_cast<TResSetDlg*>(d);
      if (!dlg) return mrCancel;
      EXPECT_EQ(dlg->edtImgWidth->text(), "320");
      dlg->Edit(0, F::fRes)->setText("2");
      dlg->Edit(1, F::fRes)->setText("2");
      return Press(d, "btnOK");
    });
    EXPECT_EQ(tab.ReadImage(second.Canvas()), 1);
    float wx = 0, wy = 0;
    ASSERT_EQ(tab.TScrTo2D(170, 120, wx, wy), 1);
    EXPECT_NEAR(wx, 20.0f, 1e-3);  // 10 pixels right of the placed centre
  }
}

TEST_F(ImgTabVclTest, LoadPictureFileReadsBitmapAndJpegAndRefusesDamage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TBitmap b;
  FillBitmap(b, 160, 120, 3);
  // The capitals and the long extension check that a JPEG file is accepted under this spelling
  // too.
  const std::string bmp = dir.filePath("p.bmp").toStdString(), jpg = dir.filePath("p.JPEG").toStdString(),
                    bad = dir.filePath("bad.jpg").toStdString();
  b.SaveToFile(bmp);
  {
    TPicture pic;
    TJPEGImage j;
    j.Assign(&b);
    j.SaveToFile(jpg);
  }
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before it is loaded.
  std::ofstream(bad, std::ios::binary) << "not a picture";
  for (const std::string& path : {bmp, jpg}) {
    SCOPED_TRACE(path);
    TImgTabVcl tab(nullptr);
    EXPECT_TRUE(tab.LoadPictureFile(path));
    ASSERT_EQ(tab.GetItemNo(), 1);
    // Only the size is compared, since JPEG does not keep pixel values exactly.
    EXPECT_EQ(tab.GetImgTabs().Table(0)->GetWidth(), 160);
    EXPECT_EQ(tab.GetImgTabs().Table(0)->GetHeight(), 120);
  }
  TImgTabVcl tab(nullptr);
  // The name ends like a picture's, so the refusal has to come from the content. It is reported in
  // a box and leaves no table behind.
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(tab.LoadPictureFile(bad));
  EXPECT_EQ(tab.GetItemNo(), 0);
}

TEST_F(ImgTabVclTest, EventsFollowTheChangesButNotWhileLoading) {
  TImgTabVcl tab(nullptr);
  int fired = 0;
  tab.OnCountTab = [&](TImgTabVcl*) { ++fired; };
  TBitmap b;
  FillBitmap(b, 640, 480, 1);
  tab.ReadImage(b.Canvas());
  tab.SetLengthUnit(0);  // mm -> inch
  // Reading the picture and changing the unit bring one notice between them.
  EXPECT_EQ(fired, 1);
  float wx = 0, wy = 0;
  ASSERT_EQ(tab.TScrTo2D(254, 479, wx, wy), 1);
  // 254 pixels of 1 mm are 254 / 25.4 = 10 inch.
  EXPECT_NEAR(wx, 10.0f, 1e-3);
  EXPECT_EQ(tab.SetUnitType(1), 0);  // back to mm, quietly
  EXPECT_EQ(fired, 1);
  tab.SetUnitScale(2, 2);
  EXPECT_EQ(fired, 2);
  // Between BeginLoading and FinishLoading a change of unit must bring no notice.
  tab.BeginLoading();
  tab.SetLengthUnit(0);
  EXPECT_EQ(fired, 2);
  tab.FinishLoading();
  // A missing calibration file keeps the tables and still tells.
  EXPECT_EQ(tab.LoadTable("/nonexistent/x.scn"), 0);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(tab.GetItemNo(), 1);
}

TEST_F(ImgTabVclTest, AssignTabCopiesDeeplyAndConversionsNeedATable) {
  TImgTabVcl a(nullptr), b(nullptr);
  float wx = 0, wy = 0, px = 0, py = 0;
  int ix = 0, iy = 0;
  // Without a table each conversion reports 0 instead of giving a position; the integer overload
  // is covered as well.
  EXPECT_EQ(b.TScrTo2D(1.0f, 1.0f, wx, wy), 0);
  EXPECT_EQ(b.T2DToScr(1.0f, 1.0f, px, py), 0);
  EXPECT_EQ(b.T2DToScr(1.0f, 1.0f, ix, iy), 0);
  EXPECT_EQ(b.SetMapPos(1, 1), 0);
  EXPECT_FALSE(b.AssignTab(nullptr));

  view_test::TAffineCamera cam;
  view_test::Calibrate(a.GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, 320, 240, 60), cam);
  a.SetReslutionX(0.05);
  a.SetUnitType(0);
  // The resolution, the unit and the tables are all set on the source before this call, since the
  // copy is expected to carry all three.
  ASSERT_TRUE(b.AssignTab(&a));
  EXPECT_DOUBLE_EQ(b.GetReslutionX(), 0.05);
  EXPECT_EQ(b.GetLengthUnit(), 0);
  ASSERT_EQ(b.GetItemNo(), 1);
  // Different addresses show that b owns a table of its own, which is why moving b's map below
  // cannot shift a's.
  EXPECT_NE(b.GetImgTabs().Table(0), a.GetImgTabs().Table(0));
  // The live table follows the stage; the still table stays.
  OverlayAt overlay(320, 240);
  // Attached before SetMapPos, which puts the overlay's pixel (320, 240) at the given stage
  // position.
  b.SetOverlayCentre(&overlay);
  ASSERT_EQ(b.SetMapPos(100, 200), 1);
  ASSERT_EQ(b.TScrTo2D(320.0f, 240.0f, wx, wy), 1);
  EXPECT_NEAR(wx, 100, 1e-3);
  EXPECT_NEAR(wy, 200, 1e-3);
  ASSERT_EQ(b.T2DToScr(100.0f, 200.0f, ix, iy), 1);
  EXPECT_EQ(ix, 320);
  EXPECT_EQ(iy, 240);
  double ex, ey;
  cam.ToWorld(320, 240, ex, ey);
  ex /= 25.4;  // the still table was put in inches
  ey /= 25.4;
  ASSERT_EQ(a.TScrTo2D(320, 240, wx, wy), 1);
  EXPECT_NEAR(wx, ex, 1e-3);
  EXPECT_NEAR(wy, ey, 1e-3);
  // Clearing brings b back to the calibrated position, the one that a kept throughout.
  b.ClearMapPos();
  ASSERT_EQ(b.TScrTo2D(320.0f, 240.0f, wx, wy), 1);
  EXPECT_NEAR(wx, ex, 1e-3);
}

TEST_F(ImgTabVclTest, ResolutionsInTheSettingsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TIniFile ini(dir.filePath("m.ini").toStdString());
  TImgTabVcl a(nullptr), b(nullptr);
  b.LoadSetupIni(&ini);  // missing keys: 1.0
  EXPECT_DOUBLE_EQ(b.GetReslutionX(), 1.0);
  a.SetReslutionX(0.0123);
  a.SetReslutionY(0.0456);
  a.SaveSetupIni(&ini);
  // The section is spelled "Desktop" here and "DeskTop" below, and both must reach the same key,
  // so the lookup has to ignore case.
  EXPECT_EQ(ini.ReadString("Desktop", "ResolutionX", ""), TIniFile::FloatToText(0.0123));
  b.LoadSetupIni(&ini);
  EXPECT_DOUBLE_EQ(b.GetReslutionX(), 0.0123);
  EXPECT_DOUBLE_EQ(b.GetReslutionY(), 0.0456);
  // A pixel size of 0 would make no table: the default stays.
  ini.WriteString("DeskTop", "ResolutionX", "0");
  b.LoadSetupIni(&ini);
  EXPECT_DOUBLE_EQ(b.GetReslutionX(), 1.0);
  // So would one that the tables' single precision makes infinite or 0.
  for (const char* text : {"5.03e259", "1e-300", "-0.5"}) {
    // A valid size other than 1.0 goes in first, so the 1.0 seen afterwards can only come from the
    // load. 5.03e259 exceeds the largest float, about 3.4e38, 1e-300 becomes 0 as a float, and
    // -0.5 is not positive.
    b.SetReslutionY(0.25);
    ini.WriteString("DeskTop", "ResolutionY", text);
    b.LoadSetupIni(&ini);
    EXPECT_DOUBLE_EQ(b.GetReslutionY(), 1.0) << text;
  }
}

TEST_F(ImgTabVclTest, CountingAndFilesShowTheirProgress) {
  TImgTabVcl tab(nullptr);
  TImgTab* t = tab.GetImgTabs().AddTable();
  t->Picture = view_test::DiskPicture(640, 480, 320, 240, 60);
  ASSERT_EQ(t->SetResolution(0.1f, 0.1f), 1);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("t.scn").toStdString();

  // An outer scope (as the program may keep) sees the loops of every call.
  TProgressDialogScope scope;
  EXPECT_EQ(tab.SaveTable(path.c_str()), 1);
  EXPECT_EQ(scope.LastName, "Save ImgTab");
  EXPECT_EQ(scope.LastMaximum, 1);
  EXPECT_EQ(scope.LastValue, 1);  // the last step reaches the end
  // The scope is still alive here, but the dialog itself must be gone once the loop has ended.
  EXPECT_EQ(scope.Dialog(), nullptr);
  EXPECT_EQ(tab.LoadTable(path.c_str()), 1);
  EXPECT_EQ(scope.LastName, "Load ImgTab");
  EXPECT_EQ(tab.Recount(), 1);
  EXPECT_EQ(scope.LastName, "Recount");
  TImage image;
  // Loading may replace the tables, so the pointer is fetched again instead of using the one from
  // before.
  t = tab.GetImgTabs().Table(0);
  t->Picture = TBmp24(640, 480, 200);
  image.Picture()->Bitmap()->SetSize(t->GetWidth(), t->GetHeight());
  EXPECT_EQ(tab.CountTable(1.0f, &image, 0), 0);  // a disk is no grid
  EXPECT_NE(tab.LastError().find("Too few grid points"), std::string::npos) << tab.LastError();
  EXPECT_EQ(scope.LastName, "CountTab");
  // Save, load, recount and count make four; the count that failed is included.
  EXPECT_EQ(scope.Loops, 4);
}

TEST_F(ImgTabVclTest, ProgressDialogShowsStepsAndCancels) {
  TProgressDialogScope scope;
  ASSERT_EQ(ProgressBegin("CountTab", 10, 0), 1);
  ASSERT_NE(scope.Dialog(), nullptr);
  EXPECT_EQ(scope.Dialog()->maximum(), 10);
  EXPECT_EQ(scope.Dialog()->labelText(), "CountTab");
  EXPECT_TRUE(ProgressStep(3, nullptr));
  EXPECT_EQ(scope.Dialog()->value(), 3);
  // Cancelling does not end the loop by itself. The next ProgressStep returns false to tell the
  // caller to stop, and the caller still has to call ProgressEnd, which removes the dialog.
  scope.Dialog()->cancel();
  EXPECT_FALSE(ProgressStep(4, nullptr));
  ProgressEnd();
  EXPECT_EQ(scope.Dialog(), nullptr);
  EXPECT_EQ(scope.Loops, 1);
}

TEST_F(ImgTabVclTest, ErrorAnalysisShowsBothReports) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The reports live in the settings folder, so it points to a temporary directory while they are
  // made and shown.
  SetSettingsFolder(dir.path().toStdString());
  TImgTabVcl tab(nullptr);
  view_test::TAffineCamera cam;
  view_test::Calibrate(tab.GetImgTabs().AddTable(), view_test::DiskPicture(640, 480, 320, 240, 60), cam);
  script->ExpectModal([](QDialog* d) -> TModalResult {
    auto* dlg = dynamic_cast<TDlgErrorAnalysis*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return mrCancel;
    EXPECT_EQ(dlg->windowTitle(), "ErrorAnalysis");
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dlg->Memo1->toPlainText().startsWith("Order "));
    EXPECT_TRUE(dlg->Memo1->toPlainText().contains("81 Points"));
    EXPECT_TRUE(dlg->Memo2->toPlainText().startsWith("Order "));
    return mrOk;
  });
  EXPECT_EQ(tab.DlgShowError(), 1);
  // For a modal dialog the script records the class name as the text of the call.
  EXPECT_EQ(script->LastCall().Text, "TDlgErrorAnalysis");
  SetSettingsFolder("");

  // Missing reports leave the memos empty.
  TErrorAnalysisState s;
  // Old text is put in first, to show that a failed read clears the field rather than leaving the
  // last report in it.
  s.ScreenToWorld = "old";
  s.Load(dir.filePath("none").toStdString());
  EXPECT_EQ(s.ScreenToWorld, "");
  EXPECT_EQ(s.WorldToScreen, "");
}

}  // namespace

/*
 * Drives the small input dialogs and the calibration hint window through their real widgets, with
 * scripted answers in place of a user. A test queues a handler with ExpectModal and then calls
 * Execute; the handler runs while the dialog is modal, edits the controls and clicks a button, and
 * the test then reads the result and the stored value. The dialogs are shared single instances
 * made by accessor functions, and the input angle is global too, so the fixture clears both before
 * and after a test. An answer has to be queued before the call that consumes it.
 */
#include "app/inputdialogs.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <cmath>

#include "geometry/base/solid.h"

namespace {

constexpr double Pi = 3.141592653589793;

// Clicks the button by its object name and reports how the dialog itself was left: the click runs
// the dialog's own handler, so result() already holds its verdict here. A missing button fails the
// test and answers mrCancel, so that the modal call can still end.
TModalResult Press(QDialog* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(button);
  EXPECT_NE(b, nullptr) << button;
  if (!b) return mrCancel;
  b->click();
  return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
}

// Looks the name up among labels, then edits, then buttons, so one table can list controls of
// different kinds. An unknown name fails the test and gives an empty string; without that failure
// a row expecting an empty text would pass.
QString Text(QWidget* parent, const char* name) {
  if (auto* l = parent->findChild<QLabel*>(name)) return l->text();
  if (auto* e = parent->findChild<QLineEdit*>(name)) return e->text();
  if (auto* b = parent->findChild<QPushButton*>(name)) return b->text();
  ADD_FAILURE() << "no control " << name;
  return {};
}

// A stand-in for the measuring controller: a component that runs an
// automatic calibration.
class TFakeController : public TComponent, public TAutoCorrectHost {
 public:
  TFakeController() : TComponent(nullptr) {}
  int PointNo = 4;
  // Call counters that tell which of the two calls a closing hint window made on its host.
  int Counted = 0, Cancelled = 0;
  int GetImgAutoCorrectPointNo() override { return PointNo; }
  int ICorrectAutoCount() override { return ++Counted; }
  int ICorrectAutoCancel() override { return ++Cancelled; }
};

class InputDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    FreeInputDialogs();
    SetInputAngle(0);
  }
  void TearDown() override {
    FreeInputDialogs();
    SetInputAngle(0);
    // An answer left in the queue means that a dialog or message the test expected never came up.
    EXPECT_TRUE(script->AllAnswersUsed());
  }
  TScriptedDialogsScope script;
};

TEST_F(InputDialogs, CaptionsAndControls) {
  TComponent owner(nullptr);
  struct {
    QDialog* dialog;
    const char* caption;
    std::vector<std::pair<const char*, const char*>> controls;
  } cases[] = {
      {GridUnitDlg(&owner), "GridUnitDlg",
       {{"Label1", "單位格子大小"}, {"edtGridUnit", "1.0"}, {"BitBtn1", "OK"}, {"BitBtn2", "Cancel"}}},
      {CorrectSetHDlg(&owner), "CorrectSetHDlg",
       {{"lblMsg", "原來長度為"}, {"lblLen", ""}, {"Label2", "新設定為"}, {"edtNew", "1.0"},
        {"BitBtn1", "OK"}, {"BitBtn2", "Cancel"}}},
      {AngleInputDlg(&owner), "AngleInput", {{"Label1", "Angle Input :"}, {"BitBtn1", "OK"}}},
      {fmtAngel(&owner), "Hint", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.dialog->windowTitle(), c.caption);
    for (const auto& [name, text] : c.controls) EXPECT_EQ(Text(c.dialog, name), QString(text)) << name;
  }
  // Four different accessors were called with this owner, so it holds four components. The calls
  // below return the window made above and add none.
  EXPECT_EQ(owner.ComponentCount(), 4);
  EXPECT_EQ(fmtAngel(&owner)->findChildren<QPushButton*>().size(), 0);
  EXPECT_TRUE(fmtAngel(&owner)->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(InputDialogs, AngleDialogShowsDegreesAndStoresRadians) {
  TComponent owner(nullptr);
  TAngleInputDlg* dlg = AngleInputDlg(&owner);
  struct {
    const char* shown;
    const char* typed;
    // The expected angle in radians, rounded to float like the stored value, so that the
    // comparison can be exact.
    float after;
  } steps[] = {
      {"0", "90", static_cast<float>(Pi / 2)},
      {"90", "", static_cast<float>(Pi / 2)},  // empty: unchanged
      {"90", "-30", static_cast<float>(-Pi / 6)},
  };
  // The steps share one dialog and one stored angle, so the shown text of a row comes from the row
  // before: typing 90 stores Pi / 2, which the next Execute turns back into 90.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.typed);
    script->ExpectModal([&](QDialog* d) -> TModalResult {
      EXPECT_EQ(d, dlg);
      EXPECT_EQ(dlg->edtAngle->text(), s.shown);
      dlg->edtAngle->setText(s.typed);
      return Press(d, "BitBtn1");
    });
    EXPECT_EQ(dlg->Execute(), mrOk);
    EXPECT_EQ(script->LastCall().Text, "TAngleInputDlg");
    EXPECT_EQ(GetInputAngle(), s.after);
  }
  // A wrong number is reported; the dialog still closes and the angle stays.
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    dlg->edtAngle->setText("x");
    // Queued inside the handler, ahead of the click, because the click is what raises the message
    // box.
    script->ExpectMessageBox(IDOK);
    return Press(d, "BitBtn1");
  });
  EXPECT_EQ(dlg->Execute(), mrOk);
  EXPECT_EQ(GetInputAngle(), static_cast<float>(-Pi / 6));
}

TEST_F(InputDialogs, GridUnitDialogKeepsItsTextAndCancels) {
  TComponent owner(nullptr);
  TGridUnitDlg* dlg = GridUnitDlg(&owner);
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    EXPECT_EQ(dlg->edtGridUnit->text(), "1.0");
    dlg->edtGridUnit->setText("2.5");
    return Press(d, "BitBtn1");
  });
  ASSERT_EQ(dlg->Execute(), mrOk);
  double size = 0;
  ASSERT_TRUE(dlg->State().GetGridUnit(size));
  EXPECT_EQ(size, 2.5);
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    EXPECT_EQ(dlg->edtGridUnit->text(), "2.5");
    return Press(d, "BitBtn2");
  });
  // The null owner does not matter here: the instance exists, so the accessor returns the same
  // dialog, still holding 2.5.
  EXPECT_EQ(GridUnitDlg(nullptr)->Execute(), mrCancel);
  EXPECT_EQ(script->LastCall().Text, "TGridUnitDlg");
}

TEST_F(InputDialogs, CorrectLengthDialogShowsTheMeasuredLength) {
  TComponent owner(nullptr);
  TCorrectSetHDlg* dlg = CorrectSetHDlg(&owner);
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    // Ten characters wide with five decimals: 4.00000 takes seven, hence the three leading spaces.
    EXPECT_EQ(dlg->lblLen->text(), "   4.00000");
    EXPECT_EQ(dlg->edtNew->text(), "   4.00000");
    dlg->edtNew->setText("8");
    return Press(d, "BitBtn1");
  });
  ASSERT_EQ(dlg->Execute(4.0), mrOk);
  double r = 0;
  ASSERT_TRUE(dlg->State().GetRatio(r));
  // New length over measured length: 8 / 4.0 = 2.
  EXPECT_EQ(r, 2.0);
  script->ExpectModal([&](QDialog* d) -> TModalResult {
    EXPECT_EQ(dlg->lblLen->text(), "   1.23457");
    return Press(d, "BitBtn1");
  });
  ASSERT_EQ(dlg->Execute(1.2345678), mrOk);
  ASSERT_TRUE(dlg->State().GetRatio(r));
  // An untouched edit must give exactly 1. Dividing the rounded text by the raw length would not:
  // 1.23457 / 1.2345678 is about 1.0000018.
  EXPECT_EQ(r, 1.0);
  script->ExpectModal([&](QDialog* d) -> TModalResult { return Press(d, "BitBtn2"); });
  EXPECT_EQ(dlg->Execute(3.0), mrCancel);
  EXPECT_EQ(script->LastCall().Text, "TCorrectSetHDlg");
}

TEST_F(InputDialogs, OneInstanceEachUntilItsOwnerGoes) {
  auto* owner = new TComponent(nullptr);
  TAngleInputDlg* first = AngleInputDlg(owner);
  EXPECT_EQ(AngleInputDlg(nullptr), first);
  EXPECT_EQ(first->Owner(), owner);
  GridUnitDlg(owner);
  fmtAngel(owner)->ShowHintWait();
  delete owner;  // frees the windows it owns
  TAngleInputDlg* second = AngleInputDlg(nullptr);
  // The owner is checked rather than the address, since a new dialog may be allocated where the
  // freed one was.
  EXPECT_EQ(second->Owner(), nullptr);
  script->ExpectModal([&](QDialog* d) -> TModalResult { return Press(d, "BitBtn1"); });
  EXPECT_EQ(second->Execute(), mrOk);
  EXPECT_EQ(GridUnitDlg(nullptr)->edtGridUnit->text(), "1.0");
  // The earlier hint was showing when its owner was deleted; the new one starts hidden.
  EXPECT_FALSE(fmtAngel(nullptr)->isVisible());
}

TEST_F(InputDialogs, HintWindowTakesThePictureSizeAndSitsOnTheMainWindow) {
  QMainWindow main;
  main.setGeometry(100, 80, 800, 600);
  main.show();
  TFakeController controller;
  TfmtAngel* hint = fmtAngel(&controller);
  // The window keeps a pointer to main. Since main is declared before the controller, it is
  // destroyed after the controller and the hint window that the controller owns.
  hint->CentreOn = &main;
  struct {
    int pointNo;
    int n;
  } cases[] = {{4, 0}, {4, 3}, {100, 3}, {4, 12}};
  // The last row asks for a number above the point count, 12 of 4, and a picture must be shown all
  // the same.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " of " << c.pointNo);
    controller.PointNo = c.pointNo;
    hint->ShowHint(c.n);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->size(), hint->State().Picture.size());
    // Both sides are compared in one pixel format, as a pixmap may convert the image it is given.
    EXPECT_EQ(hint->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              hint->State().Picture);
    const QPoint off = hint->frameGeometry().center() - main.frameGeometry().center();
    // The centres of even and odd sizes cannot meet exactly, so a pixel off in each direction is
    // accepted.
    EXPECT_LE(off.manhattanLength(), 2);
  }
  // A bigger picture in the list: the window follows it.
  hint->State().ImageList[5] = QImage(120, 40, QImage::Format_RGB32);
  hint->State().ImageList[5].fill(Qt::yellow);
  hint->ShowHintWait();
  EXPECT_EQ(hint->size(), QSize(120, 40));
  EXPECT_EQ(hint->Image1->size(), QSize(120, 40));
}

TEST_F(InputDialogs, ClosingTheHintWindow) {
  // The answer decides whether the window closes, the point count what the host is told: on Yes, 4
  // points lead to ICorrectAutoCancel and 100 to ICorrectAutoCount. On No neither is called.
  struct {
    int pointNo;
    int answer;
    bool open;
    int counted, cancelled;
  } cases[] = {{4, IDNO, true, 0, 0}, {100, IDNO, true, 0, 0}, {4, IDYES, false, 0, 1},
               {100, IDYES, false, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointNo << " points, answer " << c.answer);
    FreeInputDialogs();
    TFakeController controller;
    controller.PointNo = c.pointNo;
    TfmtAngel* hint = fmtAngel(&controller);
    hint->ShowHint(2);
    script->ExpectMessageBox(c.answer);
    // The question is asked while close() runs, so its answer has to be queued before this line.
    hint->close();
    EXPECT_EQ(script->LastCall().Text, "Stop");
    EXPECT_EQ(hint->isVisible(), c.open);
    EXPECT_EQ(controller.Counted, c.counted);
    EXPECT_EQ(controller.Cancelled, c.cancelled);
    FreeInputDialogs();  // before the controller that owns it
  }
  // Escape asks too, rather than hiding the window behind the calibration's back.
  TFakeController controller;
  TfmtAngel* hint = fmtAngel(&controller);
  hint->ShowHint(0);
  script->ExpectMessageBox(IDNO);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(hint, &escape);
  EXPECT_TRUE(hint->isVisible());
  // The refused Escape left the window open, so the same event can be sent again; with the default
  // of 4 points a Yes cancels.
  script->ExpectMessageBox(IDYES);
  QApplication::sendEvent(hint, &escape);
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(controller.Cancelled, 1);
  FreeInputDialogs();
}

}  // namespace

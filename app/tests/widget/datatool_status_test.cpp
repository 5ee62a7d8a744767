/*
 * Drives a live main window and checks what it displays: coordinate fields, connect lamp, caption,
 * tool buttons and interface texts. Input reaches it through a scripted serial peer feeding the
 * machine object, through direct calls and mouse events, and through document setters that the
 * window follows. The fixture clears the module-level state before and after a test and points the
 * settings at a temporary folder, so tests do not depend on their order. Results are formatted
 * strings, so they are compared as text or parsed back with a tolerance.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>

#include "app/datatool.h"
#include "geometry/base/session.h"
#include "app/led.h"
#include "app/mapimgdoc.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgvcl.h"
#include "platform/ini/settingsfolder.h"
#include "platform/raster/types.h"
#include "platform/serial/comport.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"
#include "readout/tests/ptypeer.h"

namespace {

// TearDown runs before the members are destroyed, so the settings folder is pointed elsewhere
// while the temporary directory still exists. The directory is deleted with the fixture object.
class MainWindowStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    Reset();
    // A fatal failure here skips the test body, so no test runs with settings aimed at an invalid
    // folder. TearDown still runs.
    ASSERT_TRUE(dir.isValid());
    SetSettingsFolder(dir.path().toStdString());
    // The pause hook returns at once, so waits that go through it cost no time. TearDown removes
    // it again with nullptr, since the hook is static and would outlive the test.
    TMachineXYZ::SetPauseFunction([](unsigned) {});
  }
  void TearDown() override {
    TMachineXYZ::SetPauseFunction(nullptr);
    SetSettingsFolder("");
    // A fatal assertion in the language test can leave the function while English is active.
    // Putting the language back here keeps that from reaching the next test.
    SetStringLanguage("zh-TW");
    RestoreStringTables();
    Reset();
  }
  // Called from both ends of a test: SetUp clears what other tests left, TearDown clears what this
  // one left.
  static void Reset() {
    ResetMachineModule();
    ResetComPortMap();
    ResetPositionBuffer();
    ResetInputPointState();
  }
  QTemporaryDir dir;
  TScriptedDialogsScope script;
};

std::string Text(QLineEdit* e) { return e->text().toStdString(); }

TEST_F(MainWindowStatus, TheDisplayAndTheLampFollowASimulatedReadout) {
  TPtyPeer peer;
  // The port mapping has to exist before the connect action below opens the port.
  peer.MapTo(0);
  TDataToolDlg w;
  w.ProgramName = "Job";
  TMachineXYZ* m = w.MachineXYZ1();
  m->SetInterval(10);
  // Without a reader thread the readings are handled while PumpUntil runs, so the fields do not
  // change between two checks.
  m->SetUseThread(false);
  m->SetKind(P300);
  EXPECT_FALSE(w.spdMachineConnect->GetLightOn());
  w.Action("actMachineConnect")->trigger();
  // Fatal, because without a connection the waits below could only time out.
  ASSERT_TRUE(m->Enabled());
  EXPECT_TRUE(w.spdMachineConnect->GetLightOn());
  EXPECT_EQ(w.windowTitle(), "Job");
  // Enabled axes are green, the others grey.
  for (auto [label, axis] : {std::pair{w.StaticText1, 0}, std::pair{w.StaticText2, 1}, std::pair{w.StaticText5, 2}})
    EXPECT_TRUE(label->styleSheet().contains(IsAxisEnabled(axis) ? "#00ff00" : "#808080")) << axis;

  // The leading 7 appears in none of the checked fields; X and Y follow it. R is sqrt(1.5² + 2.5²)
  // = sqrt(8.5) = 2.9155, and A is the angle of (1.5, -2.5) in degrees, -59.0362.
  peer.Send("7 1.5 -2.5\r\n");
  // Waiting on X alone is enough only if one reading updates the other fields in the same pass;
  // the checks that follow rely on this.
  ASSERT_TRUE(PumpUntil([&] { return Text(w.edtX) == "1.5000"; }, 3000));
  EXPECT_EQ(Text(w.edtY), "-2.5000");
  EXPECT_EQ(Text(w.edtZ), "000.0000");  // 0 is what it showed last: left as it was
  EXPECT_EQ(Text(w.edtR), "2.9155");
  EXPECT_EQ(Text(w.edtA), "-59.0362");
  // Received characters flicker the lamp between red and yellow.
  const TColor lamp = w.spdMachineConnect->GetColor();
  // Which of the two colours shows depends on how much traffic came before. The test therefore
  // takes the current one as its start and checks changes against it.
  EXPECT_TRUE(lamp == clRed || lamp == clYellow);
  w.LampTraffic(true);
  EXPECT_NE(w.spdMachineConnect->GetColor(), lamp);
  // Two calls with true bring the first colour back, which shows a toggle. The call with false
  // then ends the flicker in steady lime, whichever colour was showing.
  w.LampTraffic(true);
  EXPECT_EQ(w.spdMachineConnect->GetColor(), lamp);
  w.LampTraffic(false);
  EXPECT_EQ(w.spdMachineConnect->GetColor(), clLime);

  // A new position rewrites only what changed.
  w.edtY->setText("kept");
  // Y repeats -2.5 while X moves to 4.25. The marker text in Y would be overwritten if the field
  // were written again with an equal value.
  peer.Send("8 4.25 -2.5\r\n");
  ASSERT_TRUE(PumpUntil([&] { return Text(w.edtX) == "4.2500"; }, 3000));
  EXPECT_EQ(Text(w.edtY), "kept");

  // The same action disconnects when the readout is on. The axis label then turns red, which
  // differs from the grey of an axis that is disabled during a connection.
  w.Action("actMachineConnect")->trigger();
  EXPECT_FALSE(m->Enabled());
  EXPECT_FALSE(w.spdMachineConnect->GetLightOn());
  EXPECT_TRUE(w.StaticText1->styleSheet().contains("#ff0000"));
}

// The format "##0.0000" would turn zero into "0.0000". Finding the initial "000.0000" still there
// proves that the fields were not written at all.
TEST_F(MainWindowStatus, AFirstReadingAtTheOriginLeavesTheFields) {
  TDataToolDlg w;
  w.MachineXYZ1PositionSet(0, 0, 0, 0, 0, "##0.0000");
  for (QLineEdit* e : {w.edtX, w.edtY, w.edtZ, w.edtR, w.edtA}) EXPECT_EQ(Text(e), "000.0000");
  // Z alone differs from the last reading, so Z alone is written, with the three decimals of the
  // format passed in this call.
  w.MachineXYZ1PositionSet(0, 0, 2, 0, 0, "##0.000");
  EXPECT_EQ(Text(w.edtZ), "2.000");
  EXPECT_EQ(Text(w.edtX), "000.0000");
}

TEST_F(MainWindowStatus, ThePointerWritesTheFieldsOrTheCaption) {
  // A grey picture, calibrated, shown in the measuring view.
  const QString pic = dir.filePath("grey.bmp");
  QImage img(200, 150, QImage::Format_RGB888);
  img.fill(QColor(90, 90, 90));
  ASSERT_TRUE(img.save(pic));
  TDataToolDlg w;
  w.resize(1100, 800);
  w.show();
  // The views need their final layout before their width and height are used to find the centre
  // point below.
  QApplication::processEvents();
  w.ProgramName = "Job";
  ASSERT_TRUE(w.ImgTab()->LoadPictureFile(pic.toStdString()));
  w.Doc()->RestoreImage();
  const int x = w.ImageMea->Width() / 2, y = w.ImageMea->Height() / 2;
  float wx = 0, wy = 0;
  w.ImageMea->TScrTo2D(x, y, &wx, &wy);

  // Readout off, pointer shown: the fields take the world point.
  w.ImageMeaMouseMove(0, x, y);
  // The field holds four decimals, so rounding alone can shift the value by up to 0.00005. The
  // tolerance of 0.0001 covers that.
  EXPECT_NEAR(std::stod(Text(w.edtX)), wx, 1e-4);
  EXPECT_NEAR(std::stod(Text(w.edtY)), wy, 1e-4);
  EXPECT_NEAR(std::stod(Text(w.edtR)), std::hypot(wx, wy), 1e-4);
  EXPECT_EQ(Text(w.edtZ), "000.0000");
  const std::string caption = w.windowTitle().toStdString();
  // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
  // grid size after it depends on the view and is left open.
  EXPECT_EQ(caption.rfind("Job GridSize ", 0), 0u) << caption;
  EXPECT_NE(caption.find(" PixelSize "), std::string::npos) << caption;
  EXPECT_NE(caption.find(" Gray 90"), std::string::npos) << caption;

  // Outside the picture: the program name and the grid size only.
  w.ImageMeaMouseMove(0, -5, y);
  EXPECT_EQ(w.windowTitle().toStdString().find(" Gray "), std::string::npos);
  EXPECT_EQ(w.windowTitle().toStdString().rfind("Job GridSize ", 0), 0u);

  // Pointer display off: the caption carries the position, the fields stay.
  w.Action("spdMouseDspClick")->trigger();
  const std::string shown = Text(w.edtX);
  // With X 3 and Y 4 the distance is 5 and the angle atan2(4, 3) is 53.1301 degrees. All four
  // values go to the caption in this mode.
  w.ShowCursorPosition(3, 4);
  EXPECT_EQ(Text(w.edtX), shown);
  EXPECT_EQ(w.windowTitle().toStdString(), "Job X 3.0000 Y 4.0000 R 5.0000 A 53.1301");
}

TEST_F(MainWindowStatus, AFrameDroppedOnTheOverviewBecomesTheMeasuringWindow) {
  const QString pic = dir.filePath("grey.bmp");
  QImage img(400, 300, QImage::Format_RGB888);
  img.fill(QColor(90, 90, 90));
  ASSERT_TRUE(img.save(pic));
  TDataToolDlg w;
  w.resize(1100, 800);
  w.show();
  QApplication::processEvents();
  ASSERT_TRUE(w.ImgTab()->LoadPictureFile(pic.toStdString()));
  w.Doc()->RestoreImage();
  w.PageControlRight->setCurrentWidget(w.tabZoomAll);
  QApplication::processEvents();
  const mTRect before = w.ImageMea->GetRange();
  const QPoint at(w.WholeImg->width() / 3, w.WholeImg->height() / 3);
  // The expected corner is taken from the overview before the drag, in world units, so that it can
  // be compared with the measuring view's range afterwards.
  const TPoint2D corner = w.WholeImg->TScrTo2D(TPoint(at.x(), at.y()));
  // The measuring view fits the frame to its own shape: within a pixel of the overview.
  const TPoint2D next = w.WholeImg->TScrTo2D(TPoint(at.x() + 1, at.y()));
  const double pixel = std::abs(next.x - corner.x);
  QTest::mousePress(w.WholeImg, Qt::LeftButton, {}, at);
  QTest::mouseMove(w.WholeImg, at + QPoint(3, 3));
  // The release returns to the press point, so the dropped frame's corner is expected at that
  // point and not at the 3 pixel offset of the move.
  QTest::mouseRelease(w.WholeImg, Qt::LeftButton, {}, at);
  const mTRect after = w.ImageMea->GetRange();
  EXPECT_NEAR(after.left, corner.x, pixel);
  // World y grows upwards: the frame's top edge is the window's largest y.
  EXPECT_NEAR(std::max(after.top, after.bottom), corner.y, pixel);
  // Guards against a drag that does nothing in a case where the old window happened to lie near
  // the expected corner.
  EXPECT_NE(after.left, before.left);
  // The window keeps its size, only its place moved.
  EXPECT_NEAR(after.right - after.left, before.right - before.left, 0.02 * (before.right - before.left));
}

TEST_F(MainWindowStatus, TheControllersStatePressesItsButtons) {
  TDataToolDlg w;
  struct TCase {
    int InputData;
    const char* Pressed;  // null: none of its group changes
  };
  // The cases run in order on one window, and the state carries over. Type 4 comes after 11 so
  // that a button is already pressed when it must stay as it is. Types 11 and 7 share one button.
  const TCase data[] = {{5, "spdLeastCircle"}, {257, "spdAxisTriXY"}, {11, "spdLine"}, {4, nullptr}, {7, "spdLine"}};
  for (const TCase& c : data) {
    // Remembers a button that is down before the change, for the case without a button of its own.
    // Both button arrays may hold null slots, which the loops skip.
    QToolButton* before = nullptr;
    for (QToolButton* b : w.FeatureButtons)
      if (b && b->isChecked()) before = b;
    for (QToolButton* b : w.AxisButtons)
      if (b && b->isChecked()) before = b;
    w.Doc()->SetInputData(c.InputData);
    if (c.Pressed) {
      EXPECT_TRUE(w.Button(c.Pressed)->isChecked()) << c.InputData;
    } else {
      ASSERT_NE(before, nullptr);
      EXPECT_TRUE(before->isChecked()) << c.InputData;  // type 4 has no button
    }
  }
  // A method without a button releases the previous one.
  w.Doc()->SetInputMethod(6);
  EXPECT_TRUE(w.Button("spdPan")->isChecked());
  // Unlike data type 4, which leaves the pressed button alone, method 10 clears its group.
  // CurInputMethod still follows, so the current method cannot be read from the buttons alone.
  w.Doc()->SetInputMethod(10);
  EXPECT_FALSE(w.Button("spdPan")->isChecked());
  EXPECT_EQ(w.CurInputMethod, 10);
  w.Doc()->SetInputMethod(21);
  EXPECT_TRUE(w.Button("spdMagicCircle")->isChecked());
  // The least count and the point counter.
  w.Doc()->SetInputData(5);
  w.Doc()->SetLeastNo(7);
  EXPECT_EQ(w.edtLeast->value(), 7);
  w.Doc()->PushPoint2D(TPoint2D{1, 1}, 1);
  // One point pushed against a least count of 7 gives "1/7:". Text after the colon is not checked.
  EXPECT_EQ(Text(w.edtDlgNo).rfind("1/7:", 0), 0u) << Text(w.edtDlgNo);
  // Switches show their state.
  w.Doc()->SetIsDrawText(false);
  EXPECT_FALSE(w.Button("spdTextDraw")->isChecked());
  w.Doc()->SetIsBackImage(true);
  // For this button the state shows as enabled or disabled, not as checked.
  EXPECT_TRUE(w.Button("spdGrab")->isEnabled());
  w.Doc()->SetIsBackImage(false);
  EXPECT_FALSE(w.Button("spdGrab")->isEnabled());
}

// Works on UTF-16 units: 'S' (0x53) is below the limit and 中 (0x4E2D) above it. Typographic dashes
// and quotes near 0x2010 do not count, but surrogate halves do.
bool HasCjk(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x3000) return true;
  return false;
}

// Every text of the window: actions, menus, pages, tool tips.
std::map<std::string, QString> Texts(TDataToolDlg& w) {
  // The kind prefix keeps an action's text, its tip and a widget's tip apart when they share an
  // object name.
  std::map<std::string, QString> out;
  for (QAction* a : w.findChildren<QAction*>()) {
    // Nameless actions would share one key and overwrite each other.
    if (a->objectName().isEmpty()) continue;
    out["action " + a->objectName().toStdString()] = a->text();
    out["tip " + a->objectName().toStdString()] = a->toolTip();
  }
  for (QMenu* m : w.menuBar()->findChildren<QMenu*>()) out["menu " + m->objectName().toStdString()] = m->title();
  for (QTabWidget* t : w.findChildren<QTabWidget*>())
    for (int i = 0; i < t->count(); ++i)
      out["tab " + t->objectName().toStdString() + std::to_string(i)] = t->tabText(i);
  for (QWidget* x : w.findChildren<QWidget*>())
    if (!x->toolTip().isEmpty() && !x->objectName().isEmpty())
      out["widget tip " + x->objectName().toStdString()] = x->toolTip();
  return out;
}

TEST_F(MainWindowStatus, ALanguageSwitchRedrawsEveryTextAndComesBack) {
  TDataToolDlg w;
  w.show();
  const auto before = Texts(w);
  int chinese = 0;
  for (const auto& [k, t] : before) chinese += HasCjk(t);
  // Keeps the later checks from passing on a nearly empty map or on a window that did not start in
  // Chinese.
  ASSERT_GT(chinese, 200);

  w.actLanguageExecute(1);  // English
  EXPECT_EQ(GetStringLanguage(), "en-US");
  const auto english = Texts(w);
  // Empty widget tips are left out of the map, so a tip that is lost in translation shows up here
  // as a smaller size.
  ASSERT_EQ(english.size(), before.size());
  for (const auto& [k, t] : english) {
    EXPECT_FALSE(HasCjk(t)) << k << ": " << t.toStdString();
    // Texts that had no Chinese to begin with may stay the same in English; the others must
    // change.
    if (HasCjk(before.at(k))) {
      EXPECT_NE(t, before.at(k)) << k;
    }
  }
  EXPECT_EQ(w.menuBar()->findChild<QMenu*>("mnuSetup")->title(), "Setup");
  EXPECT_FALSE(w.FirstIdleDone);  // the next idle restores from the saved copy

  w.actLanguageExecute(0);
  EXPECT_EQ(GetStringLanguage(), "zh-TW");
  EXPECT_EQ(Texts(w), before);
}

}  // namespace

// The readout component's windows, offscreen: readout setup, manual entry,
// compensation tables and the large position window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "core/maths/matrix.h"
#include "geometry/base/session.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "platform/ui/dialogs.h"
#include "readout/com.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"
#include "readout/machinexyzdlgs.h"
#include "readout/tests/ptypeer.h"

namespace {

namespace fs = std::filesystem;

// The column count comes from the first row, so there must be at least one row, and no later row
// may be longer than the first.
TMatrix Table(std::initializer_list<std::initializer_list<double>> rows) {
  TMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
  int i = 0;
  for (const auto& r : rows) {
    int j = 0;
    for (double v : r) m[i][j++] = v;
    ++i;
  }
  return m;
}

// Fetches the factors anew on each call, so a check right after an edit sees what the edit has
// stored.
TPoint3D Signs() {
  TPoint3D s;
  GetAxisSigns(s);
  return s;
}

// Machine state, port map, position buffer and input points live outside the component and outlast
// a test. They are therefore reset both before and after each one, and every test gets its own
// component and the same scripted dialogs.
class ReadoutDlgs : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    Reset();
    // Pauses return at once, so no test waits for real time to pass.
    TMachineXYZ::SetPauseFunction([](unsigned) {});
    // The process id keeps test runs that go on at the same time out of each other's files.
    dir = fs::path(::testing::TempDir()) / ("meskora_readoutdlgs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The windows outlast the component that opened them, so they are freed here and the next test
    // starts with new ones.
    FreeReadoutDialogs();
    TMachineXYZ::SetPauseFunction(nullptr);
    Reset();
    fs::remove_all(dir);
  }
  static void Reset() {
    ResetMachineModule();
    ResetComPortMap();
    ResetPositionBuffer();
    ResetInputPointState();
  }
  std::string File(const char* name, const std::string& text) {
    const fs::path p = dir / name;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is handed out.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  // Built before SetUp and destroyed after TearDown, so the scripted answers are in place for the
  // whole life of a test.
  TScriptedDialogsScope script;
  fs::path dir;
};

// The handler runs inside Setup(), while the window is up. What it sees of the component goes into
// locals, which are checked once Setup() has returned.
TEST_F(ReadoutDlgs, SetupBindsAndEditsTheAxisFactors) {
  TMachineXYZ m(nullptr);
  m.SetDigNo(6);
  // One factor carries both scale and direction: a ticked box stands for a negative factor, so X
  // starts unticked and Y ticked.
  SetAxisSigns(TPoint3D(1.0005f, -1.0f, 2.0f));
  bool working = false, enabled = true;
  script->ExpectModal([&](QDialog* d) {
    working = m.GetWorking();
    enabled = m.Enabled();
    auto* dlg = static_cast<TPosSetupDlg*>(d);
    EXPECT_EQ(dlg->windowTitle(), "座標輸入設備");
    EXPECT_EQ(dlg->ComboBox1->count(), static_cast<int>(MAXRS232NO));
    EXPECT_EQ(dlg->trkDigNo->value(), 6);
    EXPECT_EQ(dlg->lblDigNo->text(), "6");
    EXPECT_FALSE(dlg->chkX->isChecked());
    EXPECT_TRUE(dlg->chkY->isChecked());
    EXPECT_EQ(dlg->edtX->text(), "1.0005");
    EXPECT_EQ(dlg->edtY->text(), "-1");
    EXPECT_FALSE(dlg->spdFSSetup->isEnabled());

    // Reversing X keeps its size; unticking gives it back.
    dlg->chkX->click();
    // The click changes only the sign, 1.0005 to -1.0005, and the edit follows the box.
    EXPECT_FLOAT_EQ(Signs().x, -1.0005f);
    EXPECT_EQ(dlg->edtX->text(), "-1.0005");
    dlg->chkX->click();
    EXPECT_FLOAT_EQ(Signs().x, 1.0005f);

    // Typing "1.0" over -1.0 makes it positive and unticks the box; the
    // steps of typing a number change nothing on the way.
    for (const char* partial : {"", "-", ".", "-."}) {
      dlg->edtY->setText(partial);
      // An unfinished text must leave the last good factor in force, or the axis would jump while
      // a number is being typed.
      EXPECT_FLOAT_EQ(Signs().y, -1.0f) << partial;
    }
    dlg->edtY->setText("1.0");
    EXPECT_FLOAT_EQ(Signs().y, 1.0f);
    EXPECT_FALSE(dlg->chkY->isChecked());
    dlg->edtZ->setText("-3");
    EXPECT_FLOAT_EQ(Signs().z, -3.0f);
    // The link works the other way too: a negative number typed into the edit ticks the box.
    EXPECT_TRUE(dlg->chkZ->isChecked());

    dlg->trkDigNo->setValue(2);
    EXPECT_EQ(m.DigNo(), 2);
    // The digit count sets the picture used for the position texts: 2 digits give two zeros after
    // the point.
    EXPECT_EQ(m.DigitFormat(), "##0.00");
    EXPECT_EQ(dlg->lblDigNo->text(), "2");

    dlg->radFootSwitch[fsRS232]->click();
    EXPECT_EQ(GetFootSwitchKind(), fsRS232);
    EXPECT_TRUE(dlg->spdFSSetup->isEnabled());
    dlg->radFootSwitch[fsNone]->click();
    EXPECT_FALSE(dlg->spdFSSetup->isEnabled());

    // OK with a scale that is not a number: told, and the window stays.
    dlg->edtX->setText("1..2");
    script->ExpectMessageBox(IDOK);
    dlg->BitBtn1->click();
    // A result of 0 means OK was not accepted; the factor from before the bad text still holds, as
    // checked below.
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_NE(script->LastCall().Text.find("1..2"), std::string::npos);
    EXPECT_FLOAT_EQ(Signs().x, 1.0005f);
    dlg->edtX->setText("1.0005");
    dlg->BitBtn1->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    return mrOk;
  });
  EXPECT_EQ(m.Setup(), mrOk);
  EXPECT_TRUE(working);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(m.GetWorking());
  ASSERT_NE(PosSetupDlg(), nullptr);

  // The kind chosen in the list goes to the component.
  script->ExpectModal([&](QDialog* d) {
    // The index in the list is the machine kind itself. The choice takes effect at once, so it
    // holds although the window is then cancelled.
    static_cast<TPosSetupDlg*>(d)->ComboBox1->setCurrentIndex(SONY);
    return mrCancel;
  });
  EXPECT_EQ(m.Setup(), mrCancel);
  EXPECT_EQ(GetMachineKind(), SONY);
  EXPECT_TRUE(script->AllAnswersUsed());
}

// Setup and manual entry run with the link off; the table dialog keeps it.
TEST_F(ReadoutDlgs, ModalWindowsPauseThePolling) {
  TPtyPeer peer;
  peer.MapTo(0);
  TMachineXYZ m(nullptr);
  m.SetUseThread(false);
  m.SetKind(ACURITE);
  m.SetEnabled(true);
  // Without a link that is really up, the checks for "off while the window is open" would pass for
  // the wrong reason.
  ASSERT_TRUE(m.Enabled());
  struct {
    // A pointer to the member function that opens the window, so that one loop body serves all
    // three.
    int (TMachineXYZ::*open)();
    bool linkOff;
  } cases[] = {{&TMachineXYZ::Setup, true}, {&TMachineXYZ::KeyInShow, true}, {&TMachineXYZ::SetLookupTableDlg, false}};
  for (const auto& c : cases) {
    bool working = false, enabled = false, open = false;
    script->ExpectModal([&](QDialog*) {
      working = m.GetWorking();
      enabled = m.Enabled();
      open = GetMainPort()->IsOpen();
      return TModalResult(mrOk);
    });
    EXPECT_EQ((m.*c.open)(), mrOk);
    EXPECT_TRUE(working);
    // With linkOff the component must be disabled and the port closed while the window is up; for
    // the table dialog both stay on.
    EXPECT_EQ(enabled, !c.linkOff);
    EXPECT_EQ(open, !c.linkOff);
    EXPECT_FALSE(m.GetWorking());
    // Whatever the window did to the link, it is back as it was after the call returns.
    EXPECT_TRUE(m.Enabled());
    EXPECT_TRUE(GetMainPort()->IsOpen());
  }
  m.SetEnabled(false);
}

TEST_F(ReadoutDlgs, SetupForgetsAComponentThatGoes) {
  {
    // The inner block ends the component's life while the setup window lives on, hidden but still
    // reachable through PosSetupDlg().
    TMachineXYZ m(nullptr);
    script->ExpectModal(mrOk);
    m.Setup();
  }
  ASSERT_NE(PosSetupDlg(), nullptr);
  EXPECT_EQ(PosSetupDlg()->State().Machine, nullptr);
  // A change with no component bound does not reach a freed one.
  PosSetupDlg()->trkDigNo->setValue(3);
  PosSetupDlg()->ComboBox1->setCurrentIndex(2);
}

// Edits preset the position as they are typed, while only the force-read button puts a point into
// the input queue. The checks therefore watch the position and the point count separately.
TEST_F(ReadoutDlgs, ManualEntryPresetsTakesPointsAndRefusesNonNumbers) {
  TMachineXYZ m(nullptr);
  m.SetPosition(1.0f, 2.0f, 0.0f);
  script->ExpectModal([&](QDialog* d) {
    auto* dlg = static_cast<TNumDspDlg*>(d);
    EXPECT_TRUE(m.GetWorking());
    EXPECT_EQ(dlg->windowTitle(), "手動輸入");
    // Moved values are written; Z = 0 was never written and keeps its text.
    EXPECT_EQ(dlg->edtX->text(), "1.000");
    EXPECT_EQ(dlg->edtY->text(), "2.000");
    EXPECT_EQ(dlg->edtZ->text(), "0.00");

    // Typing a minus sign or a point on the way to a number shows nothing
    // and presets nothing.
    for (const char* partial : {"-", ".", "-.", ""}) {
      dlg->edtX->setText(partial);
      // X stays at 1 through each partial text, the empty one included.
      EXPECT_FLOAT_EQ(m.GetX(), 1.0f) << partial;
    }
    dlg->edtX->setText("-3.5");
    EXPECT_FLOAT_EQ(m.GetX(), -3.5f);
    // R and A are derived from X, Y and Z, so a new X must show in them at once.
    EXPECT_EQ(dlg->edtR->text(), FixedText3(m.GetR()).c_str());
    EXPECT_EQ(dlg->edtA->text(), FixedText3(m.GetA()).c_str());

    // R and A place X and Y in the XY plane; Z stays.
    dlg->edtZ->setText("4");
    dlg->edtR->setText("10");
    dlg->edtA->setText("90");
    // Radius 10 at 90 degrees gives x = 10 cos 90 = 0 and y = 10 sin 90 = 10. The cosine is not
    // exactly 0 in floating point, hence the tolerance.
    EXPECT_NEAR(m.GetX(), 0.0f, 1e-3);
    EXPECT_NEAR(m.GetY(), 10.0f, 1e-3);
    EXPECT_FLOAT_EQ(m.GetZ(), 4.0f);
    EXPECT_EQ(dlg->edtY->text(), "10.000");

    // "輸入" with a text that is not a number: one clear message, nothing
    // preset, no point.
    dlg->edtY->setText("1.2.3");
    // The answer has to be queued before the click, because the box opens and is answered inside
    // it.
    script->ExpectMessageBox(IDOK);
    dlg->spdForceRead->click();
    EXPECT_NE(script->LastCall().Text.find("'1.2.3'"), std::string::npos);
    EXPECT_EQ(GetInputPointCount(), 0);
    EXPECT_NEAR(m.GetY(), 10.0f, 1e-3);
    // Enter in that edit tells the same.
    script->ExpectMessageBox(IDOK);
    // Emitting the signal stands in for the Enter key, so the edit needs no keyboard focus
    // offscreen.
    emit dlg->edtY->returnPressed();
    EXPECT_EQ(GetInputPointCount(), 0);

    dlg->edtY->setText("7");
    dlg->spdForceRead->click();
    EXPECT_EQ(GetInputPointCount(), 1);
    float x = 0, y = 0, z = 0;
    // Popping gives back the one point taken, with the Y just typed and the Z left from the polar
    // entry.
    EXPECT_EQ(PopInputPoint(&x, &y, &z), 1);
    EXPECT_FLOAT_EQ(y, 7.0f);
    EXPECT_FLOAT_EQ(z, 4.0f);
    return mrOk;
  });
  EXPECT_EQ(m.KeyInShow(), mrOk);
  EXPECT_FALSE(m.GetWorking());
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(ReadoutDlgs, LookupTablesApplyReadNowAndTheGridsSize) {
  TMachineXYZ m(nullptr);
  script->ExpectModal([&](QDialog* d) {
    auto* dlg = static_cast<TMachineLookupDlg*>(d);
    EXPECT_TRUE(m.GetWorking());
    // An empty dialog offers 200 columns; the headers count from 1, so column 199 reads "200".
    EXPECT_EQ(dlg->grdRuler->columnCount(), 200);
    EXPECT_EQ(dlg->grdRuler->horizontalHeaderItem(199)->text(), "200");
    EXPECT_EQ(dlg->grdRuler->verticalHeaderItem(2)->text(), "Z");

    // Nothing installed yet.
    script->ExpectShowMessage();
    dlg->spdReadNow->click();
    EXPECT_EQ(script->LastCall().Text, "No Lookup Table !");

    // Typed cells go in with Apply.
    const char* ruler[2][3] = {{"0", "10", "20"}, {"0", "10", "20"}};
    const char* fixed[2][3] = {{"0", "10.01", "20.02"}, {"0", "9.99", "19.98"}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) {
        // The grid takes ownership of the new item, so nothing here deletes it.
        dlg->grdRuler->setItem(i, j, new QTableWidgetItem(ruler[i][j]));
        dlg->grdNewPos->setItem(i, j, new QTableWidgetItem(fixed[i][j]));
      }
    dlg->spdApply->click();
    EXPECT_TRUE(IsCompensationEnabled());
    TMatrix old, now;
    GetCompensationTables(old, now);
    // Only the rows and columns that were filled count: two rows of three cells give a 2 by 3
    // table, although the grid also has a Z row.
    EXPECT_EQ(now.GetRows(), 2);
    // An EXPECT goes on after a failure, and an ASSERT cannot be used in a lambda that returns a
    // value. This return keeps the indexing below inside the table.
    if (now.GetRows() != 2 || now.GetCols() != 3) return mrOk;
    EXPECT_DOUBLE_EQ(now[0][1], 10.01);
    EXPECT_DOUBLE_EQ(now[1][2], 19.98);

    // A cell that is not a number: told, and the tables stay.
    dlg->grdNewPos->item(1, 1)->setText("9,99");
    // The comma makes "9,99" no number. The whole Apply is refused, so the 9.99 installed before
    // is still there.
    script->ExpectMessageBox(IDOK);
    dlg->spdApply->click();
    EXPECT_NE(script->LastCall().Text.find("'9,99'"), std::string::npos);
    GetCompensationTables(old, now);
    EXPECT_DOUBLE_EQ(now[1][1], 9.99);

    // One column only: asked first; No keeps the tables, Yes clears them.
    dlg->spdClear->click();
    EXPECT_EQ(dlg->grdRuler->item(0, 0)->text(), "");
    dlg->grdRuler->item(0, 0)->setText("5");
    dlg->grdNewPos->item(0, 0)->setText("5");
    // A single column leaves no interval to correct over, so Apply takes it as a wish to clear and
    // asks first.
    script->ExpectMessageBox(IDNO);
    dlg->spdApply->click();
    EXPECT_EQ(script->LastCall().Text, "Clear Lookup Table ?");
    EXPECT_EQ(script->LastCall().Caption, "Warning");
    EXPECT_TRUE(IsCompensationEnabled());
    script->ExpectMessageBox(IDYES);
    dlg->spdApply->click();
    EXPECT_FALSE(IsCompensationEnabled());
    return mrOk;
  });
  EXPECT_EQ(m.SetLookupTableDlg(), mrOk);
  EXPECT_FALSE(m.GetWorking());

  // A table of 250 points gets a grid of 250 columns.
  TMatrix readings(3, 250), corrected(3, 250);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 250; ++j) {
      readings[i][j] = j;
      // Each axis gets its own offset of 0, 0.5 or 1, so mixed-up rows would show. The last Z cell
      // is 249 + 0.5 * 2 = 250.
      corrected[i][j] = j + 0.5 * i;
    }
  SetCompensationTables(readings, corrected);
  ASSERT_TRUE(IsCompensationEnabled());
  script->ExpectModal([&](QDialog* d) {
    auto* dlg = static_cast<TMachineLookupDlg*>(d);
    dlg->spdReadNow->click();
    // The grid has to grow from 200 to 250 columns before it is filled, or the last 50 points
    // would have no cells.
    EXPECT_EQ(dlg->grdRuler->columnCount(), 250);
    EXPECT_EQ(dlg->grdNewPos->item(2, 249)->text(), "250");
    EXPECT_EQ(dlg->grdRuler->item(0, 249)->text(), "249");
    // Applied back, the whole table goes in, not the first 200 points.
    dlg->spdApply->click();
    TMatrix old, now;
    GetCompensationTables(old, now);
    EXPECT_EQ(now.GetCols(), 250);
    EXPECT_DOUBLE_EQ(now[2][249], 250.0);
    return mrOk;
  });
  m.SetLookupTableDlg();
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(ReadoutDlgs, LookupFilesRoundTripAndDamagedOnesAreRefused) {
  TMachineXYZ m(nullptr);
  const std::string lut = (dir / "scale.lut").string();
  // X reads 100 where 100.25 is right, and Y reads 100 where 99.75 is right; these two values
  // identify the table in all the checks below.
  SetCompensationTables(Table({{0, 100}, {0, 100}}), Table({{0, 100.25}, {0, 99.75}}));
  script->ExpectModal([&](QDialog* d) {
    auto* dlg = static_cast<TMachineLookupDlg*>(d);
    dlg->spdReadNow->click();
    script->ExpectFileDialog(lut);
    dlg->spdSave->click();
    const TFileDialogRequest& req = script->LastCall().File;
    EXPECT_TRUE(req.Save);
    EXPECT_EQ(req.DefaultExt, "lut");
    EXPECT_EQ(req.Filter, "光學尺補正檔(*.lut)|*.lut");
    EXPECT_TRUE(req.Options & ofOverwritePrompt);
    // A save that cannot be made is told; nothing is left behind.
    const fs::path nowhere = dir / "missing" / "x.lut";
    script->ExpectFileDialog(nowhere.string());
    // Answers are used in the order they are queued: the file dialog first, then the box that
    // tells of the failed save.
    script->ExpectMessageBox(IDOK);
    dlg->spdSave->click();
    EXPECT_NE(script->LastCall().Text.find("x.lut"), std::string::npos);
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    // Empties the grids, so the values checked after the load can only have come from the file.
    dlg->spdClear->click();

    script->ExpectFileDialog(lut);
    dlg->spdLoad->click();
    EXPECT_FALSE(script->LastCall().File.Save);
    EXPECT_EQ(script->LastCall().File.DefaultExt, "lut");
    EXPECT_TRUE(script->LastCall().File.Options & ofFileMustExist);
    EXPECT_EQ(dlg->grdNewPos->item(0, 1)->text(), "100.25");
    EXPECT_EQ(dlg->grdNewPos->item(1, 1)->text(), "99.75");

    // Damaged files: refused with a message, the grids as they were.
    const struct {
      // A file holds two matrices, readings then corrected values, each as a line "rows columns"
      // followed by its rows. So "second.lut" is refused for lacking the second matrix, and
      // "axes.lut" for four rows where there are three axes. In "empty.lut" the first matrix reads
      // well but has no points, which brings the plain message instead of an error box.
      const char* name;
      std::string text;
      bool box;  // an error box; else "No Lookup Table !"
    } bad[] = {
        {"cut.lut", "2 2\n0 100\n0", true},
        {"word.lut", "2 2\n0 100\n0 x\n2 2\n0 1\n0 1\n", true},
        {"huge.lut", "2000000 2000000\n0\n", true},
        {"second.lut", "2 2\n0 100\n0 100\n", true},
        {"axes.lut", "4 2\n0 1\n0 1\n0 1\n0 1\n4 2\n0 1\n0 1\n0 1\n0 1\n", true},
        {"nan.lut", "2 2\n0 nan\n0 100\n2 2\n0 1\n0 1\n", true},
        {"inf.lut", "2 2\n0 100\n0 100\n2 2\n0 1\n-inf 1\n", true},
        {"infinity.lut", "2 2\n0 100\n0 infinity\n2 2\n0 1\n0 1\n", true},
        {"beyond.lut", "2 2\n0 100\n0 1e400\n2 2\n0 1\n0 1\n", true},
        {"empty.lut", "0 0\n2 2\n0 1\n0 1\n", false},
    };
    for (const auto& b : bad) {
      script->ExpectFileDialog(File(b.name, b.text));
      if (b.box) {
        script->ExpectMessageBox(IDOK);
      } else {
        script->ExpectShowMessage();
      }
      dlg->spdLoad->click();
      // Both sides are truth values: the plain message must appear exactly when no error box is
      // due.
      EXPECT_EQ(script->LastCall().Text == "No Lookup Table !", !b.box) << b.name;
      // One cell from each grid shows that a refused file has changed neither of them.
      EXPECT_EQ(dlg->grdNewPos->item(0, 1)->text(), "100.25") << b.name;
      EXPECT_EQ(dlg->grdRuler->item(1, 1)->text(), "100") << b.name;
    }
    return mrOk;
  });
  m.SetLookupTableDlg();

  std::ifstream in(lut);
  TMatrix a, b;
  // The matrices are read in the order they were saved, and the stream must still be good after
  // both.
  ReadMatrixText(in, a);
  ReadMatrixText(in, b);
  ASSERT_TRUE(in);
  EXPECT_EQ(a.GetCols(), 2);
  EXPECT_DOUBLE_EQ(b[0][1], 100.25);
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(ReadoutDlgs, LargeWindowFollowsTheDisplayWhileShown) {
  TMachineXYZ m(nullptr);
  m.SetDigNo(3);
  // Not shown: nothing.
  EXPECT_TRUE(m.LargeDlgShow());
  TMachineXYZDlg* dlg = MachineXYZDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), "MachineXYZDlg");
  dlg->hide();
  // A hidden window refuses the new values and returns false, so its first texts stay.
  EXPECT_FALSE(dlg->PositionSet(1, 1, 1, 1, 1, "##0.000"));
  EXPECT_EQ(dlg->edtX->text(), "000.000");

  m.LargeDlgShow();
  m.SetPosition(12.5f, -3.25f, 0.0f);
  EXPECT_EQ(dlg->edtX->text(), "12.500");
  EXPECT_EQ(dlg->edtY->text(), "-3.250");
  // A value of exactly 0 was never changed: the first text stays.
  EXPECT_EQ(dlg->edtZ->text(), "000.000");
  EXPECT_EQ(dlg->edtR->text(), FormatFloatPicture("##0.000", m.GetR()).c_str());

  // Only changed values are rewritten.
  dlg->edtX->setText("mark");
  dlg->edtY->setText("mark");
  m.SetPosition(12.5f, 4.0f, 0.0f);
  EXPECT_EQ(dlg->edtX->text(), "mark");
  EXPECT_EQ(dlg->edtY->text(), "4.000");

  m.SetDigNo(1);
  m.SetPosition(1.25f, 4.0f, 2.0f);
  // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; the picture rounds such a tie
  // away from zero.
  EXPECT_EQ(dlg->edtX->text(), "1.3");
  // Z leaves 0 for the first time here, so its opening text is replaced at last.
  EXPECT_EQ(dlg->edtZ->text(), "2.0");

  // The picture of the window, kept for a look.
  const QImage shot = dlg->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  shot.save(QString(MESKORA_BINARY_DIR) + "/readout/machinexyzdlg.png");
}

// Pictures of the modal windows, kept in the build folder for a look.
TEST_F(ReadoutDlgs, WindowPictures) {
  TMachineXYZ m(nullptr);
  m.SetPosition(12.5f, -3.25f, 1.0f);
  SetCompensationTables(Table({{0, 50, 100}, {0, 50, 100}}), Table({{0, 50.01, 100.02}, {0, 49.99, 99.98}}));
  // Makes a handler for each window that differs only in the picture's file name. The name is
  // captured as a pointer, which is fine for string literals as they last as long as the program.
  auto keep = [](const char* name) {
    return [name](QDialog* d) {
      // The cast gives null for the other two windows; the table window needs its button pressed
      // first, as its grids do not fill by themselves.
      if (auto* lookup = dynamic_cast<TMachineLookupDlg*>(d)) lookup->spdReadNow->click();
      // Fits the window to its contents before the picture is taken.
      d->adjustSize();
      const QImage shot = d->grab().toImage();
      EXPECT_FALSE(shot.isNull()) << name;
      EXPECT_TRUE(shot.save(QString(MESKORA_BINARY_DIR) + "/readout/" + name + ".png")) << name;
      return TModalResult(mrOk);
    };
  };
  script->ExpectModal(keep("possetupdlg"));
  m.Setup();
  script->ExpectModal(keep("numdspdlg"));
  m.KeyInShow();
  script->ExpectModal(keep("machinelookupdlg"));
  m.SetLookupTableDlg();
  EXPECT_TRUE(script->AllAnswersUsed());
}

}  // namespace

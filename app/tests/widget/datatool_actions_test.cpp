/*
 * Drives the main window through its actions, buttons and keys and checks the state or dialog that
 * results. The largest test runs a table: for each row a new window is built, the first step
 * queues dialog answers and sets state, the action is triggered by name, and the second step
 * inspects the window, the recorded dialog calls or the files written. Answers must be queued
 * before the trigger, because a dialog takes its answer while the command runs. The other tests
 * cover mouse clicks, the axis icons, keyboard focus and the setup lock.
 */
#include <gtest/gtest.h>
#include "geometry/features/saxis.h"
#include "geometry/base/session.h"
#include "readout/machinexyzdlgs.h"
#include "video/videodlgs.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <fstream>
#include <set>

#include "app/datatool.h"
#include "app/led.h"
#include "app/mapimgdoc.h"
#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/document/program.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgvcl.h"
#include "platform/ini/settingsfolder.h"
#include "platform/office/automation.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"
#include "readout/machinexyz.h"
#include "spc/vcl/counterchartvcl.h"
#include "video/videovcl.h"

namespace {

// fromStdString reads the path as UTF-8. A folder of that name would count as well as a file.
bool Exists(const std::string& f) { return QFileInfo::exists(QString::fromStdString(f)); }

// GoogleTest builds a new fixture for each test, so the folder and the script start afresh; the
// office settings outlive the fixture and have to be put back by hand.
class MainWindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on with a folder
    // that could not be made.
    ASSERT_TRUE(dir.isValid());
    OfficeSettings().OutputDir = dir.filePath("reports").toStdString();
    OfficeSettings().OpenWithDesktop = false;
  }
  void TearDown() override {
    // Assigning a default-built object resets all the fields at once, so a further field changed
    // by a test needs no line of its own here.
    OfficeSettings() = TOfficeSettings();
    RestoreStringTables();
  }
  std::string File(const char* name) const { return dir.filePath(name).toStdString(); }
  const TScriptedDialogs::TCall& Last() { return script->LastCall(); }

  // Deleted with its contents when the fixture goes. Within one test the files stay, so a table
  // row that checks for a file needs a name that no earlier row has written.
  QTemporaryDir dir;
  TScriptedDialogsScope script;
};

using TStep = std::function<void(TDataToolDlg& w, TScriptedDialogs& s, const std::string& dir)>;

// One row of the command table. A command may have several rows, such as ObjClear answered with
// yes and with no. Both steps get the same window, one before and one after the trigger.
struct TCase {
  const char* Command;
  TStep Before;  // scripts the dialogs and sets the state
  TStep Check;   // what the command drove
};

// Every command fired through its action, as a menu item or a button would.
TEST_F(MainWindowCommands, EveryCommandDrivesItsComponent) {
  // The helpers from here on build steps from a few values. The inner lambda copies those values,
  // because it is stored in the table and runs after the helper has returned.
  const auto inputData = [](int code) {
    return [code](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
      EXPECT_EQ(w.Doc()->GetInputData(), code);
    };
  };
  // Both numbers are needed to tell tools apart: InpCircle and spdMagicCircleClick each set input
  // data 5, but method 2 against 21.
  const auto tool = [](int data, int method) {
    return [data, method](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
      EXPECT_EQ(w.Doc()->GetInputData(), data);
      EXPECT_EQ(w.Doc()->GetInputMethod(), method);
    };
  };
  // The cursor has to follow the input method: in the table, method 6 goes with the open hand, 0
  // with the cross and 3, 4, 5 and 8 with the arrow.
  const auto view = [](int method, Qt::CursorShape cursor) {
    return [method, cursor](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
      EXPECT_EQ(w.Doc()->GetInputMethod(), method);
      EXPECT_EQ(w.ImageMea->cursor().shape(), cursor);
    };
  };
  const auto kind = [](tagMachineKind k) {
    return [k](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { EXPECT_EQ(w.MachineXYZ1()->GetKind(), k); };
  };
  // For commands that open a file. The filter and extension are compared in full, so a changed
  // filter text needs the same change in its row.
  const auto openDialog = [](const char* filter, const char* ext) {
    return [filter, ext](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
      // A failed ASSERT leaves only this lambda, not the test: the remaining checks of the step
      // are skipped, and the loop still goes on to the next row.
      ASSERT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckFileDialog);
      EXPECT_EQ(s.LastCall().File.Filter, filter);
      EXPECT_EQ(s.LastCall().File.DefaultExt, ext);
      EXPECT_FALSE(s.LastCall().File.Save);
      // Options is a set of bits, so this tests one flag and lets others be present; the AutOpen
      // row adds its own test for ofPathMustExist.
      EXPECT_TRUE(s.LastCall().File.Options & ofFileMustExist);
    };
  };
  // A cancelled dialog is enough to check how a command asks for its file, without needing a file
  // that can be loaded.
  const auto cancel = [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) { s.ExpectFileDialogCancel(); };
  // For rows that need no preparation or have nothing particular to check. Such a row still
  // requires that the action exists, and it counts the command as covered.
  const auto none = [](TDataToolDlg&, TScriptedDialogs&, const std::string&) {};
  const auto saveTo = [](const char* name) {
    return [name](TDataToolDlg&, TScriptedDialogs& s, const std::string& d) { s.ExpectFileDialog(d + "/" + name); };
  };
  // Pairs with saveTo under the same name. The file must exist afterwards, which shows that the
  // chosen path was really used and not only asked for.
  const auto written = [](const char* name) {
    return [name](TDataToolDlg&, TScriptedDialogs& s, const std::string& d) {
      EXPECT_TRUE(Exists(d + "/" + name)) << name;
      EXPECT_TRUE(s.LastCall().File.Save);
    };
  };
  const auto modal = [](TModalResult r) {
    return [r](TDataToolDlg&, TScriptedDialogs& s, const std::string&) { s.ExpectModal(r); };
  };
  // For a modal dialog the script records the dialog's name as the call's text; for a message box
  // the same field holds the message.
  const auto modalShown = [](const char* name) {
    return [name](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
      ASSERT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckModal);
      EXPECT_EQ(s.LastCall().Text, name);
    };
  };
  // Input data 5 is not finished by a single point, so the point stays queued and a later clear or
  // cancel has something to remove. The ASSERT makes sure of that.
  const auto queuePoint = [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
    w.Doc()->SetInputData(5);
    w.Doc()->PushPoint2D(TPoint2D{1, 2}, 0);
    ASSERT_EQ(w.Doc()->BnkPointNo(), 1);
  };
  // The last argument is the state in a newly built window, and the command must flip it. With
  // true, the document's getter has to return false and the button has to be unchecked, so the two
  // cannot drift apart.
  const auto flag = [](const char* button, std::function<bool(TMapImgDocVCL*)> get, bool before) {
    return [=](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
      EXPECT_EQ(get(w.Doc()), !before) << button;
      EXPECT_EQ(w.Button(button)->isChecked(), !before) << button;
    };
  };
  // Like flag, but for parts of the window that can be shown or hidden. The status bar is the one
  // that starts hidden: its row passes false and expects true.
  const auto bar = [](std::function<bool(TDataToolDlg&)> shown, const char* action, bool before) {
    return [=](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
      EXPECT_EQ(shown(w), !before) << action;
      EXPECT_EQ(w.Action(action)->isChecked(), !before) << action;
    };
  };
  // All four numbers are compared each time, so a command must also leave alone the ones it is not
  // meant to change.
  const auto overlay = [](int rx, int ry, int cx, int cy) {
    return [=](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
      EXPECT_EQ(w.Video->GetOverlayRectX(), rx);
      EXPECT_EQ(w.Video->GetOverlayRectY(), ry);
      EXPECT_EQ(w.Video->GetOverlayCentX(), cx);
      EXPECT_EQ(w.Video->GetOverlayCentY(), cy);
    };
  };
  const auto videoPage = [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
    EXPECT_EQ(w.PageControlLeft->currentWidget(), w.tabCapVideo);
  };
  const auto yes = [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) { s.ExpectMessageBox(IDYES); };
  const auto box = [](const char* text, const char* caption) {
    return [=](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
      ASSERT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckMessageBox);
      EXPECT_EQ(s.LastCall().Text, text);
      EXPECT_EQ(s.LastCall().Caption, caption);
    };
  };
  const auto chart = [](int fig) {
    return [fig](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { EXPECT_EQ(int(w.SpcChart->GetFigKind()), fig); };
  };
  // The overlay rows add one to these numbers or take one away: actRectSizeXYm expects 49, 49,
  // 250, 250. If the starting overlay of a new window changes, they have to change with it.
  const int rx = 50, ry = 50, cx = 250, cy = 250;  // the video's stored overlay

  const TCase cases[] = {
      {"ObjOpen", cancel, openDialog("*.mea|*.mea", "mea")},
      {"ObjSave", saveTo("a.mea"), written("a.mea")},
      {"ObjClear",
       [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         // The queued point is what the answer decides about: this row says yes and expects 0
         // points, the next says no and expects 1.
         queuePoint(w, s, d);
         s.ExpectMessageBox(IDYES);
       },
       [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         // Steps are plain callables, so one can run another on the same window and script and
         // then add its own checks.
         box("全部清除!", "刪除")(w, s, d);
         EXPECT_EQ(w.Doc()->BnkPointNo(), 0);
       }},
      {"ObjClear",
       [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         queuePoint(w, s, d);
         s.ExpectMessageBox(IDNO);
       },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { EXPECT_EQ(w.Doc()->BnkPointNo(), 1); }},
      {"ObjDelete", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         // Nothing has been added, so the command runs on an empty list and the count must stay at
         // 0.
         EXPECT_EQ(w.SolidObjVcl1()->GetItemNo(), 0);
       }},
      {"HeadData", modal(mrCancel), [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
         EXPECT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckModal);
       }},
      {"AutOpen", cancel, [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         openDialog("巨集(*.aut)|*.aut", "aut")(w, s, d);
         EXPECT_TRUE(s.LastCall().File.Options & ofPathMustExist);
       }},
      {"AutSave", saveTo("a.aut"), written("a.aut")},
      {"actSaveTab", saveTo("t.scn"),
       [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         written("t.scn")(w, s, d);
         EXPECT_EQ(s.LastCall().File.DefaultExt, "scn");
         EXPECT_EQ(s.LastCall().File.Filter, "校正檔(*.scn)|*.scn");
       }},
      {"spdTabLoadClick", cancel, openDialog("校正檔(*.scn)|*.scn", "scn")},
      {"spdTab2Click",
       [](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         // A table has to be saved first, because the path that answers the dialog must lead to a
         // file that can be loaded.
         ASSERT_TRUE(w.SaveCalibrationTable(d + "/slot.scn"));
         w.TableName[1] = d + "/deleted.scn";  // a slot whose file is gone asks for one
         s.ExpectFileDialog(d + "/slot.scn");
       },
       [](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         EXPECT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckFileDialog);
         // Slots count from 0 and buttons from 1, so spdTab2 uses TableName[1]. The chosen path
         // must replace the missing one and appear in the tool tip.
         EXPECT_EQ(w.TableName[1], d + "/slot.scn");
         EXPECT_EQ(w.Button("spdTab2")->toolTip().toStdString(), d + "/slot.scn");
       }},
      {"spdTab1Click",
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string& d) {
         ASSERT_TRUE(w.SaveCalibrationTable(d + "/one.scn"));
         w.TableName[0] = d + "/one.scn";  // a stored slot loads without asking
       },
       [](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         // The calls were cleared before the first step, so an empty list shows that neither
         // saving to a given path nor loading from the slot opened a dialog.
         EXPECT_TRUE(s.Calls().empty());
         EXPECT_EQ(w.Button("spdTab1")->toolTip().toStdString(), d + "/one.scn");
       }},
      {"spdTab4Click", cancel, [](TDataToolDlg& w, TScriptedDialogs& s, const std::string&) {
         EXPECT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckFileDialog);  // an empty slot asks
         // Cancelling must leave the slot empty and keep the default tip with the button's number.
         EXPECT_EQ(w.TableName[3], "");
         EXPECT_EQ(w.Button("spdTab4")->toolTip(), QString::fromUtf8("校正檔4"));
       }},
      {"spdTab5Click", cancel, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_EQ(w.TableName[4], "");
       }},
      {"spdTab3Click",
       [](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         // No row writes deleted.scn, so the file is missing. After a cancel the old path stays in
         // the slot rather than being cleared.
         w.TableName[2] = d + "/deleted.scn";
         s.ExpectFileDialogCancel();
       },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string& d) { EXPECT_EQ(w.TableName[2], d + "/deleted.scn"); }},
      {"spdLoadPicClick", cancel, [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
         EXPECT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckFileDialog);
         // A search and not an exact comparison, so other picture types may be listed beside
         // bitmaps.
         EXPECT_NE(s.LastCall().File.Filter.find("*.bmp"), std::string::npos);
       }},
      {"spdGrabClick", [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) { s.ExpectShowMessage(); },
       [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) { EXPECT_EQ(s.LastCall().Text, "請先影像連線"); }},
      {"MenuItem2Click", saveTo("whole.bmp"), written("whole.bmp")},
      {"MenuItem4Click", cancel, [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
         EXPECT_EQ(s.LastCall().File.DefaultExt, "bmp");
         EXPECT_EQ(s.LastCall().File.Filter, "Bitmaps (*.bmp)|*.bmp");  // the video writes bitmaps only
       }},
      {"TranWord", modal(mrCancel), modalShown("TObjTranfDlg")},
      {"TranExcel", modal(mrCancel), modalShown("TObjTranfDlg")},
      {"TranDxf", saveTo("a.dxf"), [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         written("a.dxf")(w, s, d);
         EXPECT_EQ(s.LastCall().File.DefaultExt, "dxf");
       }},
      {"spdPrintClick", modal(mrCancel), modalShown("TPrintDialog")},
      {"execlSpcClick", none, none},
      {"AutRecording", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_TRUE(w.Doc()->GetIsRecording());
         EXPECT_TRUE(w.Button("spdRecording")->isChecked());
         EXPECT_EQ(w.Doc()->PrgStartIndex, 0);
       }},
      {"AutStop", [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { w.Action("AutRecording")->trigger(); },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         // The first step started recording through its own action; without that, the flag could
         // be false already and this line would prove nothing.
         EXPECT_FALSE(w.Doc()->GetIsRecording());
         EXPECT_TRUE(w.Button("spdStop")->isChecked());
         EXPECT_FALSE(w.Button("spdRecording")->isChecked());
       }},
      {"AutPlay", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_TRUE(w.Button("spdPlay")->isChecked());
         // This flag tells the two play commands apart: false after AutPlay, true after
         // AutPlayNoStop.
         EXPECT_FALSE(w.Doc()->GetIsCycleRun());
       }},
      {"AutPlayNoStop", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_TRUE(w.Button("spdContinuous")->isChecked());
         EXPECT_TRUE(w.Doc()->GetIsCycleRun());
       }},
      {"AutClear",
       [](TDataToolDlg& w, TScriptedDialogs& s, const std::string&) {
         // Adding to the program and refreshing the list are separate calls. The step makes both,
         // so that the check can see each of them emptied.
         w.PrgVcl()->Add(new TPrgCode(pcInputData, short(7), 0));
         w.RefreshMacroList();
         s.ExpectMessageBox(IDYES);
       },
       [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         box("全部清除!", "刪除")(w, s, d);
         EXPECT_EQ(w.PrgVcl()->GetItemNo(), 0);
         EXPECT_EQ(w.ListBox1->count(), 0);
         // Clearing does more than remove the entries: it also sets the break flag and leaves the
         // stop button pressed.
         EXPECT_TRUE(w.Doc()->IsUserBreak);
         EXPECT_TRUE(w.Button("spdStop")->isChecked());
       }},
      {"AutDelete",
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         w.PrgVcl()->Add(new TPrgCode(pcInputData, short(7), 0));
         w.RefreshMacroList();
       },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_EQ(w.PrgVcl()->GetItemNo(), 0);
         EXPECT_EQ(w.ListBox1->count(), 0);
         // Row -1 is Qt's value for no current row, which must be the result once the single entry
         // has gone.
         EXPECT_EQ(w.ListBox1->currentRow(), -1);
       }},
      {"AutDemo", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_TRUE(w.Doc()->IsDemo);
         EXPECT_EQ(w.Doc()->GetDemoIndex(), 0);
         EXPECT_TRUE(w.Button("spdDemo")->isChecked());
         // An action keeps its own visible flag, so this can be tested although the loop never
         // shows the window.
         EXPECT_TRUE(w.toolAut->findChild<QAction*>("trkSpcDemoAction")->isVisible());
       }},
      {"CalPoint", none, inputData(1)},
      {"CalMidPP", none, inputData(2)},
      {"CalMidPLin", none, inputData(3)},
      {"CalLeastCircle", none, inputData(5)},
      {"CalCirCir", none, inputData(6)},
      {"CalLine", none, inputData(7)},
      {"CalLinLin", none, inputData(8)},
      {"CalLinCir", none, inputData(9)},
      {"CalArc", none, inputData(10)},
      {"CalRectangle", none, inputData(12)},
      {"CalCirCirL", none, inputData(13)},
      {"CalBSpline", none, inputData(14)},
      {"actLeastLine", none, inputData(16)},
      {"actSphere", none, inputData(17)},
      {"actPointCir", none, inputData(20)},
      {"actLinCir1", none, inputData(21)},
      {"spdIILineClick", none, inputData(22)},
      {"spdLinLinMidClick", none, inputData(23)},
      {"spdSplineRectClick", none, inputData(24)},
      {"spdIILineAngClick", modal(mrCancel), inputData(25)},
      {"AxisTriXY", none, inputData(257)},
      {"AxisTriOrg", none, inputData(258)},
      {"AxisTwoPoint", none, inputData(259)},
      {"AxisTwoLine", none, inputData(260)},
      {"AxisTranslation", none, inputData(261)},
      {"AxisRotate", none, inputData(262)},
      {"AxisOringe", [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { w.Doc()->SetInputData(7); },
       inputData(7)},
      {"InpCircle", none, tool(5, 2)},
      {"actInpArc", none, tool(10, 17)},
      {"actInpLinePoint", none, tool(1, 18)},
      {"actInpLeastLine", none, tool(16, 14)},
      {"actInpBSpline", none, tool(14, 13)},
      {"actInpLineLeft", none, tool(16, 19)},
      {"actInpLineRight", none, tool(16, 20)},
      {"spdMagicCircleClick", none, tool(5, 21)},
      {"spdMagicBSplineClick", none, tool(24, 22)},
      {"spdSqrPoint1Click", none, tool(1, 9)},
      {"spdSqrBSplinePartClick", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_EQ(w.Doc()->GetPartOfKind(), poPart);
         // Choosing parts enables the run button; the actImgRun row below starts without that
         // choice and expects a message instead.
         EXPECT_TRUE(w.Button("spdSqrRun")->isEnabled());
       }},
      // In whole-object mode there are no parts to join: the operator is told so.
      {"actImgRun", [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) { s.ExpectShowMessage(); },
       [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
         EXPECT_NE(s.LastCall().Text.find("part mode"), std::string::npos);
       }},
      {"actImgRunTest", none, none},
      {"actImgInverse", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_FALSE(w.Doc()->GetImgInverse());
         EXPECT_FALSE(w.Button("spdSqrInverse")->isChecked());
       }},
      {"actImgAutoThreshold", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         // The two rows for this command cover both ends of a cycle: a new window goes to 1, and
         // one set to 4 goes back to 0.
         EXPECT_EQ(w.Doc()->GetImgAutoThreshold(), 1);
       }},
      {"actImgAutoThreshold", [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { w.Doc()->SetImgAutoThreshold(4); },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { EXPECT_EQ(w.Doc()->GetImgAutoThreshold(), 0); }},
      {"InpAssign", [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { w.Doc()->SetInputMethod(4); },
       view(0, Qt::CrossCursor)},
      {"DspMemOut", none, view(3, Qt::ArrowCursor)},
      {"DspZoomIn", none, view(4, Qt::ArrowCursor)},
      {"DspZoomOut", none, view(5, Qt::ArrowCursor)},
      {"DspPan", none, view(6, Qt::OpenHandCursor)},
      {"DspWindow", none, view(8, Qt::ArrowCursor)},
      {"DspZoomAll", none, view(0, Qt::CrossCursor)},
      {"actMarkInput",
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         w.Doc()->SetInputData(5);
         // With a least count of 10 the three points do not finish the feature by themselves,
         // which the ASSERT below confirms.
         w.Doc()->SetLeastNo(10);
         // Three points on the circle of radius 1 about the origin, enough to fix exactly one
         // circle.
         for (const TPoint2D& p : {TPoint2D{1, 0}, TPoint2D{0, 1}, TPoint2D{-1, 0}}) w.Doc()->PushPoint2D(p, 0);
         ASSERT_EQ(w.SolidObjVcl1()->GetItemNo(), 0);
       },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         // Finished with the three points queued, fewer than the least count.
         EXPECT_EQ(w.Doc()->BnkPointNo(), 0);
         EXPECT_EQ(w.SolidObjVcl1()->GetItemNo(), 1);
       }},
      {"actForceInput", none, none},
      {"actCancelInput", queuePoint,
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { EXPECT_EQ(w.Doc()->BnkPointNo(), 0); }},
      {"spdCorrectSetClick", modal(mrCancel), [](TDataToolDlg&, TScriptedDialogs& s, const std::string&) {
         EXPECT_EQ(s.LastCall().Kind, TScriptedDialogs::TCall::ckModal);
       }},
      {"spdCorrectSetHClick", none, tool(1, 11)},
      {"spdCorrectSetVClick", none, tool(1, 12)},
      {"spdCorrectVideoClick", modal(mrCancel), modalShown("TGridUnitDlg")},
      {"spdCorrectVideoCircleClick", modal(mrCancel), modalShown("TGridUnitDlg")},
      {"actCorrectAuto", none, [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         videoPage(w, s, d);
         // This command and actCorrectAutoN share input method 15 and differ in the point count, 4
         // against 100.
         EXPECT_EQ(w.Doc()->ImgAutoCorrectPointNo, 4);
         EXPECT_EQ(w.Doc()->GetInputMethod(), 15);
       }},
      {"actCorrectAutoN", none, [&](TDataToolDlg& w, TScriptedDialogs& s, const std::string& d) {
         videoPage(w, s, d);
         EXPECT_EQ(w.Doc()->ImgAutoCorrectPointNo, 100);
         EXPECT_EQ(w.Doc()->GetInputMethod(), 15);
       }},
      {"CfgSound", none, flag("spdSound", [](TMapImgDocVCL* d) { return d->GetIsSoundEcho(); }, true)},
      {"CfgPixelSize", none, flag("spdPixelSize", [](TMapImgDocVCL* d) { return d->GetIsAxisCursorDraw(); }, true)},
      {"SetupTextDraw", none, flag("spdTextDraw", [](TMapImgDocVCL* d) { return d->GetIsDrawText(); }, true)},
      {"SetupMark", none, flag("spdMark", [](TMapImgDocVCL* d) { return d->GetIsDrawMark(); }, true)},
      {"actBackground", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_NE(w.Doc()->GetIsBackImage(), false);
         EXPECT_TRUE(w.Button("spdGrab")->isEnabled());
       }},
      {"UnitChange", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         // Only leaving millimetres is required; the row does not say which unit comes next.
         // DegChange is tested in the same way for the angle unit.
         EXPECT_NE(w.Doc()->GetLengthUnit(), unMM);
       }},
      {"DegChange", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_NE(w.Doc()->GetAngleUnit(), auDEG);
       }},
      {"spdMouseDspClick", none, [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_FALSE(w.MouseXYShow);
         EXPECT_FALSE(w.Button("spdMouseDsp")->isChecked());
       }},
      {"tbrObj", none, bar([](TDataToolDlg& w) { return w.ToolObjBarShown(); }, "tbrObj", true)},
      {"tbrAut", none, bar([](TDataToolDlg& w) { return w.MacroBarShown(); }, "tbrAut", true)},
      {"actMachineDisplay", none, bar([](TDataToolDlg& w) { return w.MachineDisplayShown(); }, "actMachineDisplay", true)},
      {"tbrStatus", none, bar([](TDataToolDlg& w) { return w.StatusBarShown(); }, "tbrStatus", false)},
      {"SetupMachine", modal(mrCancel), modalShown("TPosSetupDlg")},
      {"actMachineLookup", modal(mrCancel), modalShown("TMachineLookupDlg")},
      {"actMachineConnect",
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         // The title gets extra text beforehand, so the check can see that the command puts the
         // bare program name back.
         w.ProgramName = "Job";
         w.setWindowTitle("Job X 1");
       },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         EXPECT_EQ(w.windowTitle(), "Job");
         EXPECT_TRUE(w.spdMachineConnect->isEnabled());
       }},
      {"actKeyShow", modal(mrCancel), modalShown("TNumDspDlg")},
      {"actLargeXYZShow", none,
       [](TDataToolDlg&, TScriptedDialogs&, const std::string&) {
         // The dialog is not modal here, so the trigger returns while it is still open and its
         // visibility can be tested. The pointer is checked first because the next line uses it.
         ASSERT_NE(MachineXYZDlg(), nullptr);
         EXPECT_TRUE(MachineXYZDlg()->isVisible());
       }},
      {"actRS232Monitor", none, none},
      {"TolvarXY1", none, kind(TOLVARXY)},
      {"TolvarYZ1", none, kind(TOLVARYZ)},
      {"TolvarZX1", none, kind(TOLVARXZ)},
      {"FagorXY1", none, kind(FAGORXY)},
      {"FagorYZ1", none, kind(FAGORYZ)},
      {"FagorZX1", none, kind(FAGORXZ)},
      {"ES53AxisXY1", none, kind(ES_5XY)},
      {"ES5YZ1", none, kind(ES_5YZ)},
      {"ES5ZX1", none, kind(ES_5XZ)},
      {"SetupVideo", none,
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) {
         ASSERT_NE(VideoSetupDlg(), nullptr);
         EXPECT_TRUE(VideoSetupDlg()->isVisible());
         // The dialog must work on the video of this window, not on one belonging to an earlier
         // row's window.
         EXPECT_EQ(VideoSetupDlg()->State().Video(), w.Video);
       }},
      {"SetuoSensity", none,
       [](TDataToolDlg&, TScriptedDialogs&, const std::string&) {
         ASSERT_NE(SensityDlg(), nullptr);
         EXPECT_TRUE(SensityDlg()->isVisible());
       }},
      {"actRectSizeX", none, overlay(rx + 1, ry, cx, cy)},
      {"actRectSizeXm", none, overlay(rx - 1, ry, cx, cy)},
      {"actRectSizeY", none, overlay(rx, ry + 1, cx, cy)},
      {"actRectSizeYm", none, overlay(rx, ry - 1, cx, cy)},
      {"actRectSizeXY", none, overlay(rx + 1, ry + 1, cx, cy)},
      {"actRectSizeXYm", none, overlay(rx - 1, ry - 1, cx, cy)},
      {"actCentX", none, overlay(rx, ry, cx + 1, cy)},
      {"actCentXm", none, overlay(rx, ry, cx - 1, cy)},
      {"actCentY", none, overlay(rx, ry, cx, cy + 1)},
      {"actCentYm", none, overlay(rx, ry, cx, cy - 1)},
      {"actSquarVideo", [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { w.Video->SetRectX(33); },
       [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { EXPECT_EQ(w.Video->GetOverlayCirR(), 33); }},
      {"actFocusReset", none, none},
      {"actDrawVideoMEA", none, videoPage},
      {"actClearVideoMEA", none, videoPage},
      {"spdNewSprClick", yes, box("清除所有統計巨集與資料?", "資料")},
      {"spdOpenSprClick", cancel, openDialog("SPC巨集(*.spr)|*.spr", "spr")},
      {"spdSaveSprClick", saveTo("A.Spc"), written("A.Spc")},
      {"spdClearSprClick", yes, box("清除所有統計資料(保留巨集)?", "資料")},
      {"spdDeleteSpcLastOneClick", none, none},
      {"spdXRClick", [](TDataToolDlg& w, TScriptedDialogs&, const std::string&) { w.SpcChart->SetFig(8); },
       chart(5)},
      {"spdXmRClick", none, chart(6)},
      {"spdXRmClick", none, chart(7)},
      {"spdXSClick", none, chart(8)},
  };

  std::set<std::string> covered;
  for (const TCase& c : cases) {
    // Adds the command's name to failure messages from within the steps, which would otherwise
    // point only to a helper shared by many rows.
    SCOPED_TRACE(c.Command);
    covered.insert(c.Command);
    // A new window for each row keeps the rows independent: flag, bar and overlay expect start
    // values, such as 50 and 250, which an earlier command may have changed.
    TDataToolDlg w;
    // With the lock on, the setup commands would ask for the password first, ahead of the dialog
    // that their rows have scripted.
    w.IsUseSetupPasswd = false;
    // Drops the calls of the row before, so that the recorded calls belong to this command alone.
    script->ClearCalls();
    const std::string d = dir.path().toStdString();
    c.Before(w, *script, d);
    QAction* a = w.Action(c.Command);
    // This ASSERT stands in the test body itself, so a misspelt command ends the whole table and
    // not just its row.
    ASSERT_NE(a, nullptr);
    // The command runs within this call, dialogs included, so its effects can be checked straight
    // after. Qt ignores a trigger on a disabled action, and the check would then see the state
    // left by the first step.
    a->trigger();
    c.Check(w, *script, d);
    // An answer left over means that the command never asked its question, which a check of the
    // final state alone could miss.
    EXPECT_TRUE(script->AllAnswersUsed());
  }
  // The table names every command of the window, and every button runs one.
  TDataToolDlg w;
  // Together with the lookup in the loop this works in both directions: a row without an action
  // fails there, an action without a row fails here. A new command therefore needs a new row.
  for (QAction* a : w.Actions()) EXPECT_TRUE(covered.count(a->objectName().toStdString())) << a->objectName().toStdString();
  for (QToolButton* b : w.findChildren<QToolButton*>()) {
    // The names pick out the window's own buttons, since a toolbar also contains a tool button
    // that Qt creates for itself.
    if (b->objectName().startsWith("spd") || b->objectName().startsWith("Speed") || b->objectName() == "execlSpc") {
      // The null test comes first, so a button without a default action is reported as a failure
      // and not dereferenced.
      EXPECT_TRUE(b->defaultAction() && covered.count(b->defaultAction()->objectName().toStdString()))
          << b->objectName().toStdString();
    }
  }
}

// A button that shares a command drives the same component as the menu.
TEST_F(MainWindowCommands, ButtonsAndMenuItemsShareTheirCommand) {
  TDataToolDlg w;
  w.show();
  QTest::mouseClick(w.Button("spdLeastCircle"), Qt::LeftButton);
  EXPECT_EQ(w.Doc()->GetInputData(), 5);
  // Only the button was clicked, yet the action shows as checked, because the two share one state.
  EXPECT_TRUE(w.Action("CalLeastCircle")->isChecked());
  // Pressed alone within its group.
  QTest::mouseClick(w.Button("spdAxisTriXY"), Qt::LeftButton);
  EXPECT_EQ(w.Doc()->GetInputData(), 257);
  EXPECT_FALSE(w.Button("spdLeastCircle")->isChecked());
  // Both clear buttons ask the same question.
  script->ExpectMessageBox(IDNO);
  // Answered with no, as the question itself is the point of this step.
  QTest::mouseClick(w.Button("SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(script->LastCall().Text, "全部清除!");
}

TEST_F(MainWindowCommands, DoubleClickOnAnAxisButtonSwapsTheReferenceAxis) {
  TDataToolDlg w;
  w.show();
  // The flag is a global that other code can change, so the test makes sure of its start value
  // before counting on the toggles.
  ASSERT_EQ(AxisLineKind, 0);
  // x is the reference picture for value 0 and y, taken below, the one for value 1. They can be
  // compared with spdAxisMidPP later because that button carries the same picture as
  // spdAxisRotate.
  const QImage x = w.Button("spdAxisRotate")->icon().pixmap(16, 16).toImage();
  QTest::mouseDClick(w.Button("spdAxisTriXY"), Qt::LeftButton);
  EXPECT_EQ(AxisLineKind, 1);
  // Every axis button shows the new axis, not only the one clicked.
  const QImage y = w.Button("spdAxisRotate")->icon().pixmap(16, 16).toImage();
  // Without this check the later comparisons with x and y could pass on icons that never change.
  EXPECT_NE(x, y);
  QTest::mouseDClick(w.Button("spdAxisLinLin"), Qt::LeftButton);
  // The second double click is on a different button and still goes back to 0: the buttons toggle
  // one shared flag.
  EXPECT_EQ(AxisLineKind, 0);
  EXPECT_EQ(w.Button("spdAxisMidPP")->icon().pixmap(16, 16).toImage(), x);
  // A replayed input step sets the flag behind the window's back; the next
  // input step shows it.
  AxisLineKind = 1;
  w.Doc()->SetInputData(5);
  EXPECT_EQ(w.Button("spdAxisMidPP")->icon().pixmap(16, 16).toImage(), y);
  // Put back because the global outlives the window, and a later test may count on 0.
  AxisLineKind = 0;
}

// The form keys belong to a text field while it has the focus (Ctrl+A
// selects, Ctrl+C copies, Space types a blank); elsewhere in the window
// they run their commands.
TEST_F(MainWindowCommands, FormKeysLeaveATextFieldItsEditingKeys) {
  TDataToolDlg w;
  w.show();
  // A widget gets the keyboard focus only in an active window, so the window has to be on screen
  // and activated before setFocus can take effect.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  const int cx = w.Video->GetOverlayCentX();
  // The text field sits inside edtLeast and is the widget that takes the keys, so it is looked up
  // as a child.
  QLineEdit* edit = w.edtLeast->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  QApplication::processEvents();
  struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
  };
  for (const TKey& k : {TKey{Qt::Key_A, Qt::ControlModifier}, TKey{Qt::Key_C, Qt::ControlModifier},
                        TKey{Qt::Key_Z, Qt::ControlModifier}, TKey{Qt::Key_X, Qt::ControlModifier}}) {
    QTest::keyClick(edit, k.Key, k.Mods);
  }
  // All four overlay values are compared, because a key that got through to the window could shift
  // any one of them.
  EXPECT_EQ(w.Video->GetOverlayCentX(), cx);
  EXPECT_EQ(w.Video->GetOverlayRectY(), 50);
  EXPECT_EQ(w.Video->GetOverlayRectX(), 50);
  EXPECT_EQ(w.Video->GetOverlayCentY(), 250);
  // Away from the text field the keys are the window's.
  w.ImageMea->setFocus();
  QApplication::processEvents();
  QTest::keyClick(w.ImageMea, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w.ImageMea, Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(w.ImageMea, Qt::Key_Q, Qt::ControlModifier);
  // Three keys, three values, one step each: centre x goes from cx to cx - 1, centre y from 250 to
  // 249 and rectangle x from 50 to 51. Ctrl+A was also among the keys that had no such effect in
  // the text field.
  EXPECT_EQ(w.Video->GetOverlayCentX(), cx - 1);
  EXPECT_EQ(w.Video->GetOverlayCentY(), 249);
  EXPECT_EQ(w.Video->GetOverlayRectX(), 51);
  // F5 finishes the feature with the points queued.
  w.Doc()->SetInputData(5);
  // Ten points are required and three get queued, so the feature counted below comes from F5 and
  // not from the last point.
  w.Doc()->SetLeastNo(10);
  for (const TPoint2D& p : {TPoint2D{1, 0}, TPoint2D{0, 1}, TPoint2D{-1, 0}}) w.Doc()->PushPoint2D(p, 0);
  QTest::keyClick(w.ImageMea, Qt::Key_F5);
  EXPECT_EQ(w.SolidObjVcl1()->GetItemNo(), 1);
}

// The lock guards the setup commands: with the lock on they ask for the
// password first.
TEST_F(MainWindowCommands, TheLockIsReadOnlyFromTheProgramsOwnSettings) {
  const std::string f = File("loaded.ini");
  {
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before the file is loaded.
    std::ofstream(f) << "[Desktop]\nIsUseSetupPasswd=0\n";
  }
  TDataToolDlg w;
  // Loading has to succeed, or the next check would hold merely because nothing was read.
  ASSERT_TRUE(w.LoadDesktopSettings(f));
  EXPECT_TRUE(w.IsUseSetupPasswd);  // a loaded file cannot switch it off
}

}  // namespace

/*
 * Checks how the main window loads, saves and closes with its settings: defaults, page choice,
 * work files, failure reports and the setup commands. Round trips save from one window and load
 * into another, so only what reached the disk can carry over. Message boxes and file dialogs are
 * answered from a script: the answer is queued before the call that opens the box, and the
 * recorded call is inspected afterwards. One test works without a window and checks how the
 * default settings file is chosen and filled from sample data.
 */
#include "app/datatool.h"
#include "app/defaultini.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "app/mapimgdoc.h"
#include "app/prgvcl.h"
#include "platform/ui/dialogs.h"
#include "video/videovcl.h"

namespace {

// Binary mode keeps line ends as they are, so comparisons are exact to the byte. A file that
// cannot be opened yields an empty string, so a match with non-empty text also proves that the
// file exists.
std::string Slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces existing content. The temporary stream closes at the end of the statement, so the text
// is on disk before the next line runs. The folder must already exist, since a failed open goes
// unreported.
void Write(const std::string& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; }

}  // namespace

TEST(DataToolDlg, WithoutSettingsFileEverythingTakesItsDefault) {
  QTemporaryDir dir;
  TDataToolDlg dlg;
  // A missing settings file counts as success: the load returns true and the defaults stand.
  ASSERT_TRUE(dlg.LoadDesktopSettings(dir.filePath("none.ini").toStdString()));
  EXPECT_EQ(dlg.windowTitle(), "Meskora 2.5D");
  EXPECT_FALSE(dlg.StatusBarShown());
  EXPECT_TRUE(dlg.MacroBarShown());
  EXPECT_TRUE(dlg.ToolObjBarShown());
  EXPECT_TRUE(dlg.MachineDisplayShown());
  EXPECT_EQ(dlg.PageControlLeft->currentWidget(), dlg.tabMea);
  EXPECT_EQ(dlg.PageControlRight->currentWidget(), dlg.tabResult);
  EXPECT_TRUE(dlg.IsUseSetupPasswd);
  EXPECT_TRUE(dlg.DesktopLoaded);
  // Loading is the first of two steps. The rest waits for RestoreOnFirstIdle, which sets this flag
  // even when there is nothing to restore.
  EXPECT_FALSE(dlg.FirstIdleDone);
  dlg.RestoreOnFirstIdle();  // nothing to restore, and no box
  EXPECT_TRUE(dlg.FirstIdleDone);
  // Every component has its place.
  for (const char* name : {"ImageMea", "WholeImg", "ObjTree1", "ListBox1", "SpcFeatureVcl1", "SpcChart",
                           "Video", "OpenGLPlace"}) {
    // The lookup goes by object name and type, so a renamed component fails here just as a missing
    // one does.
    EXPECT_NE(dlg.findChild<QWidget*>(name), nullptr) << name;
  }
  // The video panel's stored properties stand until a settings file says otherwise.
  TVideoVCL& v = *dlg.Video;
  EXPECT_EQ(v.Color, clFuchsia);
  EXPECT_EQ(v.OverlayPen().Color, clRed);
  EXPECT_FALSE(v.GetOverlay());
  EXPECT_EQ(v.GetOverlayPattern(), opCROSS);
  EXPECT_EQ(v.GetVideoColorFormat(), cfRGB24);
  EXPECT_EQ(v.GetChannel(), 5);
  EXPECT_EQ(v.GetContrast(), 125);
  EXPECT_EQ(v.GetOverlayCentX(), 250);
  EXPECT_EQ(v.GetOverlayCirR(), 50);
  EXPECT_EQ(v.GetFocusKind(), fkVariant);
  EXPECT_TRUE(v.UseThread);
  EXPECT_FALSE(v.GetConnected());
  EXPECT_EQ(v.toolTip().toStdString(), "按Shift+滑鼠左鍵可移動中心點位置");
}

TEST(DataToolDlg, PagesAndBarsFollowTheSettings) {
  struct TCase {
    const char* Text;
    const char* Left;
    const char* Right;
  };
  // Page 1 is in range on both sides. On the left, 7 falls back to tabMea; on the right, -1 gives
  // tabZoomAll. Text that is no number, or one too large for 32 bits, acts like a missing key,
  // which on the right means tabResult and not tabZoomAll.
  const TCase cases[] = {
      {"ActivePageLeft=1\nActivePageRight=1\n", "tabCapVideo", "tabMacro"},
      {"ActivePageLeft=7\nActivePageRight=2\n", "tabMea", "tabZoomAll"},
      {"ActivePageLeft=0\nActivePageRight=-1\n", "tabMea", "tabZoomAll"},
      {"ActivePageLeft=x\nActivePageRight=99999999999999\n", "tabMea", "tabResult"},
  };
  QTemporaryDir dir;
  const std::string f = dir.filePath("a.ini").toStdString();
  for (const TCase& c : cases) {
    Write(f, std::string("[Desktop]\nStatusBar=1\nMacroBar=0\nProgramName=Job 7\n") + c.Text);
    // A new window for each case, so a page chosen by the previous case cannot pass for the result
    // of this one.
    TDataToolDlg dlg;
    dlg.LoadDesktopSettings(f);
    EXPECT_EQ(dlg.PageControlLeft->currentWidget()->objectName(), c.Left) << c.Text;
    EXPECT_EQ(dlg.PageControlRight->currentWidget()->objectName(), c.Right) << c.Text;
    EXPECT_TRUE(dlg.StatusBarShown());
    EXPECT_FALSE(dlg.MacroBarShown());
    EXPECT_EQ(dlg.windowTitle(), "Job 7");
  }
}

TEST(DataToolDlg, SaveWritesWorkFilesAfterItsOwnNameAndReloads) {
  QTemporaryDir dir;
  const std::string f = dir.filePath("a.ini").toStdString();
  {
    TDataToolDlg dlg;
    // Gives the macro file one item, which the reloaded window must show again in its count at the
    // end.
    dlg.PrgVcl()->Add(new TPrgCode(pcDeleteAll));
    dlg.TableName[2] = "slot three";
    dlg.PageControlLeft->setCurrentWidget(dlg.tabSpc);  // saved as the video page
    // Like the page on the left, this one does not come back as itself: the reload opens
    // tabZoomAll.
    dlg.PageControlRight->setCurrentWidget(dlg.tabImageTmp);
    ASSERT_TRUE(dlg.SaveDesktopSettings(f, false));
  }
  // The work files take the base name of the settings file, so a.ini brings a.aut and a.mea.
  EXPECT_TRUE(QFile::exists(dir.filePath("a.aut")));
  EXPECT_TRUE(QFile::exists(dir.filePath("a.mea")));
  // The save goes through a working copy under this name, which must be gone once the save has
  // succeeded.
  EXPECT_FALSE(QFile::exists(dir.filePath("a.ini.~tmp")));
  const std::string text = Slurp(f);
  // The link state from before the save, written after the video's own keys.
  EXPECT_NE(text.find("[Video]"), std::string::npos);
  EXPECT_NE(text.find("Connected=0"), std::string::npos);
  EXPECT_NE(text.find("[MachineXYZ]"), std::string::npos);
  // The search includes the equals sign, so "TableName3=" does not match "Table=". A longer key
  // that ends in one of these names would match, though, so a new key of that kind breaks this
  // check.
  for (const char* key : {"Table=", "Object=", "AutoMea=", "ProgramName="}) {
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  }
  TDataToolDlg dlg;
  dlg.LoadDesktopSettings(f);
  EXPECT_EQ(dlg.TableName[2], "slot three");
  EXPECT_EQ(dlg.PageControlLeft->currentWidget(), dlg.tabCapVideo);
  EXPECT_EQ(dlg.PageControlRight->currentWidget(), dlg.tabZoomAll);
  // The settings text holds no AutoMea key, yet the macro item is back. The macro file was
  // therefore found through the settings file's own name.
  EXPECT_EQ(dlg.PrgVcl()->GetItemNo(), 1);
}

TEST(DataToolDlg, WorkFilesThatCannotLoadAreNamedAndTheOthersLoad) {
  QTemporaryDir dir;
  {
    // A separate window writes a valid macro file with two items, so the count at the end can come
    // only from loading that file.
    TDataToolDlg maker;
    maker.PrgVcl()->Add(new TPrgCode(pcDeleteAll));
    maker.PrgVcl()->Add(new TPrgCode(pcDeleteAll));
    ASSERT_TRUE(maker.SaveMacroFile(dir.filePath("m.aut").toStdString()));
  }
  Write(dir.filePath("bad.mea").toStdString(), "no measured objects here");
  const std::string f = dir.filePath("a.ini").toStdString();
  // One work file is missing, one has unusable content and one is good. The names carry no folder,
  // and m.aut still loads, so they are resolved against the folder of the settings file.
  Write(f, "[Desktop]\nTable=missing.scn\nObject=bad.mea\nAutoMea=m.aut\n"
           "TableName1=" + std::string(5000, 'x') + "\n");
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  TDataToolDlg dlg;
  dlg.LoadDesktopSettings(f);
  // Both failures share one box. The check is fatal because LastCall below needs a recorded call.
  ASSERT_EQ(script->Calls().size(), 1u);
  const std::string& msg = script->LastCall().Text;
  EXPECT_NE(msg.find("missing.scn"), std::string::npos) << msg;
  EXPECT_NE(msg.find("bad.mea"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("m.aut"), std::string::npos) << msg;
  // The good file is listed last, so this also shows that the two failures before it do not stop
  // the loading.
  EXPECT_EQ(dlg.PrgVcl()->GetItemNo(), 2);
  EXPECT_EQ(dlg.TableName[0], "");  // an overlong value is refused
}

// The save builds its working copy beside the target. With that name occupied it fails before the
// old settings file is touched, which the final byte comparison confirms.
TEST(DataToolDlg, FailedSaveIsReportedAndKeepsThePreviousFile) {
  QTemporaryDir dir;
  const std::string f = dir.filePath("a.ini").toStdString();
  const std::string before = "[Desktop]\nStatusBar=1\n";
  Write(f, before);
  // The working copy's place is taken by a folder that cannot go away.
  QDir(dir.path()).mkpath("a.ini.~tmp/inside");
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  TDataToolDlg dlg;
  EXPECT_FALSE(dlg.SaveDesktopSettings(f, false));
  EXPECT_EQ(script->Calls().size(), 1u);
  EXPECT_NE(script->LastCall().Text.find("a.ini"), std::string::npos);
  EXPECT_EQ(Slurp(f), before);
}

TEST(DataToolDlg, CloseAsksQuitAndNoKeepsTheWindow) {
  TScriptedDialogsScope script;
  TDataToolDlg dlg;
  // Has to be set before the window is shown.
  dlg.DesktopLoaded = true;  // no settings file of the test binary
  dlg.show();
  script->ExpectMessageBox(IDNO);
  // close() returns false when the window refuses the close event, so the answer No is seen both
  // here and in the window staying visible.
  EXPECT_FALSE(dlg.close());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(script->LastCall().Text, "Quit ?");
  EXPECT_EQ(script->LastCall().Caption, "Information");
  EXPECT_EQ(script->LastCall().Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
  // An answer serves one box, so the second attempt to close needs its own.
  script->ExpectMessageBox(IDYES);
  EXPECT_TRUE(dlg.close());
  EXPECT_FALSE(dlg.isVisible());
}

TEST(DataToolDlg, SetupCommandsGoThroughTheFileDialogs) {
  QTemporaryDir dir;
  const std::string f = dir.filePath("job.ini").toStdString();
  TScriptedDialogsScope script;
  TDataToolDlg dlg;
  dlg.TableName[0] = "first";
  script->ExpectFileDialog(f);
  dlg.actSaveSetupExecute();
  // Tells a save dialog from an open dialog; the path in the answer would be the same for both.
  EXPECT_TRUE(script->LastCall().File.Save);
  EXPECT_NE(Slurp(f).find("TableName1=first"), std::string::npos);

  // The file now differs from what the window holds, so the change from "first" to "second" proves
  // that the load read the disk.
  Write(f, "[Desktop]\nTableName1=second\nProgramName=Job\n");
  script->ExpectFileDialog(f);
  dlg.actLoadSetupExecute();
  EXPECT_EQ(dlg.TableName[0], "second");
  // The chosen file also becomes the window's current settings file.
  EXPECT_EQ(dlg.IniFileName, f);
  EXPECT_FALSE(dlg.FirstIdleDone);  // the next idle restores from the chosen file

  script->ExpectFileDialogCancel();
  dlg.actLoadSetupExecute();
  EXPECT_EQ(dlg.TableName[0], "second");
  // No to the default desktop writes nothing.
  script->ExpectMessageBox(IDNO);
  dlg.actSaveDefaultDesktopExecute();
  EXPECT_EQ(script->LastCall().Text, "Save as default desktop seting ?");
  // Four answers were queued: two file names, one cancel and one No. That none is left proves that
  // the cancelled dialog and the question really opened.
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST(DataToolDlg, TheUserFolderGetsTheSampleDataWhenTheProgramsFolderIsReadOnly) {
  QTemporaryDir dir;
  const QString prog = dir.filePath("bin");
  QDir().mkpath(prog);
  // Each sample file contains its own name, so the checks on the copies also catch files that were
  // swapped.
  for (const char* f : {"sample.bmp", "sample_grey.bmp", "sample.scn"}) Write((prog + "/" + f).toStdString(), f);
  Write((prog + "/meskora.INI").toStdString(), "[Desktop]\nTable=sample.scn\n");
  const std::string user = dir.filePath("user/Meskora").toStdString();

  // Writable: the file beside the program, nothing copied.
  EXPECT_EQ(DefaultIniFileIn((prog + "/meskora").toStdString(), user, true),
            (prog + "/meskora.INI").toStdString());
  // Asking for the default file has no side effect in the writable case: not even the user's
  // folder is created.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(user)));

  // The last argument says whether the program's folder can be written. The test passes false and
  // leaves the real permissions alone, so it behaves the same under an account that may write
  // anywhere. Neither level of the user's folder exists yet, so the call has to create both.
  EXPECT_EQ(DefaultIniFileIn((prog + "/meskora").toStdString(), user, false), user + "/meskora.INI");
  for (const char* f : {"sample.bmp", "sample_grey.bmp", "sample.scn"}) EXPECT_EQ(Slurp(user + "/" + f), f);
  EXPECT_EQ(Slurp(user + "/meskora.INI"), "[Desktop]\nTable=sample.scn\n");
  // Later starts keep what the user has there.
  Write(user + "/meskora.INI", "[Desktop]\nProgramName=Mine\n");
  // Both the settings and a sample file are changed, because the rule against overwriting has to
  // hold for each kind.
  Write(user + "/sample.scn", "mine");
  DefaultIniFileIn((prog + "/meskora").toStdString(), user, false);
  EXPECT_EQ(Slurp(user + "/meskora.INI"), "[Desktop]\nProgramName=Mine\n");
  EXPECT_EQ(Slurp(user + "/sample.scn"), "mine");
}

TEST(DataToolDlg, TheMeasuringKeysRoundTripAndTheImageBarsShowThem) {
  QTemporaryDir dir;
  const std::string f = dir.filePath("m.ini").toStdString();
  {
    TDataToolDlg dlg;
    dlg.Doc()->SetThreshold(123);
    dlg.Doc()->SetImgDilateErode(4, 4);
    dlg.Doc()->SetImgSample(7);
    ASSERT_TRUE(dlg.SaveDesktopSettings(f, false));
  }
  // A second window, so the values can come only from the file and not from the setters above.
  TDataToolDlg dlg;
  ASSERT_TRUE(dlg.LoadDesktopSettings(f));
  EXPECT_EQ(dlg.Doc()->GetThreshold(), 123);
  // The document and the controls are checked separately: a load that sets the value without
  // refreshing the bar would pass the line above and fail here.
  EXPECT_EQ(dlg.scrThreshold->value(), 123);
  EXPECT_EQ(dlg.edtThreshold->text(), "123");
  EXPECT_EQ(dlg.scrDilateErode->value(), 4);
  EXPECT_EQ(dlg.edtImgSample->text(), "7");
  EXPECT_EQ(dlg.Doc()->GetImgSample(), 7);
}

/*
 * Tests the dialog layer without showing a window. A TScriptedDialogsScope holds queued answers,
 * and message boxes, file dialogs and modal forms run during its life take their results from it
 * and are recorded as calls. The remaining tests cover two helpers for file dialogs, filter
 * parsing and default extensions, and the nesting of the wait cursor.
 */
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "platform/ui/cursor.h"

// The text alternates description and pattern list, split at '|', and patterns are split again at
// ';'. A last description without a pattern is dropped, so "odd|*.x|dangling" gives one entry.
TEST(VclFilter, ParsesDescriptionsAndPatterns) {
  auto f = ParseVclFilter("Measure files (*.mea)|*.mea|Pictures|*.bmp;*.jpg|All|*.*");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].Description, "Measure files (*.mea)");
  EXPECT_EQ(f[0].Patterns, std::vector<std::string>{"*.mea"});
  EXPECT_EQ(f[1].Patterns, (std::vector<std::string>{"*.bmp", "*.jpg"}));
  EXPECT_TRUE(ParseVclFilter("").empty());
  EXPECT_EQ(ParseVclFilter("odd|*.x|dangling").size(), 1u);
}

// Only the part after the last slash decides whether there is an extension: the dot in dir.v2 does
// not count. An empty extension adds nothing, and one given with its dot does not get a second.
TEST(VclFilter, DefaultExtOnlyWhenNameHasNone) {
  struct { const char* in; const char* ext; const char* out; } cases[] = {
      {"/tmp/part", "mea", "/tmp/part.mea"},
      {"/tmp/part.aut", "mea", "/tmp/part.aut"},
      {"/tmp/dir.v2/part", "mea", "/tmp/dir.v2/part.mea"},
      {"/tmp/part", "", "/tmp/part"},
      {"/tmp/part", ".lut", "/tmp/part.lut"},
  };
  for (auto& c : cases) EXPECT_EQ(ApplyDefaultExt(c.in, c.ext), c.out) << c.in;
}

TEST(ScriptedDialogs, AnswersFromQueueAndRecordsCalls) {
  TScriptedDialogsScope script;
  // Answers are used up in the order they were queued, so the first box gets IDNO.
  script->ExpectMessageBox(IDNO);
  script->ExpectMessageBox(IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Quit ?", "Information", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Again ?", "Information", MB_YESNO), IDYES);
  ASSERT_EQ(script->Calls().size(), 2u);
  EXPECT_EQ(script->Calls()[0].Text, "Quit ?");
  EXPECT_EQ(script->Calls()[0].Caption, "Information");
  EXPECT_EQ(script->Calls()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST(ScriptedDialogs, UnexpectedBoxIsReported) {
  TScriptedDialogsScope script;
  std::vector<std::string> seen;
  // With no answer queued, each box is reported here and still returns a value: IDOK for a plain
  // box and IDCANCEL for a yes/no box.
  script->OnUnexpected = [&](const std::string& w) { seen.push_back(w); };
  EXPECT_EQ(MessageBox(nullptr, "Matrix Inverse Error !! ", "", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "Sure?", "", MB_YESNO), IDCANCEL);
  ShowMessage("hello");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("Matrix Inverse Error"), std::string::npos);
}

TEST(ScriptedDialogs, FileDialogsApplyDefaultExtAndCancel) {
  TScriptedDialogsScope script;
  script->ExpectFileDialog("/tmp/x/part", 2);
  script->ExpectFileDialogCancel();
  TSaveDialog save;
  save.Filter = "Measure|*.mea|Macro|*.aut";
  save.DefaultExt = "mea";
  save.Options |= ofOverwritePrompt;
  ASSERT_TRUE(save.Execute());
  // The extension comes from DefaultExt, not from the chosen filter, whose pattern is *.aut.
  EXPECT_EQ(save.FileName, "/tmp/x/part.mea");
  EXPECT_EQ(save.FilterIndex, 2);
  // Taken before the open dialog runs, since that dialog would then be the last call.
  const auto& call = script->LastCall();
  EXPECT_TRUE(call.File.Save);
  EXPECT_TRUE(call.File.Options & ofOverwritePrompt);
  TOpenDialog open;
  open.FileName = "keep";
  EXPECT_FALSE(open.Execute());
  // A cancelled dialog must leave the previous file name in place.
  EXPECT_EQ(open.FileName, "keep");
}

TEST(ScriptedDialogs, ModalFormsRunTheirScript) {
  TScriptedDialogsScope script;
  int touched = 0;
  // A modal answer can be a function, which may act on the dialog before giving the result, or a
  // fixed result as on the next line. Either way the real form is never run.
  script->ExpectModal([&](QDialog*) { ++touched; return mrOk; });
  script->ExpectModal(mrCancel);
  bool ranReal = false;
  auto real = [&] { ranReal = true; return mrOk; };
  EXPECT_EQ(Dialogs().ShowModal("TDlgSetUnit", nullptr, real), mrOk);
  EXPECT_EQ(Dialogs().ShowModal("TDlgSetUnit", nullptr, real), mrCancel);
  EXPECT_EQ(touched, 1);
  EXPECT_FALSE(ranReal);
  EXPECT_EQ(script->Calls()[0].Text, "TDlgSetUnit");
}

TEST(WaitCursor, ShowsWhileItLivesAndNests) {
  // The override cursor is global to the application, so the test has to start with none set.
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    TWaitCursor outer;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    { TWaitCursor inner; }
    // Qt keeps override cursors on a stack: the end of inner takes off just its own, and the one
    // from outer remains.
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

/*
 * Checks a measuring program through its whole life: steps are added, saved to an .aut file, read
 * back, edited, and stepped through by the run index. Most checks compare the listing lines of a
 * program with kRecordedLines, the listing of the three steps that Record adds. Files live in a
 * temporary folder made for each test, and message boxes are answered by a script, so an answer
 * must be queued before the call that shows the box. Damaged files are made by altering the bytes
 * of a good one.
 */
#include "app/prgvcl.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/prglistbox.h"
#include "platform/ui/dialogs.h"

namespace {

// Binary mode keeps every byte as stored, which the cutting and patching of saved files relies on.
// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the data is on file before the
// program under test opens it.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Three steps of different kinds and their listing lines.
void Record(TPrgVcl& prg) {
  // The steps differ in the type and number of their values: a short with an int, two ints, and
  // four floats. Floats are listed with three decimals, so 1.5f becomes 1.500, while ints stay
  // plain.
  prg.Add(new TPrgCode(pcInputData, short(5), 1));
  prg.Add(new TPrgCode(pcPoint, 120, -7));
  prg.Add(new TPrgCode(pcICircle, 1.5f, 2.0f, 3.25f, -4.0f));
}
const std::vector<std::string> kRecordedLines = {
    "資料設定  圓 [V] ",
    "單點輸入 120 -7 ",
    "影像圓心 1.500 2.000 3.250 -4.000 ",
};

class PrgVclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ASSERT_TRUE(dir.isValid());
  }
  std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  // The failure box every refused file gives.
  void ExpectFailureBox() { script->ExpectMessageBox(IDOK); }
  // The emptiness check comes first because LastCall needs a call to return. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  void CheckFailureBoxShown() {
    ASSERT_FALSE(script->Calls().empty());
    EXPECT_EQ(script->LastCall().Kind, TScriptedDialogs::TCall::ckMessageBox);
    EXPECT_EQ(script->LastCall().Flags, unsigned(MB_OK | MB_ICONSTOP));
    EXPECT_FALSE(script->LastCall().Text.empty());
    EXPECT_TRUE(script->AllAnswersUsed());
  }

  QTemporaryDir dir;
  TScriptedDialogsScope script;
};

TEST_F(PrgVclTest, ProgramIsRecordedSavedOpenedAndListed) {
  TPrgVcl prg(nullptr);
  EXPECT_EQ(prg.GetItemNo(), 0);
  EXPECT_EQ(prg.GetRunIndex(), -1);
  EXPECT_FALSE(prg.GetIsRun());
  EXPECT_FALSE(prg.GetIsCycleRun());
  Record(prg);
  EXPECT_EQ(PrgListLines(&prg), kRecordedLines);
  ASSERT_EQ(prg.SaveAs(Path("part").c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(Path("part.aut")));

  // The main window's road: empty the program, open, list.
  TPrgVcl other(nullptr);
  // Something must be held before the Flush, or the count of 0 would only show that a new program
  // is empty.
  other.Add(new TPrgCode(pcDeleteAll));
  other.Flush();
  EXPECT_EQ(other.GetItemNo(), 0);
  ASSERT_EQ(other.Open(Path("part.aut").c_str()), 1);
  EXPECT_EQ(PrgListLines(&other), kRecordedLines);
  EXPECT_EQ(other.GetPrgCode(0)->Head[0], 7);  // header words survive

  // Edited (last step deleted, one added) and saved again in place.
  EXPECT_EQ(other.Detach(other.GetItemNo() - 1), 2);
  // Both edits return the count after the change: Detach leaves 2 of 3 steps, Add makes it 3
  // again. The new step therefore takes the third line of the listing.
  EXPECT_EQ(other.Add(new TPrgCode(pcDeleteSelect, 3)), 3);
  // A null name saves to the file opened above, which the third program then reads.
  ASSERT_EQ(other.SaveAs(nullptr), 1);
  TPrgVcl third(nullptr);
  ASSERT_EQ(third.OpenReplacing(Path("part.aut").c_str()), 1);
  EXPECT_EQ(PrgListLines(&third),
            (std::vector<std::string>{kRecordedLines[0], kRecordedLines[1], "刪除資料 3 "}));
  EXPECT_TRUE(script->Calls().empty());
}

TEST_F(PrgVclTest, OpenAppendsAndOpenReplacingReplaces) {
  TPrgVcl prg(nullptr);
  Record(prg);
  ASSERT_EQ(prg.SaveAs(Path("p.aut").c_str()), 1);
  ASSERT_EQ(prg.Open(nullptr), 1);  // the last file again, behind what is held
  // Three steps held and three read from the file.
  EXPECT_EQ(prg.GetItemNo(), 6);
  // Index 2 is the last step of the three-step file, so it still names a step after the
  // replacement.
  prg.SetRunIndex(2);
  ASSERT_EQ(prg.OpenReplacing(nullptr), 1);
  EXPECT_EQ(PrgListLines(&prg), kRecordedLines);
  EXPECT_EQ(prg.GetRunIndex(), 2);  // as across Flush and Open
}

TEST_F(PrgVclTest, AFileThatCannotBeReadIsReportedAndChangesNothing) {
  TPrgVcl source(nullptr);
  Record(source);
  ASSERT_EQ(source.SaveAs(Path("good.aut").c_str()), 1);
  const std::string good = ReadFile(Path("good.aut"));
  // Only the last three bytes go, so the start of the file is still intact and reading fails at
  // its end.
  WriteFile(Path("cut.aut"), good.substr(0, good.size() - 3));
  WriteFile(Path("foreign.aut"), std::string("Meskora 9.99") + std::string(400, '\0'));
  std::string huge = good;
  // Overwriting bytes in place keeps the length, so the count is all that disagrees with the rest
  // of the file.
  huge[20 + 324] = '\xFF';  // the step count far beyond the bytes left
  huge[20 + 324 + 1] = '\xFF';
  WriteFile(Path("huge.aut"), huge);
  WriteFile(Path("empty.aut"), "");

  struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"missing", Path("missing.aut")},       {"truncated", Path("cut.aut")},
      {"other version", Path("foreign.aut")}, {"count beyond the data", Path("huge.aut")},
      {"empty", Path("empty.aut")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each bad file is tried on a new program both ways, since appending and replacing must
    // equally leave the held data alone.
    for (bool replacing : {false, true}) {
      TPrgVcl prg(nullptr);
      prg.Add(new TPrgCode(pcZoomAll));
      ASSERT_EQ(prg.SaveAs(Path("held.aut").c_str()), 1);
      // Set after the save, so the name exists only in memory: clearing the form or reading
      // held.aut again would lose it.
      prg.GetFile()->FormData.SetField(TFormData::fdInspector, "王小明");
      // The script is shared by all the turns of the loop; without this, a box from an earlier
      // turn could pass for the one expected now.
      script->ClearCalls();
      ExpectFailureBox();
      EXPECT_EQ(replacing ? prg.OpenReplacing(c.name.c_str()) : prg.Open(c.name.c_str()), 0);
      CheckFailureBoxShown();
      EXPECT_EQ(PrgListLines(&prg), std::vector<std::string>{"顯示全部 "});
      EXPECT_EQ(*prg.GetFile()->GetField(TFormData::fdInspector), "王小明");
      EXPECT_EQ(prg.GetFile()->FilePath, Path("held.aut"));  // a later save goes where it went
    }
  }
}

TEST_F(PrgVclTest, AFailedSaveIsReportedAndKeepsTheFileAndTheProgram) {
  TPrgVcl prg(nullptr);
  Record(prg);
  ASSERT_EQ(prg.SaveAs(Path("keep.aut").c_str()), 1);
  const std::string before = ReadFile(Path("keep.aut"));

  ExpectFailureBox();
  EXPECT_EQ(prg.SaveAs(Path("no/such/folder/x").c_str()), 0);
  CheckFailureBoxShown();
  EXPECT_EQ(prg.GetFile()->FilePath, Path("keep.aut"));
  EXPECT_EQ(PrgListLines(&prg), kRecordedLines);

  // The target is a folder: nothing can be renamed over it.
  std::filesystem::create_directory(Path("taken.aut"));
  ExpectFailureBox();
  EXPECT_EQ(prg.SaveAs(Path("taken.aut").c_str()), 0);
  CheckFailureBoxShown();
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.aut")));

  TPrgVcl fresh(nullptr);
  ExpectFailureBox();
  EXPECT_EQ(fresh.SaveAs(nullptr), 0);  // no file yet
  CheckFailureBoxShown();
  // Compared last, so the bytes are proven unchanged after all three failed saves.
  EXPECT_EQ(ReadFile(Path("keep.aut")), before);
}

TEST_F(PrgVclTest, StepsByIndexAndTheRunningStep) {
  TPrgVcl prg(nullptr);
  Record(prg);
  const int n = prg.GetItemNo();
  EXPECT_EQ(prg.GetPrgCode(-1), nullptr);
  EXPECT_EQ(prg.GetPrgCode(n), nullptr);
  EXPECT_EQ(prg.GetPrgCode(n - 1)->GetValue(0), pcICircle);

  // With three steps the valid indexes are 0 to 2. Past the end, a single run stops at -1 and a
  // cycling one restarts at 0; index 7 also goes to 0, not to 7 mod 3 = 1. A stopped program stays
  // stopped even when cycling.
  struct {
    int runIndex;
    bool cycle;
    int code;  // of the step given, 0 for none
    int runAfter;
  } cases[] = {
      {-1, false, 0, -1}, {-1, true, 0, -1},         {0, false, pcInputData, 0}, {2, true, pcICircle, 2},
      {3, false, 0, -1},  {3, true, pcInputData, 0}, {7, true, pcInputData, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "run index " << c.runIndex << " cycle " << c.cycle);
    prg.SetRunIndex(c.runIndex);
    prg.SetIsCycleRun(c.cycle);
    // This call itself moves the run index, so the index and the run state are read only after it.
    TPrgCode* code = prg.GetRunningPrgCode();
    EXPECT_EQ(code ? code->GetValue(0) : 0, c.code);
    EXPECT_EQ(prg.GetRunIndex(), c.runAfter);
    EXPECT_EQ(prg.GetIsRun(), c.runAfter != -1);
  }

  // An empty cycling program gives no step.
  prg.Flush();
  // Cycling is still on from the last case, so going back to the first step must cope with there
  // being none.
  prg.SetRunIndex(0);
  EXPECT_EQ(prg.GetRunningPrgCode(), nullptr);
}

TEST_F(PrgVclTest, EditsOfTheProgram) {
  TPrgVcl prg(nullptr);
  EXPECT_EQ(prg.Add(nullptr), 0);  // a hole would make every later save fail
  EXPECT_EQ(prg.GetItemNo(), 0);
  Record(prg);
  EXPECT_EQ(prg.Detach(-1), -1);
  EXPECT_EQ(prg.Detach(3), -1);
  // The remaining count of 2 also shows that the two refused calls above removed nothing.
  EXPECT_EQ(prg.Detach(0), 2);
  EXPECT_EQ(PrgListLines(&prg), (std::vector<std::string>{kRecordedLines[1], kRecordedLines[2]}));
  prg.SetRunIndex(1);
  prg.Flush();
  EXPECT_EQ(prg.GetItemNo(), 0);
  // Flush drops the steps but leaves the run index, which may then point past the end until
  // GetRunningPrgCode next settles it.
  EXPECT_EQ(prg.GetRunIndex(), 1);
  EXPECT_TRUE(PrgListLines(&prg).empty());
  EXPECT_TRUE(PrgListLines(nullptr).empty());
}

}  // namespace

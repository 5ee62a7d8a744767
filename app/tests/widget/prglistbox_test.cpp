/*
 * Checks a list box that shows the steps of a TPrgVcl program as text lines, with the last line
 * selected after a refresh or an added line. The tests change the program and then either rebuild
 * the list with RefreshList or follow the change by hand with AddLine and RemoveLastLine. They
 * also destroy the program and the list box in either order to check the link between them, and
 * take a program through saving and opening.
 */
#include "app/prglistbox.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/ui/dialogs.h"

namespace {

QStringList Lines(const QListWidget& list) {
  QStringList lines;
  for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
  return lines;
}

TEST(PrgListBox, ShowsEveryStepWithItsName) {
  TPrgVcl prg(nullptr);
  TPrgListBox list;
  list.RefreshList();  // no link: nothing
  EXPECT_EQ(list.count(), 0);
  list.SetPrgVcl(&prg);
  EXPECT_EQ(list.GetPrgVcl(), &prg);
  list.RefreshList();  // an empty program
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.GetItemIndex(), -1);
  EXPECT_TRUE(list.selectedItems().isEmpty());

  prg.Add(new TPrgCode(pcDeleteAll));
  prg.Add(new TPrgCode(pcPastRead, 2, 1));
  // Floats are listed with three decimals and integers plainly, each followed by a blank: 10.0f
  // becomes "10.000 " and 640 becomes "640 ".
  prg.Add(new TPrgCode(pcSetWorld, 0.0f, 1.0f, 10.0f, 11.0f, 640, 480));
  prg.Add(new TPrgCode(pcImagePoint, 1.0f, 2.0f));
  list.RefreshList();
  EXPECT_EQ(Lines(list), (QStringList{"清空資料 ", "記憶呼出 2 1 ",
                                      "顯示範圍 0.000 1.000 10.000 11.000 640 480 ", "影像點 1.000 2.000 "}));
  EXPECT_EQ(list.GetItemIndex(), 3);

  // A refresh replaces the lines, never adds to them.
  prg.Detach(0);
  list.RefreshList();
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(0)->text(), "記憶呼出 2 1 ");
  EXPECT_EQ(list.GetItemIndex(), 2);
}

TEST(PrgListBox, RecordedAndDeletedStepsMoveTheSelection) {
  TPrgListBox list;
  list.AddLine("a");
  list.AddLine("b");
  EXPECT_EQ(list.GetItemIndex(), 1);
  list.RemoveLastLine();
  EXPECT_EQ(Lines(list), QStringList{"a"});
  EXPECT_EQ(list.GetItemIndex(), 0);
  list.RemoveLastLine();
  list.RemoveLastLine();  // nothing left to remove
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.GetItemIndex(), -1);
  list.AddLine("c");
  // Row 5 does not exist, and the result is no selection (-1) rather than the nearest row.
  list.SetItemIndex(5);
  EXPECT_EQ(list.GetItemIndex(), -1);
}

TEST(PrgListBox, TheLinkIsClearedWhenTheProgramGoes) {
  TComponent form(nullptr);
  auto* prg = new TPrgVcl(&form);
  prg->Add(new TPrgCode(pcZoomAll));
  TPrgListBox list;
  list.SetPrgVcl(prg);
  // The program goes before its owner and before the list box. The link must be cleared, or
  // RefreshList would read a deleted object.
  delete prg;
  EXPECT_EQ(list.GetPrgVcl(), nullptr);
  list.RefreshList();
  EXPECT_EQ(list.count(), 0);

  // And the other way: a list box that goes first leaves no link behind.
  TPrgVcl kept(nullptr);
  {
    auto other = std::make_unique<TPrgListBox>();
    other->SetPrgVcl(&kept);
    auto relinked = std::make_unique<TPrgListBox>();
    relinked->SetPrgVcl(&kept);
    // The block ends with one list box unlinked and the other still linked, and kept outlives
    // both, so its own destruction must not reach for either.
    relinked->SetPrgVcl(nullptr);
  }
}


// The main window's road: open a file into the list, delete the last step,
// record one, save, and open what was saved.
TEST(PrgListBox, AProgramIsOpenedListedEditedAndSaved) {
  TScriptedDialogsScope script;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString() + "/job.aut";
  {
    TPrgVcl recorded(nullptr);
    recorded.Add(new TPrgCode(pcInputData, short(7), 0));
    recorded.Add(new TPrgCode(pcForceInput));
    recorded.Add(new TPrgCode(pcCancelInput));
    ASSERT_EQ(recorded.SaveAs(path.c_str()), 1);
  }
  TPrgVcl prg(nullptr);
  TPrgListBox list;
  list.SetPrgVcl(&prg);
  ASSERT_EQ(prg.OpenReplacing(path.c_str()), 1);
  list.RefreshList();
  EXPECT_EQ(Lines(list), (QStringList{"資料設定  線 [H] ", "請輸入一點 ", "取消輸入 "}));

  // The program and the list are edited separately and must stay in step: each loses its last
  // entry, then each gains the new one at index 2.
  prg.Detach(prg.GetItemNo() - 1);
  list.RemoveLastLine();
  auto* step = new TPrgCode(pcLeastNo, 5, short(7));
  prg.Add(step);
  list.AddLine(step->GetText());
  EXPECT_EQ(list.GetItemIndex(), 2);
  // With no name given, the program is saved to the path it was opened from, which is read again
  // below.
  ASSERT_EQ(prg.SaveAs(nullptr), 1);

  TPrgVcl reopened(nullptr);
  list.SetPrgVcl(&reopened);
  ASSERT_EQ(reopened.OpenReplacing(path.c_str()), 1);
  // The lines are taken before the refresh, so the comparison shows that a rebuild from the
  // reopened program changes none of them.
  const QStringList shown = Lines(list);
  list.RefreshList();
  EXPECT_EQ(Lines(list), shown);
  EXPECT_EQ(Lines(list).last(), "回歸點數 5 線 ");
  EXPECT_TRUE(script->Calls().empty());
}

}  // namespace

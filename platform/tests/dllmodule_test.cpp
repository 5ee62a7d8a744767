/*
 * Checks a binding that opens its library on demand: Open loads the file, then calls the
 * subclass's Resolve, which fills function pointers by export name. A failed load shows a message
 * box and does not reach Resolve. The dialogs are scripted, so a test queues the answer before a
 * box can appear and inspects the recorded call afterwards.
 */
#include "platform/win32/dllmodule.h"

#include <gtest/gtest.h>

#include "platform/ui/dialogs.h"

namespace {
// A binding as the kit devices write them: entry points by name.
class TKitModule : public TDLLModule {
 public:
  explicit TKitModule(const std::string& file) : TDLLModule(file, "Kit") {}
  int (*KitOpenBoard)(int) = nullptr;
  int (*KitBoardCount)() = nullptr;
  int (*KitMissing)() = nullptr;
  int Resolves = 0;
  bool Resolve() override {
    ++Resolves;
    Bind(KitOpenBoard, "KitOpenBoard");
    Bind(KitBoardCount, "KitBoardCount");
    Bind(KitMissing, "KitMissing");
    // One required entry decides success: KitMissing stays null and Open still succeeds.
    return KitOpenBoard != nullptr;
  }
};

// The cast is unchecked, so Dialogs() must already refer to the scripted kind when a test calls
// this.
TScriptedDialogs& Scripted() { return static_cast<TScriptedDialogs&>(Dialogs()); }
}  // namespace

TEST(DLLModule, OpensOnceAndResolvesOnce) {
  TKitModule kit("MeskoraKit.DLL");
  EXPECT_FALSE(kit.IsLoaded());
  EXPECT_EQ(kit.GetFileName(), "MeskoraKit.DLL");
  EXPECT_EQ(kit.GetModuleName(), "Kit");
  ASSERT_TRUE(kit.Open());
  ASSERT_NE(kit.KitBoardCount, nullptr);
  EXPECT_EQ(kit.KitBoardCount(), 4);
  EXPECT_EQ(kit.KitMissing, nullptr);  // a missing name stays null
  EXPECT_TRUE(kit.Open());
  EXPECT_TRUE(kit.Load());
  EXPECT_EQ(kit.Resolves, 1);
}

TEST(DLLModule, MissingLibraryIsReportedByFileNameEveryTime) {
  Scripted().ClearCalls();
  TKitModule kit("picolo32.DLL");
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Each round queues its own answer, since a failed Open is tried afresh and shows a new box.
    Scripted().ExpectMessageBox(IDOK);
    EXPECT_FALSE(kit.Open());
    EXPECT_FALSE(kit.IsLoaded());
    const auto& box = Scripted().LastCall();
    EXPECT_EQ(box.Kind, TScriptedDialogs::TCall::ckMessageBox);
    EXPECT_EQ(box.Caption, "picolo32.DLL");
    EXPECT_EQ(box.Text.rfind("Load Library failed !", 0), 0u) << box.Text;
    EXPECT_NE(box.Text.find("libpicolo32.so"), std::string::npos) << box.Text;
    EXPECT_EQ(box.Flags, unsigned(MB_OK | MB_ICONWARNING));
  }
  EXPECT_EQ(Scripted().Calls().size(), 2u);
  EXPECT_EQ(kit.Resolves, 0);
}

TEST(DLLModule, DestroyingUnloadsOnlyWhatWasLoaded) {
  // Never loaded: nothing to unload, no box.
  { TKitModule idle("picolo32.DLL"); }
  // Two bindings share the one loaded copy; the survivor keeps working after
  // the other is destroyed.
  TKitModule a("MeskoraKit.DLL");
  ASSERT_TRUE(a.Open());
  const int first = a.KitOpenBoard(1);
  {
    TKitModule b("MeskoraKit.DLL");
    ASSERT_TRUE(b.Open());
    // With first = 101, b gets 202 here and a gets 303 below: the results run on across both
    // bindings.
    EXPECT_EQ(b.KitOpenBoard(2), first + 100 + 1);
  }
  EXPECT_EQ(a.KitOpenBoard(3), first + 200 + 2);
}

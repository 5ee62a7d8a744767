// The one session reset in a program that links every library: the state
// of the libraries above the core is reset through the resets they add.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "geometry/base/session.h"
#include "imaging/imgtabs.h"
#include "platform/portio/simportbus.h"
#include "readout/cards.h"
#include "readout/machine.h"
#include "spc/advice.h"
#include "spc/tableblocks.h"
#include "spc/users.h"
#include "video/overlay.h"

namespace {

class SessionLayersTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
};

// Two tables of one colour each, b 20 units right of a: they overlap from
// x = 20 to 39, where the table that answered last answers again.
struct TTwoTables {
  TImgTabs Tabs;
  TTwoTables() {
    Add(TRGBPixel(10, 20, 30));
    Add(TRGBPixel(200, 100, 50))->SetMapPos(0, 29, 20, 0);
    Tabs.WorldRange();
  }
  TImgTab* Add(TRGBPixel c) {
    TImgTab* t = Tabs.AddTable();
    t->Picture = TBmp24(40, 30, 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) t->Picture.Rows()[y][x] = c;
    t->SetResolution(1, 1);
    return t;
  }
  bool OverlapFromFirst() { return Tabs.ColourAt(30, 5) == TRGBPixel(10, 20, 30); }
};

TEST_F(SessionLayersTest, OneResetBringsEveryLayerBack) {
  TTwoTables tables;
  TSimPortBus bus;
  bus.Memory[0x303] = 0xAA;  // an ES-AT03 that answers
  SetPortBus(&bus);
  struct {
    const char* what;
    std::function<void()> change;
    std::function<bool()> isStartUp;
  } parts[] = {
      // Before the account text changes: the system is made on its first use.
      {"user system", [] { SpcUserSystem().Users.Clear(), SpcUserSystem().Name = "x"; },
       [] {
         const TMySystem& s = SpcUserSystem();
         return s.Name.empty() && s.Users.GetCount() == 1 && s.Users.At(0).Name == "gantrylock";
       }},
      {"built-in account", [] { SetBuiltInAccountText("other"); },
       [] { return BuiltInAccountText() == "gantrylock"; }},
      {"working folder", [] { SetSpcWorkDir("/nowhere"); },
       [] { return SpcWorkDir() == std::filesystem::current_path().string(); }},
      {"guest user", [] { SpcGuestUser().Name = "x"; }, [] { return SpcGuestUser().Name == "guest"; }},
      {"advice holder", [] { HlpExpert().Reload(); }, [] { return !HlpExpert().Ca && !HlpExpert().CpP; }},
      {"canvas layout", [] { SetCanvasRowHeight(20), SetCanvasRowsPerPage(7); },
       [] { return GetCanvasRowHeight() == 13 && GetCanvasRowsPerPage() == 4095; }},
      {"table index", [&] { tables.Tabs.ColourAt(50, 5); }, [&] { return tables.OverlapFromFirst(); }},
      {"machine module", [] { SetFootSwitchKind(fsRS232), SetAxisEnabled(1, false); },
       [] { return GetFootSwitchKind() == fsNone && IsAxisEnabled(1); }},
      {"card module", [&] { ASSERT_TRUE(OpenEsAt03001(0)); }, [] { return HeldEsAt03() == nullptr; }},
      {"live overlay", [] { LiveOverlay().SelectOverlayPattern(opCROSS); },
       [] { return LiveOverlay().OverlayPattern() == opNO; }},
  };
  for (const auto& p : parts) {
    ASSERT_TRUE(p.isStartUp()) << p.what << " before the change";
    p.change();
    ASSERT_FALSE(p.isStartUp()) << p.what << " did not change";
  }
  ResetSession();
  for (const auto& p : parts) EXPECT_TRUE(p.isStartUp()) << p.what;
  SetPortBus(nullptr);
}

// After a reset the user system is made on its next use, as at start-up:
// an account text set in between (the settings file is read after the
// reset) is the built-in user's.
TEST_F(SessionLayersTest, UserSystemIsMadeOnItsFirstUseAfterAReset) {
  SpcUserSystem().Name = "before";
  ResetSession();
  SetBuiltInAccountText("keeper");
  const TMySystem& s = SpcUserSystem();
  EXPECT_TRUE(s.Name.empty());
  ASSERT_EQ(s.Users.GetCount(), 1);
  EXPECT_EQ(s.Users.At(0).Name, "keeper");
  EXPECT_EQ(&SpcUserSystem(), &s);
}

}  // namespace

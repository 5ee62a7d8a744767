/*
 * Exercises the process-wide SolidPens table: the pens in entries 12 to 18, the named entries that
 * share some of those pens, and the integer switches kept beside them. The tests change pens,
 * entries and switches in place, so the fixture resets the session around each one. InitSolidPens
 * is checked as the way back to the start-up state, and TSolidPenSwap as a replacement of one
 * entry that lasts for a scope. AsVertex is tested without the fixture, since it is only given a
 * point.
 */
#include "core/draw/pens.h"

#include <gtest/gtest.h>

#include "core/session/session.h"
#include "platform/diag/diagnostics.h"

namespace {

// The palette is process-wide: every test starts and ends at start-up state.
class SolidPensTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCoreSession(); }
  void TearDown() override { ResetCoreSession(); }
};

TEST_F(SolidPensTest, StartUpPaletteHasSevenThinSolidPens) {
  const struct {
    int entry;
    TColor color;
  } pens[] = {{12, 0x00FF00}, {13, 0x0000FF}, {14, 0xFF0000}, {15, 0x000000},
              {16, 0xC8C8C8}, {17, 0xFFFFFF}, {18, 0xFF00FF}};
  for (const auto& p : pens) {
    // An ASSERT, because the next lines dereference the pen and a null entry would crash the run.
    ASSERT_NE(SolidPens[p.entry], nullptr) << p.entry;
    EXPECT_EQ(SolidPens[p.entry]->Color, p.color) << p.entry;
    EXPECT_EQ(SolidPens[p.entry]->Width, 0) << p.entry;
    EXPECT_EQ(SolidPens[p.entry]->Style, psSolid) << p.entry;
  }
  // Seven distinct pens.
  for (int a = 12; a <= 18; ++a)
    for (int b = a + 1; b <= 18; ++b) EXPECT_NE(SolidPens[a], SolidPens[b]) << a << " " << b;
  EXPECT_EQ(SolidPens.Switch(spConstituents), 1);
  EXPECT_EQ(GetSolidDrawMark(), 1);
  EXPECT_EQ(GetSolidDrawConstituents(), 1);
}

TEST_F(SolidPensTest, FeaturePensShareThePensOfTheirColours) {
  // These compare pointers: both entries must hold the same pen object, not two pens of equal
  // colour.
  EXPECT_EQ(SolidPens[spNormal], SolidPens[spBlue]);
  EXPECT_EQ(SolidPens[spConstruction], SolidPens[spGreen]);
  EXPECT_EQ(SolidPens[spSelected], SolidPens[spRed]);
  // Changing the colour of one changes the other.
  SolidPens[spNormal]->Color = clYellow;
  EXPECT_EQ(SolidPens[spBlue]->Color, clYellow);
}

TEST_F(SolidPensTest, InitPutsBackPensEntriesAndSwitches) {
  SolidPens[spBlue]->Color = clAqua;
  // Redirects the entry itself, where the line above changed a pen in place. InitSolidPens has to
  // undo both kinds of change.
  SolidPens[spNormal] = SolidPens[spMagenta];
  SetSolidDrawMark(0);
  SolidPens.Switch(spConstituents) = 0;
  InitSolidPens();
  EXPECT_EQ(SolidPens[spBlue]->Color, 0xFF0000);
  EXPECT_EQ(SolidPens[spNormal], SolidPens[spBlue]);
  EXPECT_EQ(GetSolidDrawMark(), 1);
  EXPECT_EQ(GetSolidDrawConstituents(), 1);
}

TEST_F(SolidPensTest, DrawMarkSwitchIsEntry23) {
  SetSolidDrawMark(0);
  EXPECT_EQ(GetSolidDrawMark(), 0);
  EXPECT_EQ(SolidPens.Switch(spDrawMark), 0);
  // Clearing one switch must not touch the other.
  EXPECT_EQ(SolidPens.Switch(spConstituents), 1);
  SetSolidDrawMark(1);
  EXPECT_EQ(GetSolidDrawMark(), 1);
}

// A construction drawing a construction among its inputs: each swap puts back
// what it found, innermost first.
TEST_F(SolidPensTest, NestedSwapsRestoreInReverseOrder) {
  mTPen* normal = SolidPens[spNormal];
  {
    TSolidPenSwap outer(spNormal, SolidPens[spGreen]);
    EXPECT_EQ(SolidPens[spNormal], SolidPens[spGreen]);
    {
      TSolidPenSwap inner(spNormal, SolidPens[spMagenta]);
      EXPECT_EQ(SolidPens[spNormal], SolidPens[spMagenta]);
    }
    EXPECT_EQ(SolidPens[spNormal], SolidPens[spGreen]);
  }
  EXPECT_EQ(SolidPens[spNormal], normal);
}

TEST_F(SolidPensTest, EntryOutsideThePaletteIsReportedAndGivesTheNormalPen) {
  TDiagCapture diag;
  // 11 lies just below the first pen, and 22 is a switch number, so it is no pen either. The five
  // bad reads give exactly five reports, which shows that reading spNormal adds none.
  for (int bad : {0, 11, 22, 24, -5}) EXPECT_EQ(SolidPens[bad], SolidPens[spNormal]) << bad;
  EXPECT_EQ(diag.Count("Error in SolidPens entry. "), 5);
  // A switch number that is not 22 or 23 is reported too.
  SolidPens.Switch(19);
  EXPECT_EQ(diag.Count("Error in SolidPens entry. "), 6);
}

TEST(AsVertex, GivesTheThreeCoordinatesInOrder) {
  const TPoint3D p(1.5f, -2.25f, 3.0f);
  const float* v = AsVertex(p);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], -2.25f);
  EXPECT_EQ(v[2], 3.0f);
}

}  // namespace

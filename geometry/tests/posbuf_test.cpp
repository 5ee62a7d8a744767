#include "geometry/input/posbuf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "core/maths/transform.h"
#include "geometry/base/session.h"
#include "platform/ui/dialogs.h"

namespace {

TMatrix Rows(int rows, int cols, std::initializer_list<double> values) {
  TMatrix m(rows, cols);
  auto it = values.begin();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = *it++;
  return m;
}

TMatrix Identity() {
  TMatrix m(4, 4);
  m.Identity();
  return m;
}

struct TPos {
  float x, y, z;
};

TPos Workpiece() {
  TPos p;
  GetWorkpiecePosition(&p.x, &p.y, &p.z);
  return p;
}

// Machine coordinates, seen through the identity transform.
TPos Machine() {
  TMatrix keep = GetCurrentMatrix();
  SetCurrentMatrix(Identity());
  TPos p = Workpiece();
  SetCurrentMatrix(keep);
  return p;
}

class PositionBuffer : public ::testing::Test {
 protected:
  void SetUp() override { ResetSession(); }
  void TearDown() override { ResetSession(); }
  // X table: readings (0, 10, 20) -> true values (0, 10.1, 20.3).
  void InstallXTable() {
    InstallCompensationTables(Rows(1, 3, {0, 10, 20}), Rows(1, 3, {0, 10.1, 20.3}));
  }
  TScriptedDialogsScope script;
};

TEST_F(PositionBuffer, FirstReadingAppliesAndRepeatsAreIgnored) {
  EXPECT_EQ(GetAxisRawValue(0), std::numeric_limits<float>::max());
  SetWorkpieceAxis(0, 7);     // marks whether a reading was applied
  SetAxisRawValue(0, 0.0f);   // differs from the start value: applied
  EXPECT_EQ(Workpiece().x, 0);
  SetWorkpieceAxis(0, 7);
  SetAxisRawValue(0, 0.0f);   // same value again: nothing
  EXPECT_EQ(Workpiece().x, 7);
  // Not a position at all: a NaN, or an infinity a device reply decodes to.
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    SetAxisRawValue(0, bad);
    EXPECT_EQ(GetAxisRawValue(0), 0.0f) << bad;
    EXPECT_EQ(Workpiece().x, 7) << bad;
  }
  SetAxisRawValue(0, 0.5f);
  EXPECT_EQ(GetAxisRawValue(0), 0.5f);
  EXPECT_EQ(Workpiece().x, 0.5f);
}

TEST_F(PositionBuffer, CompensationIsPiecewiseLinearInsideTheTable) {
  InstallXTable();
  ASSERT_TRUE(IsCompensationEnabled());
  struct {
    float reading;
    double expect;
  } cases[] = {
      {5, 5.05}, {10, 10.1}, {20, 20.3}, {25, 25}, {-1, -1}, {0, 0}, {15, 15.2},
      {19.5f, 10.1 + 10.2 * 0.95},  // the last interval
  };
  for (const auto& c : cases)
    EXPECT_NEAR(double(CompensateAxis(0, c.reading)), c.expect, 1e-12) << c.reading;
  // Axes without a row and readings that compare to nothing pass through.
  EXPECT_EQ(double(CompensateAxis(1, 5)), 5.0);
  EXPECT_TRUE(std::isnan(double(CompensateAxis(0, std::nanf("")))));
}

TEST_F(PositionBuffer, CompensationAppliesToReadingAndZero) {
  InstallXTable();
  SetAxisRawValue(0, 10);
  ZeroAxisHere(0);
  EXPECT_EQ(Workpiece().x, 0);
  SetAxisRawValue(0, 20);
  EXPECT_NEAR(Machine().x, 20.3 - 10.1, 1e-5);
  EXPECT_FLOAT_EQ(Machine().x, float(20.3) - float(10.1));
}

TEST_F(PositionBuffer, InvalidTablesLeaveCompensationOff) {
  struct {
    const char* what;
    TMatrix readings, corrected;
  } cases[] = {
      {"one column", Rows(1, 1, {0}), Rows(1, 1, {0})},
      {"more columns", Rows(1, 2, {0, 10}), Rows(1, 3, {0, 10, 20})},
      {"more rows", Rows(1, 2, {0, 10}), Rows(2, 2, {0, 10, 0, 10})},
      {"empty", TMatrix(), TMatrix()},
  };
  for (auto& c : cases) {
    InstallXTable();  // a valid pair first: the invalid one must remove it
    ASSERT_TRUE(IsCompensationEnabled());
    InstallCompensationTables(c.readings, c.corrected);
    EXPECT_FALSE(IsCompensationEnabled()) << c.what;
    TMatrix r = Rows(1, 1, {9}), k = Rows(1, 1, {9});
    GetCompensationTables(r, k);
    EXPECT_TRUE(r.IsEmpty() && k.IsEmpty()) << c.what;
    SetAxisRawValue(0, 15 + float(&c - cases));
    EXPECT_EQ(Workpiece().x, 15 + float(&c - cases)) << c.what;  // uncompensated
  }
  InstallXTable();
  TMatrix r, k;
  GetCompensationTables(r, k);
  ASSERT_EQ(r.GetCols(), 3);
  EXPECT_EQ(k[0][2], 20.3);
}

TEST_F(PositionBuffer, AxisScaleReversesAndIsUsedFromTheNextReading) {
  SetAxisSigns(TPoint3D(1, -1, 2));
  TPoint3D s;
  GetAxisSigns(s);
  EXPECT_EQ(s.y, -1);
  SetAxisRawValue(1, 4);
  SetAxisRawValue(2, 1.5f);
  EXPECT_EQ(Workpiece().y, -4);
  EXPECT_EQ(Workpiece().z, 3);
  SetAxisSigns(TPoint3D(1, 1, 1));  // not recomputed now
  EXPECT_EQ(Workpiece().y, -4);
  SetAxisRawValue(1, 5);
  EXPECT_EQ(Workpiece().y, 5);
}

TEST_F(PositionBuffer, TransformAndPresetGoBothWays) {
  SetAxisRawValue(0, 10);
  SetAxisRawValue(1, 0);
  SetAxisRawValue(2, 0);
  ASSERT_TRUE(SetCurrentMatrix(MatrixTranslate(-10, 0, 0)));
  EXPECT_EQ(Workpiece().x, 0);
  SetWorkpieceAxis(0, 5);
  EXPECT_EQ(Workpiece().x, 5);
  EXPECT_EQ(Machine().x, 15);

  // A rotation by 90 degrees about Z: machine (0, 2, 0) is workpiece (-2, 0, 0).
  ResetPositionBuffer();
  SetAxisRawValue(0, 0);
  SetAxisRawValue(1, 2);
  SetAxisRawValue(2, 0);
  ASSERT_TRUE(SetCurrentMatrix(MatrixRotateZ(float(3.14159265358979323846 / 2))));
  EXPECT_NEAR(Workpiece().x, -2, 1e-6);
  EXPECT_NEAR(Workpiece().y, 0, 1e-6);
  SetWorkpieceAxis(1, 3);  // preset workpiece y: machine x moves
  TPos m = Machine();
  EXPECT_NEAR(m.x, 3, 1e-6);
  EXPECT_NEAR(m.y, 2, 1e-6);
}

TEST_F(PositionBuffer, TransformNeedingRowExchangeIsInverted) {
  // Swaps x and y: its first pivot is 0.
  TMatrix swap = Rows(4, 4, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  SetAxisRawValue(0, 1);
  SetAxisRawValue(1, 2);
  ASSERT_TRUE(SetCurrentMatrix(swap));
  EXPECT_EQ(Workpiece().x, 2);
  EXPECT_EQ(Workpiece().y, 1);
  SetWorkpieceAxis(0, 7);
  EXPECT_EQ(Machine().y, 7);
  EXPECT_EQ(Machine().x, 1);
}

TEST_F(PositionBuffer, FailedInversionKeepsThePreviousTransform) {
  SetAxisRawValue(0, 10);
  SetAxisRawValue(1, 20);
  SetAxisRawValue(2, 30);
  ASSERT_TRUE(SetCurrentMatrix(MatrixTranslate(-10, -20, -30)));
  TMatrix singular = MatrixScale(1, 0, 1);
  script->ExpectMessageBox(IDOK);
  EXPECT_FALSE(SetCurrentMatrix(singular));
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->Calls()[0].Text, "Matrix Inverse Error !! ");

  TMatrix cur = GetCurrentMatrix();
  EXPECT_EQ(cur[3][0], -10);
  EXPECT_EQ(cur[1][1], 1);
  EXPECT_EQ(Workpiece().y, 0);
  SetWorkpieceAxis(1, 1);  // the preset still goes through the old inverse
  EXPECT_EQ(Machine().y, 21);
}

TEST_F(PositionBuffer, ZeroHereAndReset) {
  SetAxisRawValue(2, 12.5f);
  EXPECT_EQ(ZeroAxisHere(2), 1);
  EXPECT_EQ(Workpiece().z, 0);
  SetAxisRawValue(2, 13.5f);
  EXPECT_EQ(Workpiece().z, 1);
  EXPECT_EQ(ZeroAxisReset(2), 1);
  EXPECT_EQ(Workpiece().z, 13.5f);
}

// A preset is carried into the machine position only: the next reading that
// differs from the stored one places the axis from the raw value and zero
// offset again, so the keyed-in value is a transient position (as the
// readout's manual point input uses it), not a new zero.
TEST_F(PositionBuffer, PresetHoldsUntilTheStageMoves) {
  SetAxisRawValue(0, 2);
  SetWorkpieceAxis(0, 5);
  SetAxisRawValue(0, 2);  // same reading
  EXPECT_EQ(Workpiece().x, 5);
  SetAxisRawValue(0, 3);  // the stage moved
  EXPECT_EQ(Workpiece().x, 3);
}

TEST(PositionBufferThreads, ReadersNeverSeeAHalfDoneTransform) {
  ResetPositionBuffer();
  SetAxisRawValue(0, 0);
  SetAxisRawValue(1, 0);
  SetAxisRawValue(2, 0);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const TMatrix up = MatrixTranslate(1, 1, 1), down = MatrixTranslate(-1, -1, -1);
    for (int i = 0; i < 4000; ++i) {
      PosBuf().SetCurrentMatrix(i % 2 ? up : down);
      PosBuf().SetMachineAxis(i % 3, 0);
    }
    stop = true;
  });
  int mixed = 0, reads = 0;
  while (!stop) {
    float x, y, z;
    PosBuf().GetWorkpiecePosition(&x, &y, &z);
    if (!(x == y && y == z && (x == 1 || x == -1 || x == 0))) ++mixed;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(mixed, 0) << "of " << reads;
  ResetPositionBuffer();
}

// The readout thread applies readings while the main thread zeroes axes,
// changes scales and installs tables.
TEST(PositionBufferThreads, ReadingsFromAWorkerMeetMainThreadSettings) {
  ResetSession();
  std::atomic<bool> stop{false};
  std::thread readout([&] {
    for (int i = 0; !stop; ++i) SetAxisRawValue(i % 3, float(i % 100));
  });
  const TMatrix readings = Rows(3, 2, {0, 100, 0, 100, 0, 100});
  const TMatrix corrected = Rows(3, 2, {0, 100.5, 0, 100.5, 0, 100.5});
  for (int i = 0; i < 300; ++i) {
    ZeroAxisHere(i % 3);
    SetAxisSigns(TPoint3D(i % 2 ? -1.0f : 1.0f, 1, 1));
    if (i % 50 == 0) InstallCompensationTables(readings, corrected);
    if (i % 50 == 25) SetCompensationTables(TMatrix(), TMatrix());
    float x, y, z;
    GetWorkpiecePosition(&x, &y, &z);
    (void)GetAxisRawValue(i % 3);
  }
  stop = true;
  readout.join();
  // Whatever the interleaving, zeroing an axis here makes it read 0.
  SetAxisSigns(TPoint3D(1, 1, 1));
  for (int a = 0; a < 3; ++a) ZeroAxisHere(a);
  float x, y, z;
  GetWorkpiecePosition(&x, &y, &z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  ResetSession();
}

}  // namespace

#include "geometry/features/srectangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

class Rectangle : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    RegisterSRectangleSolids();
  }
};

const char* const FailText = "資料有誤 !!!\n無法找出此點 !!!";

void QueueAll(const std::vector<TPoint3D>& points) {
  for (const TPoint3D& p : points) PushInputPoint(p.x, p.y, p.z);
}

// The worked example: corners (12, 0), (12, 6), (-1, 6), (-1, 0).
const std::vector<TPoint3D> Example = {{0, 0, 0}, {10, 0, 0}, {12, 3, 0}, {5, 6, 0}, {-1, 2, 0}};

TEST_F(Rectangle, SidesCornersAndCentreFromFiveProbedPoints) {
  const float r2 = std::sqrt(2.0f);
  struct TCase {
    const char* what;
    std::vector<TPoint3D> probed;
    float width, height;
    TPoint3D centre;
    TPoint3D c1;  // the corner on the first and second sides
  } cases[] = {
      {"worked example", Example, 13, 6, {5.5f, 3, 0}, {12, 0, 0}},
      {"first two points close together",
       {{3, 0, 0}, {3.5f, 0, 0}, {12, 3, 0}, {5, 6, 0}, {-1, 2, 0}}, 13, 6, {5.5f, 3, 0}, {12, 0, 0}},
      {"probed the other way round",
       {{10, 0, 0}, {0, 0, 0}, {-1, 2, 0}, {5, 6, 0}, {12, 3, 0}}, 13, 6, {5.5f, 3, 0}, {-1, 0, 0}},
      {"second point on the first side",
       {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {5, 6, 0}, {-1, 2, 0}}, 13, 6, {5.5f, 3, 0}, {12, 0, 0}},
      // Sides along (1, -1) and (1, 1) from a corner at the origin: the
      // perpendicular through the second point is the line x = y.
      {"corner at the origin, sides at 45 degrees",
       {{8, -8, 0}, {2, -2, 0}, {2, 2, 0}, {9, -1, 0}, {12, -8, 0}}, 10 * r2, 4 * r2, {7, -3, 0},
       {0, 0, 0}},
      {"raised to z = 4",
       {{0, 0, 4}, {10, 0, 4}, {12, 3, 4}, {5, 6, 4}, {-1, 2, 4}}, 13, 6, {5.5f, 3, 4}, {12, 0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    QueueAll(c.probed);
    TSRectangle f;
    ASSERT_EQ(f.Calculate(), 1);
    EXPECT_NEAR(f.Width, c.width, 1e-4);
    EXPECT_NEAR(f.Height, c.height, 1e-4);
    EXPECT_NEAR(f.GetValue(8), c.width * c.height, 1e-3);
    ExpectNear3(f.Centre, c.centre);
    ASSERT_EQ(f.Sides.GetCount(), 4);
    ExpectNear3(f.Sides.GetItems()[0].End, c.c1);
    // The sides close around the rectangle.
    for (int k = 0; k < 4; ++k)
      ExpectNear3(f.Sides.GetItems()[k].End, f.Sides.GetItems()[(k + 1) % 4].Start, 0);
    EXPECT_EQ(f.Inputs.GetCount(), 5);
    EXPECT_EQ(GetInputPointCount(), 0);
  }
}

TEST_F(Rectangle, FailuresShowTheBoxAndEmptyNothing) {
  struct TCase {
    const char* what;
    std::vector<TPoint3D> probed;
    bool errorsOn;
  } cases[] = {
      {"three points only", {{0, 0, 0}, {10, 0, 0}, {12, 3, 0}}, true},
      {"first two points coincide", {{1, 1, 0}, {1, 1, 0}, {12, 3, 0}, {5, 6, 0}, {-1, 2, 0}}, true},
      // The third point's foot on the second side is the first corner:
      // the side built before it is not kept either.
      {"two corners coincide", {{0, 0, 0}, {10, 0, 0}, {12, 3, 0}, {5, 0, 0}, {-1, 2, 0}}, true},
      {"error boxes switched off", {{1, 1, 0}, {1, 1, 0}, {12, 3, 0}, {5, 6, 0}, {-1, 2, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    EnableCoreErrors(c.errorsOn);
    TSPoint recalled(9, 9, 9);
    AddToSolidMemory(&recalled);
    QueueAll(c.probed);
    if (c.probed.size() == 5) PushInputPoint(0, 0, 0);  // a sixth, not taken
    TScriptedDialogsScope script;
    if (c.errorsOn) script->ExpectMessageBox(IDOK);
    TSRectangle f;
    EXPECT_EQ(f.Calculate(), 2);
    ASSERT_EQ(script->Calls().size(), c.errorsOn ? 1u : 0u);
    if (c.errorsOn) {
      EXPECT_EQ(script->LastCall().Caption, "錯誤");
      EXPECT_EQ(script->LastCall().Text, FailText);
    }
    EXPECT_TRUE(f.Failed);
    EXPECT_EQ(f.Sides.GetCount(), 0);
    EXPECT_EQ(GetSolidMemoryCount(), 1);
    EXPECT_EQ(GetInputPointCount(), c.probed.size() < 5 ? 0 : 1);
  }
}

TEST_F(Rectangle, DocumentBuildsItFromFiveQueuedPoints) {
  TSolidObj doc;
  QueueAll({Example.begin(), Example.begin() + 4});
  EXPECT_EQ(doc.MeasureSolid(siRECTANGLE, false), nullptr);  // not enough yet
  EXPECT_EQ(GetInputPointCount(), 4);
  QueueAll({Example[4]});
  TSolid* f = doc.MeasureSolid(siRECTANGLE, false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), siRECTANGLE);
  EXPECT_EQ(f->GetName(), "點");
  EXPECT_FALSE(CanBuildSolidFromMemory(siRECTANGLE));
  EXPECT_EQ(GetSolidInputCount(siRECTANGLE), 5);
}

TEST_F(Rectangle, ValueLinesAndTheVerdictOnTheWidth) {
  QueueAll(Example);
  TSRectangle f;
  ASSERT_EQ(f.Calculate(), 1);
  // The diagonals (-13, 6) and (-13, -6) meet at 2 atan(6 / 13).
  const double a = 2 * std::atan2(6.0, 13.0) * 180 / std::numbers::pi;
  EXPECT_NEAR(f.GetValue(3), a, 1e-3);
  EXPECT_NEAR(f.GetValue(4), 180 - a, 1e-3);
  EXPECT_EQ(f.GetValueCount(), 9);
  EXPECT_EQ(f.GetValue(9), 0);
  EXPECT_EQ(f.GetValueText(9), "");
  EXPECT_EQ(f.GetValuesText(),
            "X  5.500 Y  3.000 Z  0.000 角度49.550 補角130.450 補角310.450 "
            "寬 13.000 高 6.000 面積 78.000 ");
  struct {
    float nominal, lower, upper;
    const char* last;
  } cases[] = {
      {0, 0, 0, "面積 78.000"},
      {13, 12.9f, 13.1f, "面積 78.000合格"},
      {13, 12.9f, 12.95f, "面積 78.000不合格"},
      {78, 77.9f, 78.1f, "面積 78.000不合格"},  // the width is judged, not the area
  };
  for (const auto& c : cases) {
    f.Nominal = c.nominal, f.Lower = c.lower, f.Upper = c.upper;
    EXPECT_EQ(f.GetValueText(8), c.last);
    EXPECT_EQ(f.GetValueText(6), "寬 13.000");
  }
}

TEST_F(Rectangle, CalculationAndReloadShowTheSameTexts) {
  // A document showing degrees-minutes-seconds: the angle lines of a new
  // rectangle follow it as those of a reloaded one do.
  TSolidObj doc;
  doc.SetUnit(unMM, 0);
  QueueAll({{1, 2, 0}, {7, 5, 0}, {9, 2, 0}, {3, 4, 0}, {0, 4, 0}});
  TSolid* f = doc.MeasureSolid(siRECTANGLE, false);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->GetValueText(3).find('\''), std::string::npos);
  const std::string body = DocumentBody(doc);
  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItem(0)->GetValuesText(), f->GetValuesText());
}

// ---- records -------------------------------------------------------------------

TEST_F(Rectangle, RecordIsTheInputPoints) {
  QueueAll(Example);
  TSRectangle f;
  ASSERT_EQ(f.Calculate(), 1);
  TRecordBytes want;
  want.I16(unMM).I16(1).I16(5);
  for (const TPoint3D& p : Example) want.Point(p.x, p.y, p.z);
  EXPECT_EQ(Hex(Saved(f)), Hex(want.Bytes));

  // Sides, sizes and centre are rebuilt on reading, also in another unit.
  TRecordBytes inch;
  inch.I16(unINCH).I16(1).I16(5);
  for (const TPoint3D& p : Example) inch.Point(p.x, p.y, p.z, unINCH);
  TSRectangle g;
  std::istringstream is(inch.Bytes);
  ASSERT_EQ(g.Load(is), 1);
  EXPECT_EQ(g.LengthUnit, unINCH);
  EXPECT_EQ(g.Sides.GetCount(), 4);
  g.SetUnit(unMM, 1);
  EXPECT_NEAR(g.Width, 13 * 25.4, 1e-3);
  EXPECT_NEAR(g.Height, 6 * 25.4, 1e-3);
  ExpectNear3(g.Centre, {5.5f * 25.4f, 3 * 25.4f, 0}, 1e-3f);
  ExpectNear3(g.Inputs.GetItems()[4], {-25.4f, 2 * 25.4f, 0}, 1e-4f);
  ExpectNear3(g.Sides.GetItems()[1].End, {12 * 25.4f, 6 * 25.4f, 0}, 1e-3f);

  std::ostringstream dxf;
  EXPECT_EQ(f.WriteDxf(dxf), 1);
  EXPECT_EQ(dxf.str(), "  0\nPOINT\n  8\n0\n 10\n5.5\n 20\n3\n 30\n0\n");
}

TEST_F(Rectangle, BodyRoundTripsByteForByteInAnyCoordinateSystem) {
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved);
    ResetFeatureState();
    TSolidObj doc;
    QueueAll(Example);
    ASSERT_NE(doc.MeasureSolid(siRECTANGLE, false), nullptr);
    QueueAll({{2, 1, 0}, {2, 9, 0}, {6, 11, 0}, {4, 8, 0}, {-3, 5, 0}});
    ASSERT_NE(doc.MeasureSolid(siRECTANGLE, false), nullptr);
    if (moved) doc.Transform(MatrixRotateZ(0.6f) * MatrixTranslate(4, -7, 1));
    const std::string body = DocumentBody(doc);
    TSolidObj back;
    std::istringstream is(body);
    ASSERT_EQ(back.Load(is), 1);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
    if (!moved) {
      for (int i = 0; i < 2; ++i)
          EXPECT_EQ(back.GetItem(i)->GetValuesText(), doc.GetItem(i)->GetValuesText());
    }
  }
}

TEST_F(Rectangle, DamagedRecordsAreRefusedAndTheRectangleKept) {
  QueueAll(Example);
  TSRectangle f;
  ASSERT_EQ(f.Calculate(), 1);
  ExpectEveryCutRecordRefused(f);
  TSRectangle other = f;
  other.Transform(MatrixTranslate(100, 0, 0));
  const std::string kept = Saved(other);
  for (int count : {4, 0, -1, 6, 30000}) {
    SCOPED_TRACE(count);
    TRecordBytes bad;
    bad.I16(unMM).I16(1).I16(count);
    for (const TPoint3D& p : Example) bad.Point(p.x, p.y, p.z);
    std::istringstream is(bad.Bytes);
    EXPECT_EQ(other.Load(is), 0);
    EXPECT_EQ(Saved(other), kept);
  }
  // Stored points that do not make a rectangle are read quietly (any box
  // would fail the test) and keep their place in the document.
  TRecordBytes flat;
  flat.I16(unMM).I16(1).I16(5);
  for (int k = 0; k < 5; ++k) flat.Point(1, 1, 0);
  TSPoint recalled;
  AddToSolidMemory(&recalled);
  std::istringstream is(flat.Bytes);
  TSRectangle g;
  EXPECT_EQ(g.Load(is), 1);
  EXPECT_EQ(g.Inputs.GetCount(), 5);
  EXPECT_EQ(GetSolidMemoryCount(), 1);
}

// A failed calculation leaves nothing of itself: no sizes, no centre, no
// values, the same after saving and reading the record back, and a later
// good calculation takes everything anew.
TEST_F(Rectangle, FailedCalculationClearsEveryValueAndStaysFailedWhenReread) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto with = [](int k, TPoint3D p) {
    std::vector<TPoint3D> v = Example;
    v[k] = p;
    return v;
  };
  struct TCase {
    const char* what;
    tagLengthUnit unit;
    std::vector<TPoint3D> probed;
  } cases[] = {
      // Squares of the coordinates overflow the float range.
      {"one point at 4.7e24 um", unUM, with(2, {4.7e24f, 3, 0})},
      {"first point far out", unMM, with(0, {-3e20f, 1e20f, 0})},
      {"an infinite coordinate", unMM, with(3, {5, inf, 0})},
      {"a negative infinite z", unMM, with(1, {10, 0, -inf})},
      {"a NaN coordinate", unMM, with(4, {nan, 2, 0})},
      {"all five points the same", unMM, std::vector<TPoint3D>(5, TPoint3D(1, 1, 0))},
      {"all on one line", unMM, {{0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {5, 0, 0}, {-1, 0, 0}}},
      {"two corners coincide", unMM, {{0, 0, 0}, {10, 0, 0}, {12, 3, 0}, {5, 0, 0}, {-1, 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    TDefaultUnitScope unit(c.unit);
    // A good calculation first, so that stale values would show.
    TSRectangle f;
    QueueAll(Example);
    ASSERT_EQ(f.Calculate(), 1);
    ASSERT_FALSE(f.Failed);
    const int values = f.GetValueCount();

    QueueAll(c.probed);
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(f.Calculate(), 2);
    EXPECT_EQ(script->Calls().size(), 1u);
    auto expectCleared = [](TSRectangle& r, const char* when) {
      SCOPED_TRACE(when);
      EXPECT_TRUE(r.Failed);
      EXPECT_EQ(r.GetValueCount(), 0);
      EXPECT_EQ(r.GetValuesText(), "");
      EXPECT_EQ(r.GetValueText(6), "");
      EXPECT_EQ(r.Width, 0.0f);
      EXPECT_EQ(r.Height, 0.0f);
      EXPECT_EQ(r.Sides.GetCount(), 0);
      ExpectNear3(r.Centre, {0, 0, 0}, 0);
      std::ostringstream dxf;
      EXPECT_EQ(r.WriteDxf(dxf), 0);
      EXPECT_EQ(dxf.str(), "");
      // Nothing to offer to constructions either.
      EXPECT_EQ(r.RegisterChild(0), 0);
      EXPECT_EQ(GetSolidMemoryCount(), 0);
    };
    expectCleared(f, "calculated");
    EXPECT_EQ(f.Inputs.GetCount(), 5);

    // The record holds the probed points, bit for bit, and reads back as
    // the same failed rectangle; so does a copy.
    const std::string record = Saved(f);
    TRecordBytes want;
    want.I16(c.unit).I16(1).I16(5);
    for (const TPoint3D& p : c.probed) want.Point(p.x, p.y, p.z, c.unit);
    EXPECT_EQ(Hex(record), Hex(want.Bytes));
    TSRectangle back;
    std::istringstream is(record);
    ASSERT_EQ(back.Load(is), 1);
    expectCleared(back, "read back");
    EXPECT_EQ(Hex(Saved(back)), Hex(record));
    std::unique_ptr<TSolid> copy(back.Clone());
    EXPECT_EQ(copy->GetValueCount(), 0);

    // A unit change scales nothing into being.
    back.SetUnit(unINCH, 1);
    expectCleared(back, "in another unit");

    // The next good points make a whole rectangle again.
    QueueAll(Example);
    ASSERT_EQ(f.Calculate(), 1);
    EXPECT_FALSE(f.Failed);
    EXPECT_EQ(f.GetValueCount(), values);
    EXPECT_NEAR(f.Width, 13, 1e-4);
    EXPECT_EQ(f.Sides.GetCount(), 4);
  }
}

// A document that reads a failed rectangle keeps it with its points and
// no values, and writes the same body again.
TEST_F(Rectangle, DocumentKeepsAFailedRectangleWithoutValues) {
  TSolidObj doc;
  QueueAll(Example);
  ASSERT_NE(doc.MeasureSolid(siRECTANGLE, false), nullptr);
  const std::string good = DocumentBody(doc);
  // The same document with the rectangle's third point far out.
  TSolidObj probe;
  {
    std::istringstream is(good);
    ASSERT_EQ(probe.Load(is), 1);
  }
  auto* r = dynamic_cast<TSRectangle*>(probe.GetItem(0));
  ASSERT_NE(r, nullptr);
  r->Inputs.GetItems()[2].x = 4.7e24f;
  EXPECT_EQ(r->CalcRectangle(), 2);
  const std::string body = DocumentBody(probe);
  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItem(0)->GetValueCount(), 0);
  EXPECT_EQ(back.GetItem(0)->GetValuesText(), "");
  EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
  // Measuring from such points makes no feature at all.
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  QueueAll({Example[0], Example[1], {4.7e24f, 3, 0}, Example[3], Example[4]});
  EXPECT_EQ(doc.MeasureSolid(siRECTANGLE, false), nullptr);
  EXPECT_EQ(doc.GetCount(), 1);
}

// ---- moving, units ----------------------------------------------------------------

TEST_F(Rectangle, RigidMotionKeepsTheValues) {
  std::mt19937 rng(12);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int n = 0; n < 200; ++n) {
    // A rectangle of w x h with a corner at the origin, probed along its
    // sides, then moved by a random rigid motion.
    const float w = u(1, 80), h = u(1, 80);
    const std::vector<TPoint3D> local = {
        {u(0, w / 3), 0, 0}, {u(w / 2, w), 0, 0}, {w, u(0, h), 0}, {u(0, w), h, 0}, {0, u(0, h), 0}};
    const TMatrix move = MatrixRotateZ(u(-3.14f, 3.14f)) * MatrixTranslate(u(-100, 100), u(-100, 100), u(-5, 5));
    ResetFeatureState();
    QueueAll(local);
    TSRectangle still;
    ASSERT_EQ(still.Calculate(), 1);
    for (const TPoint3D& p : local) {
      const TPoint3D q = TransformPoint(p, move);
      PushInputPoint(q.x, q.y, q.z);
    }
    TSRectangle moved;
    ASSERT_EQ(moved.Calculate(), 1) << n;
    const float tol = 2e-5f * (w + h + 200);
    EXPECT_NEAR(moved.Width, w, tol) << n;
    EXPECT_NEAR(moved.Height, h, tol) << n;
    EXPECT_NEAR(moved.GetValue(8), still.GetValue(8), tol * (w + h)) << n;
    EXPECT_NEAR(moved.GetValue(3), still.GetValue(3), 2e-2) << n;
    // The corners come from line forms, whose intercepts lie far out for
    // sides nearly along an axis; the centre of a slim rectangle lies where
    // nearly parallel diagonals cross.
    const float across = tol * (w / h + h / w);
    ExpectNear3(moved.Centre, TransformPoint(TPoint3D(w / 2, h / 2, 0), move), across);

    // Moving the feature itself moves every part and keeps the values.
    still.Transform(move);
    ExpectNear3(still.Centre, moved.Centre, across);
    ExpectNear3(still.Sides.GetItems()[2].Start, moved.Sides.GetItems()[2].Start, tol);
    EXPECT_NEAR(still.Width, w, tol);
  }
}

TEST_F(Rectangle, UnitChangeScalesEveryLength) {
  QueueAll(Example);
  TSRectangle f;
  ASSERT_EQ(f.Calculate(), 1);
  const float angle = static_cast<float>(f.GetValue(3));
  f.SetUnit(unINCH, 1);
  EXPECT_EQ(f.LengthUnit, unINCH);
  EXPECT_NEAR(f.Width, 13 / 25.4, 1e-5);
  EXPECT_NEAR(f.Height, 6 / 25.4, 1e-5);
  ExpectNear3(f.Centre, {5.5f / 25.4f, 3 / 25.4f, 0}, 1e-5f);
  EXPECT_NEAR(f.Sides.GetItems()[0].Length, 13 / 25.4, 1e-5);
  ExpectNear3(f.Inputs.GetItems()[1], {10 / 25.4f, 0, 0}, 1e-5f);
  EXPECT_FLOAT_EQ(static_cast<float>(f.GetValue(3)), angle);
  const TPoint3D hi = f.GetMaxCorner(), lo = f.GetMinCorner();
  ExpectNear3(hi, {12 / 25.4f, 6 / 25.4f, 0}, 1e-5f);
  ExpectNear3(lo, {-1 / 25.4f, 0, 0}, 1e-5f);
}

// ---- children, drawing -------------------------------------------------------------

TEST_F(Rectangle, ChildrenAreNumberedBothWays) {
  QueueAll(Example);
  TSRectangle f;
  ASSERT_EQ(f.Calculate(), 1);
  // The rectangle offers itself as its centre point, to memory and queue.
  EXPECT_EQ(f.RegisterChild(0), 1);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_EQ(SolidMemory.GetItems()[0], static_cast<TSolid*>(&f.Centre));
  ASSERT_EQ(GetInputPointCount(), 1);
  float x, y, z;
  PopInputPoint(&x, &y, &z);
  ExpectNear3(TPoint3D(x, y, z), {5.5f, 3, 0}, 0);

  // Input points, the centre with its parts, each side with its ends.
  const int numbered = 5 + 1 + f.Centre.GetChildCount() + 4 * 3;
  for (int i = 1; i <= numbered; ++i) {
    ClearSolidMemory();
    f.RegisterChild(i);
    ASSERT_EQ(GetSolidMemoryCount(), 1) << i;
    EXPECT_EQ(f.IndexOfChild(SolidMemory.GetItems()[0]), i) << i;
  }
  EXPECT_EQ(f.IndexOfChild(static_cast<TSolid*>(&f.Inputs.GetItems()[2])), 3);
  EXPECT_EQ(f.IndexOfChild(static_cast<TSolid*>(&f.Sides.GetItems()[0])),
            5 + 1 + f.Centre.GetChildCount() + 1);
  ClearSolidMemory();
  EXPECT_EQ(f.RegisterChild(numbered + 1), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 0);

  // A recalled centre goes with its rectangle.
  TSolidObj doc;
  doc.Add(f.Clone());
  doc.GetItem(0)->RegisterChild(0);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  doc.Delete(0);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
}

TEST_F(Rectangle, DrawsSidesPointsAndCentre) {
  // Corners (150, 20), (150, 100), (10, 100), (10, 20); centre (80, 60).
  const std::vector<TPoint3D> probed = {
      {20, 20, 0}, {120, 20, 0}, {150, 50, 0}, {80, 100, 0}, {10, 60, 0}};
  for (int constituents : {1, 0}) {
    SCOPED_TRACE(constituents);
    ResetFeatureState();
    QueueAll(probed);
    TSRectangle f;
    ASSERT_EQ(f.Calculate(), 1);
    SolidPens.Switch(spConstituents) = constituents;
    TPicture pic;
    f.Draw(&pic.World);
    EXPECT_EQ(pic.At(80, 62), PenColor(spNormal));  // the centre's cross
    f.DrawMap(&pic.Map);
    EXPECT_EQ(pic.Map.GetCell(TPoint(80, 60)), static_cast<TSolid*>(&f.Centre));
    if (constituents) {
      EXPECT_EQ(pic.At(100, 100), PenColor(spBlue));   // a side
      EXPECT_EQ(pic.At(20, 22), PenColor(spGreen));    // an input point's cross
      const TSolid* picked = pic.Map.FindSolid(TPoint(150, 70));
      EXPECT_EQ(f.IndexOfChild(picked), 5 + 1 + f.Centre.GetChildCount() + 1 + 3);  // S2
    } else {
      EXPECT_EQ(pic.CountOf(PenColor(spGreen)), 0);
      EXPECT_EQ(pic.At(100, 100), clWhite);
      EXPECT_EQ(pic.Map.FindSolid(TPoint(150, 70)), nullptr);
    }
    // Selected: the centre shows the selection pen.
    f.State = 1;
    TPicture sel;
    f.Draw(&sel.World);
    EXPECT_EQ(sel.At(80, 62), PenColor(spSelected));
  }
}

TEST_F(Rectangle, NumberIsWrittenAtTheCentre) {
  QueueAll({{20, 20, 0}, {120, 20, 0}, {150, 50, 0}, {80, 100, 0}, {10, 60, 0}});
  TSRectangle f;
  ASSERT_EQ(f.Calculate(), 1);
  TPicture pic;
  DrawSolidNumber(&pic.World, &f, 7);
  int inside = 0, outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (pic.At(x, y) != clWhite) (x >= 80 && x < 95 && y >= 60 && y < 85 ? inside : outside)++;
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

}  // namespace

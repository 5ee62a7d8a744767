/*
 * Checks two constructions: the midpoint of two points with their distance, and the point-to-line
 * feature, which drops a foot point onto a line and yields the distances V and H, a signed angle
 * and the midpoint between point and foot. Features are fed from the input queue, from the solid
 * memory or through a constructor, then read as values, texts, children, pixels and stored bytes.
 * Queue and memory are shared state, so what a calculation takes or leaves behind is checked along
 * with its result. BodyOf and Reload carry a feature through a whole document and back for the
 * record tests.
 */
#include "geometry/features/smidpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

class Midpoint : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // The record tests rebuild features from type numbers, so registration has to be done before a
    // test body runs.
    RegisterSMidpointSolids();
  }
};

void ExpectAt(const TPoint3D& got, const TPoint3D& want, float tol = 1e-5f) {
  // The tolerance is absolute and applies to each coordinate by itself; a tolerance of 0 demands
  // equal values.
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The document body of one feature (a clone), and that body read back.
std::string BodyOf(TSolid& f) {
  TSolidObj doc;
  // The document receives a clone, so the caller's feature, often a local variable, stays with the
  // caller.
  doc.Add(f.Clone());
  std::ostringstream os;
  EXPECT_EQ(doc.Save(os), 1);
  return os.str();
}

std::unique_ptr<TSolidObj> Reload(const std::string& body, int count = 1) {
  // A failed read is reported but does not stop the test, and the document is returned in either
  // case.
  auto doc = std::make_unique<TSolidObj>();
  std::istringstream is(body);
  EXPECT_EQ(doc->Load(is), 1);
  EXPECT_EQ(doc->GetCount(), count);
  return doc;
}

// ---- TSMidPP ------------------------------------------------------------------

TEST_F(Midpoint, MidpointOfTwoQueuedPoints) {
  // The midpoint of (0, 0) and (3, 4) is (1.5, 2), and the distance is sqrt(9 + 16) = 5.
  Queue({TPoint3D(0, 0, 0), TPoint3D(3, 4, 0), TPoint3D(9, 9, 9)});
  TSMidPP m;
  ASSERT_EQ(m.Calculate(), 1);
  ExpectAt(m, {1.5f, 2, 0});
  EXPECT_EQ(GetInputPointCount(), 1);  // two taken, the third left
  EXPECT_EQ(m.GetValuesText(), "X  1.500 Y  2.000 Z  0.000 長 5.000 ");

  m.Nominal = 5;
  // Lower and Upper are absolute limits, not deviations from Nominal: 5 passes between 4.9 and 5.1
  // and fails once Upper is 4.95.
  m.Lower = 4.9f;
  m.Upper = 5.1f;
  EXPECT_EQ(m.GetValueText(3), "長 5.000合格");
  m.Upper = 4.95f;
  EXPECT_EQ(m.GetValueText(3), "長 5.000不合格");

  // The change from millimetres to inches has to reach the distance and both input points as well
  // as the midpoint. A part left out would no longer agree with the others.
  m.SetUnit(unINCH, 1);
  EXPECT_NEAR(m.Distance, 5 / 25.4, 1e-6);
  ExpectAt(m.Second, {3 / 25.4f, 4 / 25.4f, 0});
  EXPECT_NEAR(m.x, 1.5 / 25.4, 1e-6);

  TSMidPP short_;  // only (9, 9, 9) is left
  EXPECT_EQ(short_.Calculate(), 2);  // silently: the queue ran out
  // The single remaining point was taken although the calculation failed; it is not put back.
  EXPECT_EQ(GetInputPointCount(), 0);
}

TEST_F(Midpoint, MidpointRecordIsThreePointRecords) {
  TSMidPP m;
  Queue({TPoint3D(1, 2, 3), TPoint3D(3, 6, 9)});
  ASSERT_EQ(m.Calculate(), 1);
  // The result comes first and then the two inputs in the order of measuring. The distance is not
  // stored and has to follow from the points on reading.
  const std::string golden =
      TRecordBytes().Point(2, 4, 6).Point(1, 2, 3).Point(3, 6, 9).Bytes;
  EXPECT_EQ(Hex(Saved(m)), Hex(golden));
}

// ---- TSMidPLin ----------------------------------------------------------------

struct TFootCase {
  const char* what;
  TPoint3D p;
  TPoint3D foot, mid;
  // Here v is the distance from the point to its foot, and h the distance from the line's start to
  // the foot. Both are positive on either side.
  float v, h, angleValue;
  // A null text skips both angle checks, so the -1 given as angleValue in that case is never
  // compared.
  const char* angleText;
};

TEST_F(Midpoint, FootPointDistancesAndAngle) {
  // For (2, 3) and a line along the x axis the foot is (2, 0), the midpoint (2, 1.5), V = 3, H = 2
  // and the angle atan2(3, 2) = 56.310. On the other side the angle is -56.310, which the value
  // shows as 360 - 56.310 = 303.690. Feet at x = 12 and x = -4 show that the foot is not held
  // between the line's ends.
  const TFootCase cases[] = {
      {"left of the line", {2, 3, 0}, {2, 0, 0}, {2, 1.5f, 0}, 3, 2, 56.310f, "度56.310"},
      {"right: the value wraps, the text is signed", {2, -3, 0}, {2, 0, 0}, {2, -1.5f, 0}, 3,
       2, 303.690f, "度-56.310"},
      {"beyond the end", {12, 1, 0}, {12, 0, 0}, {12, 0.5f, 0}, 1, 12, 4.764f, "度4.764"},
      {"behind the start", {-4, 2, 0}, {-4, 0, 0}, {-4, 1, 0}, 2, 4, 153.435f, "度153.435"},
      // V and H are distances in the XY plane.
      {"above the plane", {2, 3, 5}, {2, 0, 0}, {2, 1.5f, 2.5f}, 3, 2, -1, nullptr},
  };
  const TSLine line = Seg({0, 0, 0}, {10, 0, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    // The point is taken from the queue first, then the start and the end of the line.
    Queue({c.p, line.Start, line.End});
    TSMidPLin f;
    ASSERT_EQ(f.Calculate(), 1);
    ExpectAt(f.Foot, c.foot);
    ExpectAt(f, c.mid);
    EXPECT_NEAR(f.GetValue(3), c.v, 1e-5);
    EXPECT_NEAR(f.GetValue(4), c.h, 1e-5);
    if (c.angleText) {
      EXPECT_NEAR(f.GetValue(5), c.angleValue, 1e-3);
      EXPECT_EQ(f.GetValueText(5), c.angleText);
    }
    ExpectAt(f.StartLine.End, c.p, 0);
    ExpectAt(f.FootLine.Start, c.foot);
  }
}

TEST_F(Midpoint, ValueLinesAndTheVerdictOnTheSignedAngle) {
  TSMidPLin f(TSPoint(2, -3, 0), Seg({0, 0, 0}, {10, 0, 0}));
  EXPECT_EQ(f.GetValuesText(),
            "X  2.000 Y  -1.500 Z  0.000 V 3.000 H 2.000 度-56.310 ");
  f.DecimalDegrees = 0;
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the minutes and seconds open.
  EXPECT_EQ(f.GetValueText(5).rfind("度-56.", 0), 0u) << f.GetValueText(5);
  EXPECT_NE(f.GetValueText(5), "度-56.310");
  f.DecimalDegrees = 1;
  // The band is on the signed angle in radians: -0.983.
  f.Nominal = -1;
  f.Lower = -1.0f;
  f.Upper = -0.9f;
  EXPECT_EQ(f.GetValueText(5), "度-56.310合格");
  EXPECT_EQ(f.GetValueText(4), "H 2.000");
  // The value 303.69 degrees is 5.30 radians and would fit between 5 and 6. The signed angle of
  // -0.983 does not, so the failing verdict shows which of the two is judged.
  f.Lower = 5.0f;
  f.Upper = 6.0f;  // 303.69 in degrees would pass a band on the value
  EXPECT_EQ(f.GetValueText(5), "度-56.310不合格");
  EXPECT_EQ(f.GetValueText(6), "");
}

TEST_F(Midpoint, RecalledLineAndPointStayInTheMemory) {
  // The line runs up the y axis, so the foot of (4, 5) is (0, 5) and V is 4.
  TSLine line = Seg({0, 0, 0}, {0, 10, 0});
  TSPoint point(4, 5, 0);
  point.Nominal = 7;  // the copy takes the point's whole state
  AddToSolidMemory(&line);
  point.Register();  // also queues the point's coordinates
  TSMidPLin f;
  EXPECT_TRUE(f.CanBuildFromMemory());
  ASSERT_EQ(f.Calculate(), 1);
  ExpectAt(f.Foot, {0, 5, 0});
  EXPECT_EQ(f.V, 4);
  EXPECT_EQ(f.Point.Nominal, 7);
  EXPECT_EQ(GetSolidMemoryCount(), 2);
  EXPECT_EQ(GetInputPointCount(), 1);  // the memory served; the queue was not used
}

TEST_F(Midpoint, ZeroLengthLineIsAClearErrorWithoutDivision) {
  // A stored line whose ends coincide can be recalled like any other.
  TSLine dot = Seg({3, 3, 0}, {3, 3, 0});
  TSPoint point(5, 1, 0);
  AddToSolidMemory(&dot);
  point.Register();
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  TSMidPLin f;
  EXPECT_EQ(f.Calculate(), 2);
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->LastCall().Text, "兩點相同");
  EXPECT_EQ(script->LastCall().Caption, "ERROR");
  // Registering the point had also queued its coordinates. A failure clears them away, while the
  // successful recall in the test before leaves them in the queue.
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 2);  // what was recalled stays recalled
  // A division by the line's length of 0 would leave infinities or NaN in the values.
  for (int i = 0; i < f.GetValueCount(); ++i) EXPECT_TRUE(std::isfinite(f.GetValue(i))) << i;
}

TEST_F(Midpoint, FootPointOfAZeroLengthLineIsDefined) {
  TSMidPLin f(TSPoint(4, 4, 0), Seg({1, 0, 0}, {1, 0, 0}));
  // The result 2 reports the failure, but the parts still get usable values: the foot falls on the
  // line's start (1, 0), V is the distance to (4, 4), sqrt(9 + 16) = 5, H and the angle are 0, and
  // the midpoint is (2.5, 2).
  EXPECT_EQ(f.CalcFootPoint(), 2);
  ExpectAt(f.Foot, {1, 0, 0});
  EXPECT_EQ(f.V, 5);
  EXPECT_EQ(f.H, 0);
  EXPECT_EQ(f.Angle.GetValue(), 0);
  ExpectAt(f, {2.5f, 2, 0});
}

TEST_F(Midpoint, MissingInputsFailSilently) {
  TSMidPLin f;
  // These two points serve as the point and the line's start. Both are used up, and no box is
  // scripted because none is expected.
  Queue({TPoint3D(1, 1, 0), TPoint3D(2, 2, 0)});  // the line's end is missing
  EXPECT_EQ(f.Calculate(), 2);
  EXPECT_EQ(GetInputPointCount(), 0);
}

TEST_F(Midpoint, ChildrenAreNumberedBothWays) {
  TSMidPLin f(TSPoint(2, 3, 0), Seg({0, 0, 0}, {10, 0, 0}));
  const int n = f.GetChildCount();
  // Five parts, three of them lines, and two ends for each line make 11 children.
  EXPECT_EQ(n, 5 + 3 * 2);
  for (int i = 1; i <= n; ++i) {
    ClearSolidMemory();
    EXPECT_EQ(f.RegisterChild(i), 1) << i;
    ASSERT_EQ(GetSolidMemoryCount(), 1) << i;
    EXPECT_EQ(f.IndexOfChild(SolidMemory.GetItems()[0]), i) << i;
  }
  ClearSolidMemory();
  // Past the last child nothing is registered and the result is 0, so a caller can tell that the
  // number was too high.
  EXPECT_EQ(f.RegisterChild(n + 1), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(f.IndexOfChild(&f), 0);

  TSMidPP m;
  EXPECT_EQ(m.GetChildCount(), 2);
  EXPECT_EQ(m.IndexOfChild(static_cast<TSolid*>(&m.Second)), 2);
  EXPECT_EQ(m.RegisterChild(3), 0);
}

TEST_F(Midpoint, TransformMovesEveryPartAndKeepsTheValues) {
  TSMidPLin f(TSPoint(2, 3, 0), Seg({0, 0, 0}, {10, 0, 0}));
  // The text is cut at V because the coordinates before it change with the movement, while V, H
  // and the angle must not.
  const std::string before = f.GetValuesText().substr(f.GetValuesText().find('V'));
  f.Transform(MatrixRotateZ(0.5f) * MatrixTranslate(10, -4, 1));
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // The rotation acts first and the shift second: the foot (2, 0) turns to (2c, 2s) and then moves
  // by (10, -4, 1).
  ExpectAt(f.Foot, {2 * c + 10, 2 * s - 4, 1}, 1e-4f);
  ExpectAt(f.Line.End, {10 * c + 10, 10 * s - 4, 1}, 1e-4f);
  ExpectAt(f.FootLine.End, f.Point, 0);
  EXPECT_EQ(f.GetValuesText().substr(f.GetValuesText().find('V')), before);
  EXPECT_EQ(f.CalcFootPoint(), 1);  // and a new calculation agrees
  EXPECT_EQ(f.GetValuesText().substr(f.GetValuesText().find('V')), before);

  f.SetUnit(unUM, 1);
  EXPECT_NEAR(f.V, 3000, 1e-2);
  EXPECT_NEAR(f.H, 2000, 1e-2);
  EXPECT_NEAR(f.Point.x, (2 * c - 3 * s + 10) * 1000, 0.5);
}

TEST_F(Midpoint, DrawingShowsTheConstructionOnlyWhileSwitchedOn) {
  TPicture pic;
  // The foot is (60, 40) and the midpoint (60, 70). The pixels tested below lie on one line each
  // and clear of the midpoint's own mark.
  TSMidPLin f(TSPoint(60, 100, 0), Seg({20, 40, 0}, {180, 40, 0}));
  f.Draw(&pic.World);
  EXPECT_EQ(pic.At(100, 40), PenColor(spGreen));  // the line
  EXPECT_EQ(pic.At(60, 85), PenColor(spBlue));    // foot-to-point line
  EXPECT_EQ(pic.At(40, 70), PenColor(spGreen));   // start-to-point line
  f.DrawMap(&pic.Map);
  EXPECT_EQ(f.IndexOfChild(pic.Map.FindSolid(TPoint(140, 40))), 3);
  EXPECT_EQ(pic.Map.GetCell(TPoint(60, 70)), &f);  // the midpoint's square

  TPicture off;
  SolidPens.Switch(spConstituents) = 0;
  f.Draw(&off.World);
  f.DrawMap(&off.Map);
  EXPECT_EQ(off.CountOf(PenColor(spGreen)), 0);
  // With the construction switched off, the 10 by 10 square of the midpoint is what remains to be
  // picked, and the line can no longer be found on the map.
  EXPECT_EQ(off.CellsOf(&f), 100);
  EXPECT_EQ(off.Map.GetCell(TPoint(140, 40)), nullptr);
}

// ---- records ---------------------------------------------------------------------

TEST_F(Midpoint, ReloadShowsTheValuesOfTheCalculation) {
  // A point above the line's plane: V and H stay XY distances after reading.
  Queue({TPoint3D(2, 3, 5), TPoint3D(0, 0, 0), TPoint3D(10, 0, 0)});
  // In the plane V is 3, while the distance in space would be sqrt(9 + 25) = 5.83. A Load that
  // measured in space would change the text on reopening.
  TSMidPLin f;
  ASSERT_EQ(f.Calculate(), 1);
  Queue({TPoint3D(0.1f, 0.2f, 0.3f), TPoint3D(3.3f, -4.4f, 5.5f)});
  TSMidPP m;
  ASSERT_EQ(m.Calculate(), 1);
  for (TSolid* s : {static_cast<TSolid*>(&f), static_cast<TSolid*>(&m)}) {
    SCOPED_TRACE(s->GetType());
    const std::string body = BodyOf(*s);
    auto back = Reload(body);
    EXPECT_EQ(back->GetItem(0)->GetType(), s->GetType());
    EXPECT_EQ(back->GetItem(0)->GetValuesText(), s->GetValuesText());
    std::ostringstream again;
    ASSERT_EQ(back->Save(again), 1);
    EXPECT_EQ(Hex(again.str()), Hex(body));
  }
}

TEST_F(Midpoint, BodyIsByteStableInAnotherCoordinateSystem) {
  TSolidObj doc;
  Queue({TPoint3D(2, 3, 1), TPoint3D(0, 0, 1), TPoint3D(10, 1, 1)});
  ASSERT_NE(doc.MeasureSolid(siMIDPLIN, false), nullptr);
  Queue({TPoint3D(1, 2, 3), TPoint3D(-7, 5, 0.5f)});
  ASSERT_NE(doc.MeasureSolid(siMIDPP, false), nullptr);
  // Saving after a rotation puts uneven coordinates into the record, so rounding during Load would
  // change bytes in the second save.
  doc.Transform(MatrixRotateZ(0.3f) * MatrixTranslate(-5, 2, 0));
  std::ostringstream first;
  ASSERT_EQ(doc.Save(first), 1);
  auto back = Reload(first.str(), 2);
  std::ostringstream second;
  ASSERT_EQ(back->Save(second), 1);
  EXPECT_EQ(Hex(second.str()), Hex(first.str()));
}

TEST_F(Midpoint, DamagedRecordsAreRefusedAndTheFeatureKept) {
  TSMidPLin f(TSPoint(2, 3, 0), Seg({0, 0, 0}, {10, 0, 0}));
  TSMidPP m;
  Queue({TPoint3D(1, 2, 3), TPoint3D(3, 6, 9)});
  ASSERT_EQ(m.Calculate(), 1);
  ExpectEveryCutRecordRefused(f);
  ExpectEveryCutRecordRefused(m);
  // A line record whose count claims more points than there are.
  std::string bad = TRecordBytes().Point(1, 1, 0).Point(2, 3, 0).I16(unMM).I16(1).I16(900)
                        .Point(0, 0, 0).Point(10, 0, 0).Point(2, 0, 0).Bytes;
  std::istringstream is(bad);
  EXPECT_EQ(f.Load(is), 0);
  ExpectAt(f.Point, {2, 3, 0});
}

TEST_F(Midpoint, InchRecordsConvertEveryPartOnce) {
  // A point-to-line feature stored in inches, opened in millimetres.
  const std::string record = TRecordBytes()
                                 .Point(1, 0.5f, 0, unINCH)
                                 .Point(1, 1, 0, unINCH)
                                 .I16(unINCH).I16(1).I16(2)
                                 .Point(0, 0, 0, unINCH).Point(2, 0, 0, unINCH)
                                 .Point(1, 0, 0, unINCH)
                                 .Bytes;
  // The explicit lengths are needed because the literals contain zero bytes; without them the
  // string would end at the first one.
  std::string body = std::string("\x00\x02\x01\x00\x01\x00", 6) + std::string("\x03\x00", 2) +
                     record;
  auto doc = Reload(body);
  auto* f = dynamic_cast<TSMidPLin*>(doc->GetItem(0));
  ASSERT_NE(f, nullptr);
  // The point (1, 1) stands 1 inch above a line from 0 to 2, with its foot at x = 1, so V and H
  // are both 25.4. A part converted twice would show 645.16 instead, and one left out would show
  // 1.
  EXPECT_NEAR(f->V, 25.4, 1e-4);
  EXPECT_NEAR(f->H, 25.4, 1e-4);
  EXPECT_NEAR(f->Line.End.x, 50.8, 1e-4);
  EXPECT_NEAR(f->Point.y, 25.4, 1e-4);
  EXPECT_NEAR(f->y, 12.7, 1e-4);
}

}  // namespace

/*
 * Builds points from two lines, a line and a circle, or two circles, and checks the result as
 * coordinates, value texts, stored bytes, numbered children and pixels. Inputs reach a feature by
 * three routes: points waiting in the queue, features recalled from the solid memory, or a direct
 * SetInputs call. Queue and memory are shared by the whole session, so a test has to clear what an
 * earlier step left there before it measures. A failing calculation shows a message box, and the
 * tests that expect one script it beforehand. The record tests save a feature or a document, read
 * it back and compare bytes and values.
 */
#include "geometry/features/sintersect.h"

#include <gtest/gtest.h>

#include <cmath>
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

class Intersect : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // Registration follows the base set-up and comes before any test asks CreateSolid,
    // MeasureSolid or Load for one of these features by its type number.
    RegisterSIntersectSolids();
  }
};

// Two unit circles whose centres lie 1 apart cross at x = 0.5 and y = plus or minus sqrt(1 - 0.25)
// = 0.866, which is this value.
const float S3 = std::sqrt(3.0f) / 2.0f;

// A fitted circle through three of its points.
TSLeastCircle Fitted(TPoint3D c, float r) {
  // Points queued earlier would be taken into the fit, so they are dropped here. A caller must
  // therefore build its circles before it queues points of its own.
  ClearInputPoints();
  QueueCircle(c, r);
  TSLeastCircle k(3);
  // This has to be an EXPECT, because the ASSERT macros return without a value and do not compile
  // in a function that returns a circle.
  EXPECT_EQ(k.Calculate(), 1);
  return k;
}

// ---- TSLinLin -----------------------------------------------------------------

TEST_F(Intersect, LinesOfTheMemoryCrossAndStayRecalled) {
  // The first line lies on y = 2 and the second on x = 1, so they meet at (1, 2). The one added to
  // the memory first becomes First, as its end at x = 5 shows below.
  TSLine a = Seg({0, 2, 0}, {5, 2, 0});
  TSLine b = Seg({1, 0, 0}, {1, 5, 0});
  AddToSolidMemory(&a);
  AddToSolidMemory(&b);
  TSLinLin f;
  EXPECT_TRUE(f.CanBuildFromMemory());
  ASSERT_EQ(f.Calculate(), 1);
  ExpectNear3(f, {1, 2, 0});
  EXPECT_EQ(GetSolidMemoryCount(), 2);
  EXPECT_EQ(f.First.End.x, 5);
  a.End.x = 99;  // the feature holds copies
  EXPECT_EQ(f.First.End.x, 5);
}

TEST_F(Intersect, LinesFromTheQueue) {
  // Points are taken in pairs: the first two give the diagonal from (0, 0) to (4, 4), the next two
  // the one from (0, 4) to (4, 0), and these cross at (2, 2).
  Queue({TPoint3D(0, 0, 0), TPoint3D(4, 4, 0), TPoint3D(0, 4, 0), TPoint3D(4, 0, 0)});
  TSLinLin f;
  ASSERT_EQ(f.Calculate(), 1);
  ExpectNear3(f, {2, 2, 0});
  EXPECT_EQ(GetInputPointCount(), 0);
  Queue({TPoint3D(0, 0, 0), TPoint3D(4, 4, 0), TPoint3D(0, 4, 0)});
  TSLinLin g;
  EXPECT_EQ(g.Calculate(), 2);  // the fourth point is missing: no box
}

TEST_F(Intersect, FailuresShowTheirBoxAndKeepWhatWasRecalled) {
  struct TCase {
    const char* what;
    int type;
    bool recalled;
    const char* text;
  };
  const TCase cases[] = {
      {"parallel lines, queued", siLINLIN, false, "兩線無交點"},
      {"parallel lines, recalled", siLINLIN, true, "兩線無交點"},
      {"line passing the circle, queued", siLINCIR, false, "線圓無交點 !!!"},
      {"line passing the circle, recalled", siLINCIR, true, "線圓無交點 !!!"},
      {"concentric circles, queued", siCIRCIR, false, "兩圓無交點 !!!"},
      {"circles apart, recalled", siCIRCIR, true, "兩圓無交點 !!!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    // The inputs are chosen to miss each other: l1 and l2 are parallel and 1 apart, miss runs at y
    // = 3 above a unit circle about the origin, and k1 and k2 are unit circles 5 apart, which
    // leaves a gap of 3.
    TSLine l1 = Seg({0, 0, 0}, {1, 0, 0});
    TSLine l2 = Seg({0, 1, 0}, {1, 1, 0});
    TSLine miss = Seg({0, 3, 0}, {1, 3, 0});
    TSLeastCircle k1 = Fitted({0, 0, 0}, 1);
    TSLeastCircle k2 = Fitted({5, 0, 0}, 1);
    ClearInputPoints();
    TSPoint unrelated(9, 9, 9);
    // A point can serve none of these constructions. It sits in the memory so that the count at
    // the end tells whether the memory was kept or emptied.
    AddToSolidMemory(&unrelated);
    if (c.recalled) {
      TSolid* inputs[3][2] = {{&l1, &l2}, {&miss, &k1}, {&k1, &k2}};
      const int row = c.type == siLINLIN ? 0 : c.type == siLINCIR ? 1 : 2;
      for (TSolid* in : inputs[row]) AddToSolidMemory(in);
      // The recalled inputs do not need this point, yet the queue is expected to be empty after
      // the failure in the recalled cases too.
      Queue({TPoint3D(7, 7, 7)});
    } else if (c.type == siLINLIN) {
      Queue({l1.Start, l1.End, l2.Start, l2.End});
    } else if (c.type == siLINCIR) {
      Queue({miss.Start, miss.End});
      QueueCircle({0, 0, 0}, 1);
    } else {
      QueueCircle({0, 0, 0}, 1);
      // Radii 1 and 2 about the same centre never meet, a different way of failing from the
      // circles that lie apart in the recalled case.
      QueueCircle({0, 0, 0}, 2);
    }
    const int memory = GetSolidMemoryCount();
    std::unique_ptr<TSolid> f(CreateSolid(c.type, 0));
    ASSERT_NE(f, nullptr);
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(f->Calculate(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Text, c.text);
    EXPECT_EQ(script->LastCall().Caption, "ERROR");
    EXPECT_EQ(GetInputPointCount(), 0);
    // In a recalled case the memory keeps the unrelated point and the two inputs, 3 in all. When
    // the inputs came from the queue the failure leaves the memory empty, and the unrelated point
    // is gone as well.
    EXPECT_EQ(GetSolidMemoryCount(), c.recalled ? memory : 0);
    ExpectNear3(dynamic_cast<TSPoint&>(*f), {0, 0, 0}, 0);
  }
}

TEST_F(Intersect, AngleValuesAndTexts) {
  TSLinLin f;
  // The lines enclose 45 degrees. Value 4 is 180 - 45 = 135, value 5 is 360 - 45 = 315, and an
  // index past the last value gives 0.
  ASSERT_TRUE(f.SetInputs(Seg({0, 0, 0}, {1, 0, 0}), Seg({0, 0, 0}, {1, 1, 0})));
  EXPECT_NEAR(f.GetValue(3), 45, 1e-4);
  EXPECT_NEAR(f.GetValue(4), 135, 1e-4);
  EXPECT_NEAR(f.GetValue(5), 315, 1e-4);
  EXPECT_EQ(f.GetValue(6), 0);
  EXPECT_EQ(f.GetValuesText(),
            "X  0.000 Y  0.000 Z  0.000 角度45.000 補角135.000 補角315.000 ");
  f.DecimalDegrees = 0;
  EXPECT_EQ(f.GetValueText(3), "角度45.00'00\"");
  f.DecimalDegrees = 1;
  // The band judges the signed angle in radians, on the last line only.
  f.Nominal = 0.8f;
  // The angle of 45 degrees is 0.785 radians and lies between 0.7 and 0.8. With Upper at 0.75 it
  // falls outside, although the line that carries the verdict displays 315.
  f.Lower = 0.7f;
  f.Upper = 0.8f;
  EXPECT_EQ(f.GetValueText(5), "補角315.000合格");
  EXPECT_EQ(f.GetValueText(4), "補角135.000");
  f.Upper = 0.75f;
  EXPECT_EQ(f.GetValueText(5), "補角315.000不合格");

  // Clockwise: a negative angle, shown by size.
  ASSERT_TRUE(f.SetInputs(Seg({0, 0, 0}, {1, 0, 0}), Seg({0, 0, 0}, {1, -1, 0})));
  // The stored angle is about -45 degrees because the second line turns clockwise from the first.
  // Value 3 drops the sign, so code that needs the direction has to read Angle.
  EXPECT_LT(f.Angle.GetValue(), 0);
  EXPECT_NEAR(f.GetValue(3), 45, 1e-4);
}

TEST_F(Intersect, CalculationAndReloadShareTheProjectedAngle) {
  // The second line climbs: 45 degrees in the XY plane, 72.45 in space.
  const TSLine a = Seg({0, 0, 0}, {1, 0, 0});
  const TSLine b = Seg({0, 0, 0}, {1, 1, 3});
  TSLinLin f;
  ASSERT_TRUE(f.SetInputs(a, b));
  EXPECT_NEAR(f.GetValue(3), 45, 1e-4);
  TSolidObj doc;
  doc.Add(f.Clone());
  // The record holds the point and the two lines but no angle, so reading has to work the angle
  // out again. Should Load measure in space while SetInputs projects, the text would change from
  // 45 to 72.45 on reopening.
  const std::string body = DocumentBody(doc);
  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItem(0)->GetValuesText(), f.GetValuesText());

  // The constructor from two lines takes them as they are, and gives the
  // angle also for lines that do not meet.
  TSLinLin direct(a, b);
  // The directions are (1, 0, 0) and (1, 1, 3), so the cosine is 1 / sqrt(11) = 0.3015 and the
  // angle 72.45 degrees. This constructor does not project, unlike SetInputs.
  EXPECT_NEAR(direct.GetValue(3), std::acos(1 / std::sqrt(11.0)) * 180 / std::numbers::pi, 1e-3);
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  // The box appears and the point stays at the origin, but the object is still built and its angle
  // of 0 can be read.
  TSLinLin parallel(a, Seg({0, 1, 0}, {1, 1, 0}));
  EXPECT_EQ(script->LastCall().Text, "兩線無交點");
  EXPECT_NEAR(parallel.GetValue(3), 0, 1e-6);
  ExpectNear3(parallel, {0, 0, 0}, 0);
}

// ---- TSLinCir and TSCirCir ------------------------------------------------------

struct TLinCirCase {
  const char* what;
  TPoint3D a, b;
  TPoint3D first, second;
};

TEST_F(Intersect, LineAndCircle) {
  // The line's direction decides which solution comes first: the one further along it. Going from
  // x = -2 to 2 gives (1, 0) first, and the reverse gives (-1, 0). The third line stops at y = -4,
  // short of the circle, and still yields both points, so the line counts as endless.
  const TLinCirCase cases[] = {
      {"left to right", {-2, 0, 0}, {2, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
      {"right to left", {2, 0, 0}, {-2, 0, 0}, {-1, 0, 0}, {1, 0, 0}},
      {"upwards through the centre", {0, -5, 0}, {0, -4, 0}, {0, 1, 0}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    Queue({c.a, c.b});
    QueueCircle({0, 0, 0}, 1);
    TSLinCir f;
    // Set before the calculation so that the check on the second solution can show that it takes
    // over the display setting of the feature.
    f.DecimalDegrees = 0;
    ASSERT_EQ(f.Calculate(), 1);
    ExpectNear3(f, c.first);
    ASSERT_EQ(f.Intersections.GetCount(), 2);
    ExpectNear3(f.Intersections.GetItems()[0], c.first);
    ExpectNear3(f.Intersections.GetItems()[1], c.second);
    EXPECT_EQ(f.Intersections.GetItems()[1].DecimalDegrees, 0);
    EXPECT_EQ(f.GetValueCount(), 3);
  }
}

TEST_F(Intersect, LineAndCircleFromTheMemory) {
  TSLeastCircle k = Fitted({10, 0, 2}, 5);
  ClearInputPoints();
  TSLine l = Seg({0, 0, 2}, {20, 0, 2});
  // The circle goes into the memory before the line, the reverse of the order used in the queue.
  // The two are told apart by kind, so the order does not matter here.
  AddToSolidMemory(&k);
  AddToSolidMemory(&l);
  TSLinCir f;
  EXPECT_TRUE(f.CanBuildFromMemory());
  ASSERT_EQ(f.Calculate(), 1);
  ExpectNear3(f, {15, 0, 2}, 2e-4f);
  EXPECT_EQ(f.Circle.Points.GetCount(), 3);  // the whole fitted circle
  EXPECT_EQ(GetSolidMemoryCount(), 2);

  // SetInputs takes only the circle part: the member keeps its points.
  TSCircle keyed;
  keyed.Centre = TSPoint(0, 0, 0);
  keyed.Radius = 2;
  // The new circle has radius 2 about the origin and the line runs towards positive x, which gives
  // (2, 0, 0). The three points kept in the member still belong to the earlier circle of radius 5.
  ASSERT_TRUE(f.SetInputs(Seg({-5, 0, 0}, {5, 0, 0}), keyed));
  ExpectNear3(f, {2, 0, 0});
  EXPECT_EQ(f.Circle.Points.GetCount(), 3);
  EXPECT_EQ(f.Circle.Radius, 2);
}

TEST_F(Intersect, TwoCircles) {
  // The first solution lies to the left of the way from the first centre to the second. From (0,
  // 0) to (1, 0) left means positive y; with the circles exchanged, as in the second half, it
  // means negative y.
  QueueCircle({0, 0, 0}, 1);
  QueueCircle({1, 0, 0}, 1);
  TSCirCir f;
  ASSERT_EQ(f.Calculate(), 1);
  ExpectNear3(f, {0.5f, S3, 0});
  ExpectNear3(f.Intersections.GetItems()[1], {0.5f, -S3, 0});

  TSLeastCircle a = Fitted({0, 0, 0}, 1), b = Fitted({1, 0, 0}, 1);
  ClearInputPoints();
  AddToSolidMemory(&b);
  AddToSolidMemory(&a);  // exchanged
  TSCirCir g;
  EXPECT_TRUE(g.CanBuildFromMemory());
  ASSERT_EQ(g.Calculate(), 1);
  ExpectNear3(g, {0.5f, -S3, 0});

  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  TSCircle inner;
  // The centres are 0.2 apart and 0.2 + 0.3 is less than 1, so the small circle lies wholly inside
  // the unit circle and they have no common point.
  inner.Centre = TSPoint(0.2f, 0, 0);
  inner.Radius = 0.3f;
  EXPECT_FALSE(g.SetInputs(a, inner));
  EXPECT_EQ(script->LastCall().Text, "兩圓無交點 !!!");
  // A refused SetInputs empties the list of solutions but leaves the coordinates, so the two
  // disagree until the next success. The return value has to be checked before the point is used.
  EXPECT_EQ(g.Intersections.GetCount(), 0);
  ExpectNear3(g, {0.5f, -S3, 0});  // the earlier point stays
}

// ---- records -----------------------------------------------------------------------

class IntersectRecords : public Intersect {
 protected:
  // One of each, calculated from the queue.
  void Fill(TSolidObj& doc) {
    // The order of the three measurements matters: the tests below expect the line and circle at
    // index 1 and the two circles at index 2.
    Queue({TPoint3D(0, 0, 1), TPoint3D(4, 4, 1), TPoint3D(0, 4, 1), TPoint3D(4, 1, 1)});
    ASSERT_NE(doc.MeasureSolid(siLINLIN, false), nullptr);
    Queue({TPoint3D(-3, 0.5f, 0), TPoint3D(3, 0.25f, 0)});
    QueueCircle({0.5f, 0, 0}, 2);
    ASSERT_NE(doc.MeasureSolid(siLINCIR, false), nullptr);
    QueueCircle({0, 0, 0}, 1.5f);
    // The centres are 1.118 apart, between the difference of the radii, 0.5, and their sum, 2.5,
    // so the circles cross twice.
    QueueCircle({1, 0.5f, 0}, 1);
    ASSERT_NE(doc.MeasureSolid(siCIRCIR, false), nullptr);
    ASSERT_EQ(doc.GetCount(), 3);
  }
};

TEST_F(IntersectRecords, BodyRoundTripsByteForByteWithTheSameValues) {
  TSolidObj doc;
  Fill(doc);
  const std::string body = DocumentBody(doc);
  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.GetItem(i)->GetType(), doc.GetItem(i)->GetType());
    EXPECT_EQ(back.GetItem(i)->GetValuesText(), doc.GetItem(i)->GetValuesText()) << i;
  }
  // Both solutions are rebuilt on reading.
  for (int i : {1, 2}) {
    const TMapArr<TSPoint>& was = i == 1 ? dynamic_cast<TSLinCir*>(doc.GetItem(i))->Intersections
                                         : dynamic_cast<TSCirCir*>(doc.GetItem(i))->Intersections;
    const TMapArr<TSPoint>& now = i == 1
                                      ? dynamic_cast<TSLinCir*>(back.GetItem(i))->Intersections
                                      : dynamic_cast<TSCirCir*>(back.GetItem(i))->Intersections;
    ASSERT_EQ(now.GetCount(), 2);
    for (int k = 0; k < 2; ++k) ExpectNear3(now.GetItems()[k], was.GetItems()[k], 1e-5f);
  }
}

TEST_F(IntersectRecords, LineIntersectionIsByteStableInAnotherCoordinateSystem) {
  TSolidObj doc;
  Queue({TPoint3D(0, 0, 1), TPoint3D(4, 4, 1), TPoint3D(0, 4, 1), TPoint3D(4, 1, 1)});
  ASSERT_NE(doc.MeasureSolid(siLINLIN, false), nullptr);
  // Turning by 0.7 and shifting gives coordinates that are not round, so a Load that altered the
  // stored point by one last bit would show up as a changed byte.
  doc.Transform(MatrixRotateZ(0.7f) * MatrixTranslate(3, -2, 0.5f));
  const std::string body = DocumentBody(doc);
  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
}

TEST_F(IntersectRecords, RecordLayout) {
  TSLinLin f;
  f.SetInputs(Seg({0, 0, 0}, {2, 0, 0}), Seg({1, -1, 0}, {1, 1, 0}));
  // A line is stored as its unit, two further numbers, the second of which is the count of its
  // points, and then its start and end.
  const std::string line1 = TRecordBytes().I16(unMM).I16(1).I16(2).Point(0, 0, 0).Point(2, 0, 0).Bytes;
  const std::string line2 = TRecordBytes().I16(unMM).I16(1).I16(2).Point(1, -1, 0).Point(1, 1, 0).Bytes;
  EXPECT_EQ(Hex(Saved(f)), Hex(TRecordBytes().Point(1, 0, 0).Bytes + line1 + line2));

  TSLinCir g;
  g.SetInputs(Seg({-2, 0, 0}, {2, 0, 0}), Fitted({0, 0, 0}, 1));
  std::ostringstream circle;
  ASSERT_EQ(g.Circle.Save(circle), 1);
  std::ostringstream line;
  ASSERT_EQ(g.Line.Save(line), 1);
  // The second solution has no place in the record. Only the first is stored, followed by the line
  // and then the circle, and Load finds the pair again from these two.
  EXPECT_EQ(Hex(Saved(g)), Hex(TRecordBytes().Point(g.x, g.y, g.z).Bytes + line.str() +
                                   circle.str()));
}

TEST_F(IntersectRecords, StoredInputsThatNoLongerMeetAreReadQuietly) {
  // Inputs moved apart after the point was found: reading keeps the point
  // and shows no box (any box would fail the test).
  TSLinCir f;
  // The members are set directly because SetInputs would refuse this pair: the line passes at
  // distance 5 from the centre of a unit circle.
  f.Line = Seg({-2, 5, 0}, {2, 5, 0});
  f.Circle = Fitted({0, 0, 0}, 1);
  ClearInputPoints();
  static_cast<TPoint3D&>(f) = TPoint3D(7, 8, 9);
  TSPoint recalled;
  // One feature waits in the memory while the record is read. The count at the end shows that Load
  // neither uses the memory nor empties it.
  AddToSolidMemory(&recalled);
  std::istringstream is(Saved(f));
  TSLinCir g;
  ASSERT_EQ(g.Load(is), 1);
  ExpectNear3(g, {7, 8, 9}, 0);
  EXPECT_EQ(g.Intersections.GetCount(), 0);
  EXPECT_EQ(GetSolidMemoryCount(), 1);
}

TEST_F(IntersectRecords, DamagedRecordsAreRefusedAndTheFeatureKept) {
  TSolidObj doc;
  Fill(doc);
  for (int i = 0; i < doc.GetCount(); ++i)
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCutRecordRefused(*doc.GetItem(i)));
}

// ---- children, drawing ----------------------------------------------------------

TEST_F(Intersect, ChildrenAreNumberedBothWays) {
  TSLinLin ll;
  ll.SetInputs(Seg({0, 0, 0}, {2, 0, 0}), Seg({1, -1, 0}, {1, 1, 0}));
  TSLinCir lc;
  lc.SetInputs(Seg({-2, 0, 0}, {2, 0, 0}), Fitted({0, 0, 0}, 1));
  TSCirCir cc;
  cc.SetInputs(Fitted({0, 0, 0}, 1), Fitted({1, 0, 0}, 1));
  ClearInputPoints();
  // The first two children are the inputs; the second solution comes last.
  EXPECT_EQ(lc.IndexOfChild(static_cast<TSolid*>(&lc.Circle)), 1);
  EXPECT_EQ(lc.IndexOfChild(static_cast<TSolid*>(&lc.Line)), 2);
  for (TSolid* f : {static_cast<TSolid*>(&ll), static_cast<TSolid*>(&lc),
                    static_cast<TSolid*>(&cc)}) {
    SCOPED_TRACE(f->GetType());
    const bool second = f != &ll;
    // GetChildCount leaves the second solution out, so one is added for the two features that have
    // it.
    const int n = f->GetChildCount() + (second ? 1 : 0);
    for (int i = 1; i <= n; ++i) {
      // With an empty memory the first entry is certain to be the child just registered, and
      // IndexOfChild has to lead from it back to the same number.
      ClearSolidMemory();
      f->RegisterChild(i);
      ASSERT_EQ(GetSolidMemoryCount(), 1) << i;
      EXPECT_EQ(f->IndexOfChild(SolidMemory.GetItems()[0]), i) << i;
    }
    // Past the inputs' children every index names the second solution;
    // the lines have none.
    ClearSolidMemory();
    f->RegisterChild(n + 5);
    ASSERT_EQ(GetSolidMemoryCount(), second ? 1 : 0);
    if (second) {
      EXPECT_EQ(f->IndexOfChild(SolidMemory.GetItems()[0]), n);
    }
    ClearSolidMemory();
    // Index 0 names the feature itself and not one of its parts.
    EXPECT_EQ(f->RegisterChild(0), 1);
    EXPECT_EQ(SolidMemory.GetItems()[0], f);
  }
  EXPECT_EQ(lc.RegisterChild(3), 0);  // registered, but reported as 0 from 3 on
  EXPECT_EQ(cc.RegisterChild(3), 1);
}

TEST_F(Intersect, DrawingShowsTheInputsAndTheExtensions) {
  TPicture pic;
  TSLinLin f;
  // Both lines end short of their meeting point at (150, 100).
  ASSERT_TRUE(f.SetInputs(Seg({20, 100, 0}, {100, 100, 0}), Seg({150, 20, 0}, {150, 60, 0})));
  f.Draw(&pic.World);
  EXPECT_EQ(pic.At(60, 100), PenColor(spGreen));
  // This pixel lies in the gap between the first line's end at x = 100 and the crossing at x =
  // 150. The next one lies in the second line's gap, from y = 60 to 100.
  EXPECT_EQ(pic.At(125, 100), PenColor(spMagenta));
  EXPECT_EQ(pic.At(150, 80), PenColor(spMagenta));
  EXPECT_EQ(pic.At(152, 100), PenColor(spNormal));  // the point's cross
  f.DrawMap(&pic.Map);
  EXPECT_EQ(f.IndexOfChild(pic.Map.FindSolid(TPoint(60, 100))), 1);
  EXPECT_EQ(pic.Map.GetCell(TPoint(150, 100)), &f);

  TPicture off;
  // This one switch hides the input lines and their extensions alike.
  SolidPens.Switch(spConstituents) = 0;
  f.Draw(&off.World);
  EXPECT_EQ(off.CountOf(PenColor(spMagenta)), 0);
  EXPECT_EQ(off.CountOf(PenColor(spGreen)), 0);
}

// ---- properties on random inputs -------------------------------------------------

TEST_F(Intersect, ConstructedPointsLieOnBothInputs) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto dir = [&] {
    const float a = u(0, 2 * std::numbers::pi_v<float>);
    return TPoint3D(std::cos(a), std::sin(a), 0);
  };
  EnableCoreErrors(false);
  for (int n = 0; n < 200; ++n) {
    const TPoint3D x(u(-50, 50), u(-50, 50), 0);
    const TPoint3D d1 = dir(), d2 = dir();
    // For unit directions the cross product is the sine of the angle between them. Pairs closer
    // than about 11.5 degrees are skipped, because there a small rounding error moves the crossing
    // a long way.
    if (std::fabs(CrossProduct(d1, d2).z) < 0.2f) continue;
    TSLinLin ll;
    // The first line runs through x on both sides. The second starts at least 1 beyond x and leads
    // away from it, so its crossing lies on the extension.
    ASSERT_TRUE(ll.SetInputs(Seg(x - d1 * u(1, 40), x + d1 * u(1, 40)),
                             Seg(x + d2 * u(1, 40), x + d2 * u(50, 90))));
    ExpectNear3(ll, x, 2e-3f);

    TSCircle k;
    // The centre is at most 10 from x and the radius at least 11, so x is inside the circle and a
    // line through it must cut the circle twice.
    k.Centre = TSPoint(x + dir() * u(0, 10));
    k.Radius = u(11, 30);
    TSLinCir lc;
    ASSERT_TRUE(lc.SetInputs(Seg(x, x + d1), k));
    for (int i = 0; i < 2; ++i) {
      const TPoint3D p = lc.Intersections.GetItems()[i];
      EXPECT_NEAR(std::hypot(p.x - k.Centre.x, p.y - k.Centre.y), k.Radius, 2e-3 * k.Radius);
      // Because d1 has length 1, this cross product is the distance of p from the line. Both
      // tolerances grow with the radius.
      EXPECT_NEAR(CrossProduct(d1, p - x).z, 0, 2e-3 * k.Radius);
    }
  }
}

}  // namespace

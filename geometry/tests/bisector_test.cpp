/*
 * Checks two derived lines: the middle line between two measured lines and the line that joins the
 * centres of two circles. Inputs reach a feature through the shared point queue or the shared
 * solid memory, after which Calculate answers 1 for success or 2 for failure. The tests then look
 * at the ends, the copied inputs and the numbered values, and go on to units, records, child
 * numbers and pixels. Queue, memory, decimals and pen switches are global, so the loops over cases
 * reset that state before they queue anything.
 */
#include "geometry/features/sbisector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

class Bisector : public FeatureTest {
 protected:
  // The base set-up runs first, then the solids are registered. Later tests ask for them by type
  // alone, through CreateSolid and MeasureSolid.
  void SetUp() override {
    FeatureTest::SetUp();
    RegisterSBisectorSolids();
  }
};

// Distance of p from the carrier of l in the XY plane.
double DistanceToLine(const TPoint3D& p, const TSLine& l) {
  // The cross product of the line's direction with the vector to p, divided by the line's length,
  // gives the perpendicular distance. For the line (0,0) to (10,0) and p = (3,4) that is |10*4 -
  // 0*3| / 10 = 4. The line needs some length in XY, since the divisor is that length.
  const double dx = l.End.x - l.Start.x, dy = l.End.y - l.Start.y;
  return std::fabs(dx * (p.y - l.Start.y) - dy * (p.x - l.Start.x)) / std::hypot(dx, dy);
}

// ---- the middle line -------------------------------------------------------------

struct TMidCase {
  const char* what;
  // The first line runs from p1 to p2 and the second from q1 to q2; both the order and the sense
  // matter to the expected result.
  TPoint3D p1, p2, q1, q2;
  TPoint3D start, end;
  // Allowed error for each coordinate; the nearly parallel case needs a tighter one than the
  // others.
  float tol;
};

TEST_F(Bisector, MiddleLineOfTwoMeasuredLines) {
  // With a quarter turn between the lines the bisector leaves the vertex at 45 degrees. The second
  // line's 6 projected onto it gives h = 6 * cos 45 = 4.243, and so the end (3, 3).
  const float q = std::numbers::pi_v<float> / 4;
  const float h = 6 * std::cos(q);
  // Turned by 0.3 rad: in floats the joins are parallel only up to rounding.
  const auto turned = [](float x, float y) {
    return TPoint3D(x * std::cos(0.3f) - y * std::sin(0.3f),
                    x * std::sin(0.3f) + y * std::cos(0.3f), 0);
  };
  // With a shared vertex, the end lies halfway between the second line's far end and the point on
  // the first line equally far from the vertex: (5,0) and (0,4) give (2.5, 2). Otherwise the joins
  // of the two starts and of the two ends are cut by the bisector. In the first crossing case the
  // join (-4,0) to (0,-3) meets y = x at -12/7, and (6,0) to (0,7) meets it at 42/13. Parallel
  // lines simply take the middles of the joins.
  const TMidCase cases[] = {
      // The second line's start lies 3 above the first's: z is not compared,
      // but the second line's length (5) is taken in space.
      {"shared start", {0, 0, 0}, {10, 0, 0}, {0, 0, 3}, {0, 4, 0}, {0, 0, 0}, {2.5f, 2, 0}, 1e-5f},
      {"shared end", {10, 0, 0}, {0, 0, 0}, {0, 6, 0}, {0, 0, 0}, {0, 0, 0}, {3, 3, 0}, 1e-5f},
      // Only the second line's length counts.
      {"shared end, long first line", {50, 0, 0}, {0, 0, 0}, {0, 6, 0}, {0, 0, 0}, {0, 0, 0},
       {h * std::cos(q), h * std::sin(q), 0},
       1e-5f},
      {"first starts where the second ends", {0, 0, 0}, {8, 0, 0}, {0, 5, 0}, {0, 0, 0},
       {0, 0, 0}, {2.5f, 2.5f, 0}, 1e-5f},
      {"first ends where the second starts", {8, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 5, 0},
       {0, 0, 0}, {2.5f, 2.5f, 0}, 1e-5f},
      {"parallel, same way", {0, 0, 0}, {10, 0, 0}, {2, 4, 0}, {12, 4, 0}, {1, 2, 0}, {11, 2, 0},
       1e-5f},
      {"parallel, opposite ways", {0, 0, 0}, {10, 0, 0}, {12, 4, 0}, {0, 4, 0}, {6, 2, 0},
       {5, 2, 0}, 1e-5f},
      {"crossing, same sense", {-4, 0, 0}, {6, 0, 0}, {0, -3, 0}, {0, 7, 0},
       {-12.0f / 7, -12.0f / 7, 0}, {42.0f / 13, 42.0f / 13, 0}, 1e-5f},
      // The other pair of vertical angles: u1 + u2 turns.
      {"crossing, opposite senses", {-4, 0, 0}, {6, 0, 0}, {0, 7, 0}, {0, -3, 0},
       {-28.0f / 11, 28.0f / 11, 0}, {2, -2, 0}, 1e-5f},
      // The join of the start points runs along the bisector: its point
      // nearest to their middle.
      {"start join along the bisector", {2, 0, 0}, {6, 0, 0}, {0, -2, 0}, {0, 6, 0}, {0, 0, 0},
       {3, 3, 0}, 1e-5f},
      {"start join along the bisector, turned", turned(2, 0), turned(6, 0), turned(0, -2),
       turned(0, 6), {0, 0, 0}, turned(3, 3), 1e-5f},
      // Nearly parallel lines meet very far off; the middle line still lies
      // halfway between them.
      {"nearly parallel", {0.3f, 0.1f, 0}, {10.7f, 0.1f, 0}, {0.3f, 1.1f, 0}, {10.7f, 1.10001f, 0},
       {0.3f, 0.6f, 0}, {10.7f, 0.600005f, 0}, 2e-6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The queue is shared by all cases, so a point left over from one would shift the inputs of
    // the next.
    ResetFeatureState();
    Queue({c.p1, c.p2, c.q1, c.q2});
    TSLinLinMid f;
    ASSERT_EQ(f.Calculate(), 1);
    // All four points must have been taken; a leftover would be read as input by the next feature.
    EXPECT_EQ(GetInputPointCount(), 0);
    ExpectNear3(f.Start, c.start, c.tol);
    ExpectNear3(f.End, c.end, c.tol);
    // The point list has to agree with Start and End, because both describe the same line.
    ASSERT_EQ(f.Points.GetCount(), 2);
    ExpectNear3(f.Points.GetItems()[1], c.end, c.tol);
    EXPECT_NEAR(f.Length, (c.end - c.start).Length(), 1e-4);
    // Tolerance 0: the inputs are kept exactly as measured, not trimmed to the length used for the
    // bisector.
    ExpectNear3(f.First.End, c.p2, 0);
    ExpectNear3(f.Second.Start, c.q1, 0);
    EXPECT_EQ(f.First.Points.GetCount(), 2);
    EXPECT_EQ(f.GetValueCount(), 5);
  }
}

TEST_F(Bisector, SharedVertexKeepsTheFirstLinesPoint) {
  // The two vertices agree in x and y but lie 7 apart in z, and still count as shared. The start
  // is the first line's own point, not the average height of 5.5.
  Queue({TPoint3D(1, 1, 2), TPoint3D(5, 1, 2), TPoint3D(1, 1, 9), TPoint3D(1, 4, 9)});
  TSLinLinMid f;
  ASSERT_EQ(f.Calculate(), 1);
  ExpectNear3(f.Start, {1, 1, 2}, 0);
  // Halfway between (4, 1, 2) on the first line and (1, 4, 9).
  ExpectNear3(f.End, {2.5f, 2.5f, 5.5f});
}

TEST_F(Bisector, LinesOfTheMemoryAreCopiedAsLines) {
  TSLine a = Seg({0, 0, 0}, {10, 0, 0});
  TSCirCirL b;  // any line of the memory will do, by its line part
  // CalcDistances sets the line part from centre to centre, so b runs from (0,-2) up to (0,8).
  b.Circles.Add(FittedCircle({0, -2, 0}, 1));
  b.Circles.Add(FittedCircle({0, 8, 0}, 1));
  ASSERT_EQ(b.CalcDistances(), 1);
  TSPoint unrelated(9, 9, 9);
  // A point placed before the lines shows that recall picks out lines and passes over other
  // solids.
  AddToSolidMemory(&unrelated);
  AddToSolidMemory(&a);
  AddToSolidMemory(&b);
  TSLinLinMid f;
  EXPECT_TRUE(f.CanBuildFromMemory());
  ASSERT_EQ(f.Calculate(), 1);
  // Lines from (0,0) along +x and from (0,-2) along +y meet at the origin.
  EXPECT_NEAR(DistanceToLine(f.End, a), DistanceToLine(f.End, b), 1e-4);
  // The sign tells which of the two bisectors was taken. The join of the ends (10,0) and (0,8)
  // meets y = x at 40/9, about 4.44, so x must be positive.
  EXPECT_GT(f.End.x, 0);
  EXPECT_EQ(GetSolidMemoryCount(), 3);  // the document empties it
  // The recalled lines keep the lists they were built from.
  EXPECT_EQ(f.First.Points.GetCount(), 2);
  EXPECT_EQ(f.Second.Points.GetCount(), 2);
  // Changing the source after the calculation must not reach the feature, which holds its own copy
  // of the line.
  a.End.x = 99;
  EXPECT_EQ(f.First.End.x, 10);

  ClearSolidMemory();
  // One line is not enough to build from, even though f still holds two from its earlier
  // calculation.
  AddToSolidMemory(&a);
  EXPECT_FALSE(f.CanBuildFromMemory());
}

// Failed middle lines end with result 2. What differs is whether a box appears and whether the
// solid memory is emptied.
TEST_F(Bisector, FailuresOfTheMiddleLine) {
  struct TCase {
    const char* what;
    // True when the two lines come from the solid memory, false when their four points are queued.
    bool recalled;
    TPoint3D p1, p2, q1, q2;
  };
  // Opposite rays from one vertex have no bisector in the line's sense:
  // the result shrinks to the vertex.
  const TCase cases[] = {
      {"queued input without length", false, {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 5, 0}},
      {"queued straight angle", false, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {-4, 0, 0}},
      {"recalled straight angle", true, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {-4, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    TSLine a = Seg(c.p1, c.p2), b = Seg(c.q1, c.q2);
    TSPoint unrelated(9, 9, 9);
    // Gives the queued cases something in memory, so that the emptying checked at the end can be
    // seen.
    AddToSolidMemory(&unrelated);
    if (c.recalled) {
      AddToSolidMemory(&a);
      AddToSolidMemory(&b);
      // The recalled lines are used in place of this point, yet the point must be gone from the
      // queue afterwards.
      Queue({TPoint3D(7, 7, 7)});
    } else {
      Queue({c.p1, c.p2, c.q1, c.q2});
    }
    // Taken before the calculation: 3 solids in the recalled case, 1 in the queued ones. A failure
    // leaves recalled solids in place but empties the memory when the points came from the queue.
    const int memory = GetSolidMemoryCount();
    std::unique_ptr<TSolid> f(CreateSolid(siLINLINMID, 0));
    ASSERT_NE(f, nullptr);
    TScriptedDialogsScope script;
    // The expected box has to be scripted before Calculate runs, since the calculation itself
    // raises it.
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(f->Calculate(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Caption, "ERROR");
    EXPECT_EQ(script->LastCall().Text, "兩點相同");
    EXPECT_EQ(GetInputPointCount(), 0);
    EXPECT_EQ(GetSolidMemoryCount(), c.recalled ? memory : 0);
  }

  ResetFeatureState();
  // Three points complete the first line and only half of the second. No box is scripted here
  // because running out of input is not reported.
  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 0, 0), TPoint3D(0, 1, 0)});
  TSLinLinMid f;
  EXPECT_EQ(f.Calculate(), 2);  // the fourth point is missing: no box
}

TEST_F(Bisector, MiddleLinePointsAreEquidistantFromBothLines) {
  // A fixed seed repeats the same random sequence on each run, so the round number printed with a
  // failure can be found again.
  std::mt19937 rng(11);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto dir = [&] {
    // Any angle of the full turn gives a unit direction. Unit length matters below, where the sum
    // of two directions is used as their bisector.
    const float a = u(0, 2 * std::numbers::pi_v<float>);
    return TPoint3D(std::cos(a), std::sin(a), 0);
  };
  EnableCoreErrors(false);
  int checked = 0;
  for (int n = 0; n < 300; ++n) {
    const TPoint3D x(u(-50, 50), u(-50, 50), 0);
    const TPoint3D d1 = dir(), d2 = dir();
    // Well apart from parallel and from opposite, so that the result has a
    // reasonable length.
    if (std::fabs(CrossProduct(d1, d2).z) < 0.3f || DotProduct(d1, d2) < -0.7) continue;
    ResetFeatureState();
    // Repeated after the reset, so the loop does not depend on the setting surviving it.
    EnableCoreErrors(false);
    // Both ends lie on the same side of the meeting point x, the start 1 to 30 away and the end 40
    // to 80. The line therefore points away from x, is at least 10 long and does not contain x
    // itself.
    const TSLine a = Seg(x + d1 * u(1, 30), x + d1 * u(40, 80));
    const TSLine b = Seg(x + d2 * u(1, 30), x + d2 * u(40, 80));
    Queue({a.Start, a.End, b.Start, b.End});
    TSLinLinMid f;
    ASSERT_EQ(f.Calculate(), 1);
    // The middle is tested too: ends lying on two different bisectors would each be equidistant,
    // but the point between them in general would not.
    for (const TPoint3D& p : {f.Start.Coords(), f.End.Coords(), (f.Start + f.End) / 2.0f}) {
      const double da = DistanceToLine(p, a), db = DistanceToLine(p, b);
      // The allowance grows with the distance, from 1e-4 near the lines to 5.1e-3 at a distance of
      // 50, as float error grows with the coordinates.
      EXPECT_NEAR(da, db, 1e-4 * (1 + da)) << n;
    }
    // On the bisector that halves the angle the lines are drawn in.
    const TPoint3D dir = Normalize(f.End.Coords() - f.Start.Coords());
    // The cross product of two unit vectors is the sine of the angle between them. Taking its size
    // accepts the result in either sense.
    EXPECT_NEAR(std::fabs(CrossProduct(dir, Normalize(d1 + d2)).z), 0, 1e-3) << n;
    ++checked;
  }
  // Skipped rounds check nothing, so this keeps the test from passing on too few pairs.
  EXPECT_GT(checked, 50);
}

// ---- the line through two centres ----------------------------------------------

TEST_F(Bisector, CentreLineDistances) {
  struct TCase {
    const char* what;
    TPoint3D c1, c2;
    float r1, r2;
    // d is the distance of the centres; longer is d + r1 + r2 and shorter is d - r1 - r2. For
    // (0,0) to (6,8) with radii 2 and 3 these are 10, 15 and 5.
    float d, longer, shorter;
  };
  // The shorter distance is signed: overlapping circles give 4 - 5 = -1, and it is not cut off at
  // zero. Height counts here, unlike in the vertex test of the middle line: (0,6,8) is 10 away
  // from the origin.
  const TCase cases[] = {
      {"apart", {0, 0, 0}, {6, 8, 0}, 2, 3, 10, 15, 5},
      {"overlapping", {0, 0, 0}, {4, 0, 0}, 2, 3, 4, 9, -1},
      {"at different heights", {0, 0, 0}, {0, 6, 8}, 1, 1, 10, 12, 8},
      {"concentric", {1, 1, 0}, {1, 1, 0}, 2, 3, 0, 5, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    TSLeastCircle a = FittedCircle(c.c1, c.r1), b = FittedCircle(c.c2, c.r2);
    AddToSolidMemory(&a);
    AddToSolidMemory(&b);
    TSCirCirL f;
    EXPECT_TRUE(f.CanBuildFromMemory());
    ASSERT_EQ(f.Calculate(), 1);
    EXPECT_NEAR(f.Length, c.d, 1e-4);
    EXPECT_NEAR(f.GetValue(5), c.longer, 1e-4);
    EXPECT_NEAR(f.GetValue(6), c.shorter, 1e-4);
    // Start belongs to the circle put into memory first and End to the second, both exactly at the
    // centres.
    ExpectNear3(f.Start, a.Centre, 0);
    ExpectNear3(f.End, b.Centre, 0);
    EXPECT_EQ(f.Points.GetCount(), 2);
    EXPECT_EQ(f.Circles.GetCount(), 2);
    EXPECT_EQ(f.Circles.GetItems()[1].Points.GetCount(), 3);  // whole copies
    // Coinciding centres give no direction to derive the line from, yet the coefficients must
    // still come out as definite numbers.
    if (c.d == 0) {
      EXPECT_EQ(f.A, 1);
      EXPECT_EQ(f.B, 0);
      EXPECT_EQ(f.C, 1);
    }
  }
}

TEST_F(Bisector, CentreLineValueTextsJudgeTheCentreDistance) {
  TSCirCirL f;
  f.Circles.Add(FittedCircle({0, 0, 0}, 2));
  f.Circles.Add(FittedCircle({10, 0, 0}, 3));
  ASSERT_EQ(f.CalcDistances(), 1);
  EXPECT_EQ(f.GetValueCount(), 7);
  EXPECT_EQ(f.GetValueText(5), "長距 15.000");
  EXPECT_EQ(f.GetValueText(6), "短距 5.000");
  // Values are numbered from 0, so 7 is one past the last and gives an empty text.
  EXPECT_EQ(f.GetValueText(7), "");
  // Limits of 9.5 to 10.5 hold neither 15 nor 5 but do hold the centre distance of 10. The verdict
  // is thus formed from the distance and only printed on the line of the shorter value.
  f.Nominal = 10;
  f.Lower = 9.5f;
  f.Upper = 10.5f;
  EXPECT_EQ(f.GetValueText(6), "短距 5.000合格");
  EXPECT_EQ(f.GetValueText(4).find("合格"), std::string::npos);
  EXPECT_EQ(f.GetValueText(5), "長距 15.000");
  // With the upper limit at 9.9 the distance of 10 falls outside, although the printed 5.000 has
  // not changed.
  f.Upper = 9.9f;
  EXPECT_EQ(f.GetValueText(6), "短距 5.000不合格");
  SetValueDecimals(1);
  EXPECT_EQ(f.GetValueText(5), "長距 15.0");
}

TEST_F(Bisector, CentreLineMeasuresBothCircles) {
  QueueCircle({0, 0, 0}, 2);
  QueueCircle({10, 0, 0}, 3);
  TSCirCirL f;
  EXPECT_EQ(f.GetInputCount(), 6);
  ASSERT_EQ(f.Calculate(), 1);
  EXPECT_NEAR(f.GetValue(6), 5, 1e-4);
  EXPECT_EQ(GetInputPointCount(), 0);

  // A first circle that cannot be fitted: its box, and the second circle is
  // measured all the same.
  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 0, 0), TPoint3D(2, 0, 0)});
  QueueCircle({10, 0, 0}, 3);
  TSCirCirL g;
  {
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);
    // The first three points are collinear and give no circle. The second circle's points must be
    // taken regardless, or they would stay queued for the next measurement.
    EXPECT_EQ(g.Calculate(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Caption, "錯誤");
  }
  EXPECT_EQ(GetInputPointCount(), 0);

  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 0, 0)});
  TSCirCirL h;
  EXPECT_EQ(h.Calculate(), 2);  // silently

  // The minimum is looked up when the count is asked for, so h, which already exists, answers 2 *
  // 4 = 8 instead of 2 * 3 = 6.
  SolidMinInputs[smiCircle] = 4;
  EXPECT_EQ(h.GetInputCount(), 8);
}

TEST_F(Bisector, UnitsAndMotions) {
  TSCirCirL f;
  f.Circles.Add(FittedCircle({0, 0, 0}, 2));
  f.Circles.Add(FittedCircle({10, 0, 0}, 3));
  f.CalcDistances();
  TSCirCirL g = f;
  // Turning and shifting keep distances, so length and longer distance stay, while the ends have
  // to move along with the centres of the copied circles.
  g.Transform(MatrixRotateZ(0.5f) * MatrixTranslate(4, 5, 6));
  EXPECT_NEAR(g.Length, 10, 1e-4);
  EXPECT_FLOAT_EQ(g.LongDistance, 15);
  ExpectNear3(g.Start, g.Circles.GetItems()[0].Centre);
  ExpectNear3(g.End, g.Circles.GetItems()[1].Centre);

  // The unit change must reach the derived distances and the circles inside alike, each divided by
  // 25.4 once.
  f.SetUnit(unINCH, 1);
  EXPECT_NEAR(f.LongDistance, 15 / 25.4, 1e-6);
  EXPECT_NEAR(f.ShortDistance, 5 / 25.4, 1e-6);
  EXPECT_NEAR(f.Length, 10 / 25.4, 1e-6);
  EXPECT_NEAR(f.Circles.GetItems()[1].Radius, 3 / 25.4, 1e-6);
  EXPECT_EQ(f.Circles.GetItems()[1].LengthUnit, unINCH);

  TSLinLinMid m;
  // The middle line of these parallels runs from (1,2) to (11,2). The corner of (12,4) checked
  // below can therefore only come from the second input line.
  Queue({TPoint3D(0, 0, 0), TPoint3D(10, 0, 0), TPoint3D(2, 4, 0), TPoint3D(12, 4, 0)});
  ASSERT_EQ(m.Calculate(), 1);
  m.SetUnit(unINCH, 1);
  EXPECT_NEAR(m.First.End.x, 10 / 25.4, 1e-6);
  EXPECT_NEAR(m.Second.Length, 10 / 25.4, 1e-6);
  EXPECT_NEAR(m.End.x, 11 / 25.4, 1e-6);
  // The corners take in every input.
  ExpectNear3(m.GetMaxCorner(), {12 / 25.4f, 4 / 25.4f, 0}, 1e-6f);
  ExpectNear3(m.GetMinCorner(), {0, 0, 0}, 1e-6f);
  // The corner goes out by the radius along all three axes, so the flat circle of radius 3 also
  // gives -3 in z.
  ExpectNear3(f.GetMinCorner(), {-2 / 25.4f, -3 / 25.4f, -3 / 25.4f}, 1e-4f);
}

// ---- records ------------------------------------------------------------------------

class BisectorRecords : public Bisector {
 protected:
  // Leaves one middle line and one centre line in doc. The function returns void because the
  // ASSERT macros need that, and a failure in here ends only this function, not the calling test.
  void Fill(TSolidObj& doc) {
    Queue({TPoint3D(-4, 0, 1), TPoint3D(6, 0.5f, 1), TPoint3D(0, -3, 1), TPoint3D(0.25f, 7, 1)});
    ASSERT_NE(doc.MeasureSolid(siLINLINMID, false), nullptr);
    QueueCircle({0.5f, 0.25f, 0}, 2);
    QueueCircle({7, 3, 1}, 1.5f);
    ASSERT_NE(doc.MeasureSolid(siCIRCIRL, false), nullptr);
    ASSERT_EQ(doc.GetCount(), 2);
  }
};

TEST_F(BisectorRecords, BodyRoundTripsByteForByteWithTheSameValues) {
  for (tagLengthUnit unit : {unMM, unINCH}) {
    SCOPED_TRACE(unit);
    TSolidObj doc;
    // The unit is set before anything is measured, so the solids are built in it rather than
    // converted afterwards.
    doc.SetUnit(unit, 1);
    Fill(doc);
    TSolidObj back;
    ExpectBodyRoundTrips(doc, back);
    // A fatal failure inside the helpers does not stop this loop by itself.
    if (HasFatalFailure()) return;
  }
}

TEST_F(BisectorRecords, RecordLayout) {
  TSCirCirL f;
  f.Circles.Add(FittedCircle({0, 0, 0}, 2));
  f.Circles.Add(FittedCircle({10, 0, 0}, 3));
  f.CalcDistances();
  std::ostringstream line, c1, c2;
  // The qualified call writes the line part alone instead of the whole centre line record.
  ASSERT_EQ(static_cast<TSLine&>(f).TSLine::Save(line), 1);
  ASSERT_EQ(f.Circles.GetItems()[0].Save(c1), 1);
  ASSERT_EQ(f.Circles.GetItems()[1].Save(c2), 1);
  // The record is the line part, a 16-bit circle count and then the circles in order.
  EXPECT_EQ(Hex(Saved(f)), Hex(line.str() + TRecordBytes().I16(2).Bytes + c1.str() + c2.str()));

  TSLinLinMid m;
  Queue({TPoint3D(0, 0, 0), TPoint3D(4, 0, 0), TPoint3D(0, 0, 0), TPoint3D(0, 4, 0)});
  ASSERT_EQ(m.Calculate(), 1);
  const auto lineRecord = [](TPoint3D a, TPoint3D b) {
    return TRecordBytes().I16(unMM).I16(1).I16(2).Point(a.x, a.y, a.z).Point(b.x, b.y, b.z).Bytes;
  };
  // Three line records follow each other without a count: the result, the first input and the
  // second input.
  EXPECT_EQ(Hex(Saved(m)), Hex(lineRecord(m.Start, m.End) + lineRecord({0, 0, 0}, {4, 0, 0}) +
                               lineRecord({0, 0, 0}, {0, 4, 0})));
}

TEST_F(BisectorRecords, ReadingKeepsTheMiddleLineAndRecomputesTheCentreLine) {
  TSLinLinMid m;
  Queue({TPoint3D(0, 0, 0), TPoint3D(4, 0, 0), TPoint3D(0, 0, 0), TPoint3D(0, 4, 0)});
  ASSERT_EQ(m.Calculate(), 1);
  const TPoint3D end = m.End;
  // Altered after the calculation, so stored result and stored inputs no longer agree. Loading has
  // to give back the stored end (2,2) and not work it out again.
  m.Second = Seg({0, 0, 0}, {-4, 1, 0});  // would give another line
  std::istringstream is(Saved(m));
  TSLinLinMid m2;
  ASSERT_EQ(m2.Load(is), 1);
  ExpectNear3(m2.End, end, 0);
  ExpectNear3(m2.Second.End, {-4, 1, 0}, 0);

  TSCirCirL f;
  f.Circles.Add(FittedCircle({0, 0, 0}, 2));
  f.Circles.Add(FittedCircle({10, 0, 0}, 3));
  f.CalcDistances();
  // Both changed fields disagree with the circles. The loaded copy must show 10 + 2 + 3 = 15 and
  // an end at the second centre, which proves that they are derived anew.
  f.LongDistance = 99;
  f.End = TSPoint(50, 50, 50);
  std::istringstream js(Saved(f));
  TSCirCirL g;
  ASSERT_EQ(g.Load(js), 1);
  EXPECT_NEAR(g.LongDistance, 15, 1e-4);
  ExpectNear3(g.End, {10, 0, 0});
}

TEST_F(BisectorRecords, DamagedRecordsAreRefusedAndTheFeatureKept) {
  TSolidObj doc;
  Fill(doc);
  for (int i = 0; i < doc.GetCount(); ++i) ExpectEveryCutRecordRefused(*doc.GetItem(i));

  // Circle counts that cannot be right: too few for a line, more than the
  // bytes left.
  TSCirCirL f;
  f.Circles.Add(FittedCircle({0, 0, 0}, 2));
  f.Circles.Add(FittedCircle({10, 0, 0}, 3));
  f.CalcDistances();
  std::ostringstream line;
  ASSERT_EQ(f.TSLine::Save(line), 1);
  std::ostringstream circle;
  ASSERT_EQ(f.Circles.GetItems()[0].Save(circle), 1);
  // Two circles really follow the count. A count of 1 is refused although its bytes are there, and
  // 3 asks for more than remain.
  for (int count : {0, 1, 3, -1}) {
    SCOPED_TRACE(count);
    std::istringstream is(line.str() + TRecordBytes().I16(count).Bytes + circle.str() +
                          circle.str());
    // Starting from a filled copy makes a half-done load visible, as the saved bytes would then
    // differ from those of f.
    TSCirCirL g = f;
    EXPECT_EQ(g.Load(is), 0);
    EXPECT_EQ(Saved(g), Saved(f));
  }
}

// ---- children and drawing ------------------------------------------------------------

TEST_F(Bisector, ChildrenAreNumberedBothWays) {
  TSLinLinMid m;
  Queue({TPoint3D(0, 0, 0), TPoint3D(4, 0, 0), TPoint3D(0, 1, 0), TPoint3D(0, 4, 0)});
  ASSERT_EQ(m.Calculate(), 1);
  TSCirCirL c;
  c.Circles.Add(FittedCircle({0, 0, 0}, 2));
  c.Circles.Add(FittedCircle({10, 0, 0}, 3));
  c.CalcDistances();
  EXPECT_EQ(m.GetChildCount(), 8);
  // Two numbers belong to the line itself and five to each circle: the circle, its centre and its
  // three points. The second circle is therefore 2 + 5 + 1 = 8.
  EXPECT_EQ(c.GetChildCount(), 2 + 2 * 5);
  EXPECT_EQ(m.IndexOfChild(static_cast<TSolid*>(&m.First)), 1);
  EXPECT_EQ(m.IndexOfChild(static_cast<TSolid*>(&m.Second.End)), 6);
  EXPECT_EQ(c.IndexOfChild(static_cast<TSolid*>(&c.Circles.GetItems()[1])), 8);
  for (TSolid* f : {static_cast<TSolid*>(&m), static_cast<TSolid*>(&c)}) {
    SCOPED_TRACE(f->GetType());
    ExpectChildrenNumberedBothWays(f, f->GetChildCount());
  }
}

TEST_F(Bisector, DrawingShowsTheInputsThenTheResult) {
  TPicture pic;
  TSLinLinMid m;
  // Both lines start at (20,20) and are 160 long, so the result runs from there to (100,100) and
  // passes (60,60), clear of both inputs.
  Queue({TPoint3D(20, 20, 0), TPoint3D(180, 20, 0), TPoint3D(20, 20, 0), TPoint3D(20, 180, 0)});
  ASSERT_EQ(m.Calculate(), 1);
  m.Draw(&pic.World);
  EXPECT_EQ(pic.At(100, 20), PenColor(spGreen));
  EXPECT_EQ(pic.At(20, 100), PenColor(spGreen));
  EXPECT_TRUE(pic.Near(60, 60, PenColor(spNormal)));
  m.DrawMap(&pic.Map);
  EXPECT_EQ(m.IndexOfChild(pic.Map.FindSolid(TPoint(100, 20))), 1);
  EXPECT_EQ(m.IndexOfChild(pic.Map.FindSolid(TPoint(20, 100))), 2);
  EXPECT_EQ(pic.Map.FindSolid(TPoint(60, 60)), &m);

  TPicture off;
  // With constituents off the inputs must vanish from the picture and from the pick map, so that
  // nothing invisible can be picked. The result stays in both.
  SolidPens.Switch(spConstituents) = 0;
  m.Draw(&off.World);
  EXPECT_NE(off.At(100, 20), PenColor(spGreen));
  EXPECT_TRUE(off.Near(60, 60, PenColor(spNormal)));
  m.DrawMap(&off.Map);
  EXPECT_EQ(off.Map.FindSolid(TPoint(100, 20)), nullptr);
  // The switch is global and is put back before the circles are drawn, whose green outline depends
  // on it.
  SolidPens.Switch(spConstituents) = 1;

  TPicture circles;
  TSCirCirL c;
  c.Circles.Add(FittedCircle({50, 100, 0}, 20));
  c.Circles.Add(FittedCircle({150, 100, 0}, 20));
  c.CalcDistances();
  c.Draw(&circles.World);
  EXPECT_TRUE(circles.Near(50, 80, PenColor(spGreen)));
  // The circles end at x = 70 and x = 130, so the pixel halfway between can only come from the
  // centre line.
  EXPECT_EQ(circles.At(100, 100), PenColor(spNormal));
}

}  // namespace

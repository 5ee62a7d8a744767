/*
 * Tests two constructions on a circle: TSPointCir, the tangents from a point, and TSLinCir1, the
 * distances between a line and a circle. Inputs arrive by SetInputs, by recall from the solid
 * memory, or as raw points in the shared queue, where the point or line comes before the circle's
 * points. Calculate chooses between memory and queue, and the tests pin down what each outcome
 * leaves in both, since the two outlive a single feature. Later tests save and reload the
 * features, where derived tangents and crossings are computed again from the stored inputs, then
 * number their children and draw them.
 */
#include "geometry/features/stangent.h"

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

class Tangent : public FeatureTest {
 protected:
  // The base fixture is set up first, then the tangent solids are registered; tests below ask
  // CreateSolid and MeasureSolid for these features by type code. The registration has to survive
  // ResetFeatureState, which the loops call without running SetUp again.
  void SetUp() override {
    FeatureTest::SetUp();
    RegisterSTangentSolids();
  }
};

// ---- the tangent from a point ------------------------------------------------------

enum TRoute { rtRecalled, rtRecalledCircleQueuedPoint, rtMeasured };

// The same tangent must come out whether circle and point are both recalled, only the circle is
// recalled and the point queued, or everything is queued. Seen from above the point is 10 from the
// centre and the radius is 6, so the tangent is sqrt(100 - 36) = 8 long and touches at x = 36 / 10
// = 3.6, y = 6 * 8 / 10 = 4.8.
TEST_F(Tangent, TangentFromAPointByEveryRoute) {
  for (TRoute route : {rtRecalled, rtRecalledCircleQueuedPoint, rtMeasured}) {
    SCOPED_TRACE(route);
    ResetFeatureState();
    TSLeastCircle circle = FittedCircle({0, 0, 2}, 6);
    TSPoint point(10, 0, 0);
    if (route == rtMeasured) {
      // The point has to be queued ahead of the circle's points, since the queue carries no marks
      // telling them apart.
      Queue({point});
      QueueCircle({0, 0, 2}, 6);
    } else {
      AddToSolidMemory(&circle);
      if (route == rtRecalled)
        AddToSolidMemory(&point);
      else
        Queue({point});
    }
    TSPointCir f;
    // One queued point beside a recalled circle still counts as building from memory; a purely
    // queued set does not.
    EXPECT_EQ(f.CanBuildFromMemory(), route != rtMeasured);
    ASSERT_EQ(f.Calculate(), 1);
    // The contact point at the centre's height, the point at z = 0.
    ExpectNear3(f.Start, {3.6f, 4.8f, 2});
    ExpectNear3(f.End, {10, 0, 0});
    // ProjLength leaves the height out, while Length includes the step of 2 between contact and
    // point: sqrt(64 + 4).
    EXPECT_NEAR(f.ProjLength, 8, 1e-4);
    EXPECT_NEAR(f.Length, std::sqrt(68.0), 1e-4);
    ASSERT_EQ(f.Tangents.GetCount(), 2);
    ExpectNear3(f.Tangents.GetItems()[1].Start, {3.6f, -4.8f, 2});
    EXPECT_EQ(f.Points.GetCount(), 2);
    EXPECT_EQ(f.Circle.Points.GetCount(), 3);
    EXPECT_EQ(f.GetValueCount(), 5);
    EXPECT_EQ(GetInputPointCount(), 0);
  }
}

TEST_F(Tangent, NoTangentFromInsideOrOnTheCircle) {
  struct TCase {
    const char* what;
    TRoute route;
    TPoint3D point;
  };
  const TCase cases[] = {
      {"queued point inside", rtMeasured, {0.5f, 0.5f, 0}},
      {"recalled point inside", rtRecalled, {1, 1, 0}},
      {"recalled circle, queued point on it", rtRecalledCircleQueuedPoint, {0, -6, 0}},
      {"recalled point on the circle", rtRecalled, {6, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    // Exactly radius 6 about the origin.
    TSLeastCircle circle(3);
    // The values are set directly because a fitted radius could round to just under 6, and a point
    // at distance 6 would then have a tangent after all.
    circle.Centre = TSPoint(0, 0, 0);
    circle.Radius = 6;
    TSPoint point(c.point);
    // Not an input of this construction (the first recalled point would be).
    TSLine unrelated = Seg({9, 9, 9}, {9, 19, 9});
    AddToSolidMemory(&unrelated);
    if (c.route == rtMeasured) {
      Queue({c.point});
      QueueCircle({0, 0, 0}, 6);
    } else {
      AddToSolidMemory(&circle);
      if (c.route == rtRecalled) {
        AddToSolidMemory(&point);
        // This point is not needed by the recalled pair; it is there to show that the failure
        // empties the queue even so.
        Queue({TPoint3D(7, 7, 7)});
      } else {
        Queue({c.point});
      }
    }
    const int memory = GetSolidMemoryCount();
    // Created by type code and used through the base pointer, the way a caller that knows just the
    // code would do it.
    std::unique_ptr<TSolid> f(CreateSolid(siPOINTCIR, 0));
    ASSERT_NE(f, nullptr);
    TScriptedDialogsScope script;
    // The box has to be announced before Calculate runs, as it is answered from the script during
    // the call.
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(f->Calculate(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Caption, "ERROR");
    EXPECT_EQ(script->LastCall().Text, "點圓無切線 !!!");
    EXPECT_EQ(GetInputPointCount(), 0);
    // What was recalled stays recalled.
    EXPECT_EQ(GetSolidMemoryCount(), c.route == rtMeasured ? 0 : memory);
  }
}

TEST_F(Tangent, MissingInputsFailSilently) {
  TSLeastCircle circle = FittedCircle({0, 0, 0}, 6);
  AddToSolidMemory(&circle);
  TSPointCir f;
  EXPECT_FALSE(f.CanBuildFromMemory());
  // With a recalled circle, exactly one queued point is accepted. None is too few and two are
  // ambiguous, and either way neither the queue nor the memory is touched.
  EXPECT_EQ(f.Calculate(), 2);  // no point queued
  Queue({TPoint3D(10, 0, 0), TPoint3D(20, 0, 0)});
  EXPECT_FALSE(f.CanBuildFromMemory());
  EXPECT_EQ(f.Calculate(), 2);  // two: which one is meant?
  EXPECT_EQ(GetInputPointCount(), 2);
  EXPECT_EQ(GetSolidMemoryCount(), 1);

  ResetFeatureState();
  // Without a recalled circle four points are needed, one for the point and three for the circle,
  // so three end without a box.
  Queue({TPoint3D(10, 0, 0), TPoint3D(0, 0, 0), TPoint3D(1, 0, 0)});
  TSPointCir g;
  EXPECT_EQ(g.GetInputCount(), 4);
  EXPECT_EQ(g.Calculate(), 2);

  // A circle that cannot be fitted shows the fit's box and empties nothing.
  ResetFeatureState();
  TSPoint unrelated(9, 9, 9);
  AddToSolidMemory(&unrelated);
  // The first point is the outer one; the other three lie on the x axis, so no circle passes
  // through them.
  Queue({TPoint3D(10, 0, 0), TPoint3D(0, 0, 0), TPoint3D(1, 0, 0), TPoint3D(2, 0, 0)});
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  TSPointCir h;
  EXPECT_EQ(h.Calculate(), 2);
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->LastCall().Caption, "錯誤");
  EXPECT_EQ(GetSolidMemoryCount(), 1);
}

TEST_F(Tangent, TangentsAreNormalToTheRadiusAtTheirContact) {
  // The fixed seed repeats the same random sequence in each run, so a failing n can be looked at
  // again.
  std::mt19937 rng(5);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int n = 0; n < 200; ++n) {
    TSLeastCircle circle(3);
    circle.Centre = TSPoint(u(-50, 50), u(-50, 50), u(-5, 5));
    circle.Radius = u(0.5f, 30);
    const float a = u(0, 2 * std::numbers::pi_v<float>);
    // At least 1.05 radii from the centre, so the point is clear of the circle and two tangents
    // exist.
    const float d = circle.Radius * u(1.05f, 5);
    TSPoint p(circle.Centre.x + d * std::cos(a), circle.Centre.y + d * std::sin(a), u(-5, 5));
    TSPointCir f;
    // SetInputs takes the features directly, so this loop needs neither the queue nor the memory.
    ASSERT_TRUE(f.SetInputs(&p, &circle)) << n;
    ASSERT_EQ(f.Tangents.GetCount(), 2);
    // The tolerance grows with the distance, because the rounding error of float coordinates grows
    // with their size.
    const double tol = 1e-4 * d;
    for (int k = 0; k < 2; ++k) {
      const TSLine& t = f.Tangents.GetItems()[k];
      const double rx = t.Start.x - circle.Centre.x, ry = t.Start.y - circle.Centre.y;
      const double tx = t.End.x - t.Start.x, ty = t.End.y - t.Start.y;
      EXPECT_NEAR(std::hypot(rx, ry), circle.Radius, tol) << n;
      // Dividing the dot product by the radius leaves the tangent's component along the radius, a
      // length that can be held to the same tolerance as the others.
      EXPECT_NEAR((rx * tx + ry * ty) / circle.Radius, 0, tol) << n;
      const double r = circle.Radius;
      EXPECT_NEAR(std::hypot(tx, ty), std::sqrt(double(d) * d - r * r), tol) << n;
      ExpectNear3(t.End, p, 0);  // the given point itself, at its own height
      EXPECT_EQ(t.Start.z, circle.Centre.z);
    }
    // The chosen tangent is the first: its contact lies clockwise from the
    // direction to the centre, seen from the point.
    const TSLine& first = f.Tangents.GetItems()[0];
    const double cx = circle.Centre.x - p.x, cy = circle.Centre.y - p.y;
    const double sx = first.Start.x - p.x, sy = first.Start.y - p.y;
    // A negative cross product means clockwise. For the point (10, 0) and the contact (3.6, 4.8)
    // on a circle about the origin it is -10 * 4.8 - 0 * -6.4 = -48.
    EXPECT_LT(cx * sy - cy * sx, 0) << n;
    ExpectNear3(f.Start, first.Start, 0);
  }
}

// ---- line and circle -----------------------------------------------------------------

struct TLinCirCase {
  const char* what;
  TPoint3D s, e, centre;
  float r;
  // The centre moved by one radius towards the line, at the centre's height. When the line cuts
  // the circle this lies beyond the line: from (5, 2) with radius 4 it is (5, -2).
  TPoint3D result;
  // v is the distance from centre to line, not negative on either side of it; longer is v + r and
  // shorter v - r. A negative shorter means that the line cuts the circle, as in 2 - 4 = -2.
  float v, longer, shorter;
  // Zero when the centre is on the line, because there is then no direction from the centre to the
  // line; the result falls back to the centre itself.
  int crossings;
};

TEST_F(Tangent, LineAndCircleDistances) {
  const TLinCirCase cases[] = {
      {"circle above the line", {0, 0, 0}, {10, 0, 0}, {5, 10, 3}, 4, {5, 6, 3}, 10, 14, 6, 2},
      {"line cuts the circle", {0, 0, 0}, {10, 0, 0}, {5, 2, 0}, 4, {5, -2, 0}, 2, 6, -2, 2},
      {"line drawn the other way", {10, 0, 0}, {0, 0, 0}, {5, -10, 0}, 4, {5, -6, 0}, 10, 14, 6, 2},
      {"centre on the line", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 4, {5, 0, 0}, 0, 4, -4, 0},
  };
  for (bool recalled : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(recalled);
      ResetFeatureState();
      TSLine line = Seg(c.s, c.e);
      TSLeastCircle circle = FittedCircle(c.centre, c.r);
      if (recalled) {
        // The circle is stored before the line, the reverse of the queue's order, so recalled
        // features must be told apart by kind and not by position.
        AddToSolidMemory(&circle);
        AddToSolidMemory(&line);
      } else {
        Queue({c.s, c.e});
        QueueCircle(c.centre, c.r);
      }
      TSLinCir1 f;
      EXPECT_EQ(f.CanBuildFromMemory(), recalled);
      ASSERT_EQ(f.Calculate(), 1);
      ExpectNear3(f, c.result);
      EXPECT_NEAR(f.GetValue(3), c.v, 1e-4);
      // H runs along the line from its start to the foot of the centre. It is 5 in each case, also
      // for the reversed line, which starts at x = 10.
      EXPECT_NEAR(f.GetValue(4), 5, 1e-4);  // H
      EXPECT_NEAR(f.GetValue(6), c.longer, 1e-4);
      EXPECT_NEAR(f.GetValue(7), c.shorter, 1e-4);
      ASSERT_EQ(f.Crossings.GetCount(), c.crossings);
      // The two crossings mirror each other through the centre: for the centre (5, 10) and the
      // result (5, 6) the far one is (5, 14).
      if (c.crossings == 2) {
        // Beyond the centre first, then the one towards the line.
        ExpectNear3(f.Crossings.GetItems()[0], c.centre + (c.centre - c.result));
        ExpectNear3(f.Crossings.GetItems()[1], c.result);
      }
      ExpectNear3(f.Point, c.centre);
      EXPECT_EQ(f.GetInputCount(), 5);
    }
  }
}

TEST_F(Tangent, LineAndCircleTextsCarryNoVerdict) {
  TSLinCir1 f;
  TSLine line = Seg({0, 0, 0}, {10, 0, 0});
  TSLeastCircle circle = FittedCircle({5, 10, 0}, 4);
  ASSERT_TRUE(f.SetInputs(&line, &circle));
  EXPECT_EQ(f.GetValueCount(), 8);
  EXPECT_EQ(f.GetValueText(6), "長距 14.000");
  EXPECT_EQ(f.GetValueText(7), "短距 6.000");
  EXPECT_EQ(f.GetValueText(8), "");
  // The centre's foot is 5 along the line and the centre 10 above it, so V is 10 and the angle
  // below is atan(10 / 5) = 63.435 degrees.
  EXPECT_EQ(f.GetValueText(3), "V 10.000");
  // The angle from the line to its start-to-centre direction.
  EXPECT_EQ(f.GetValueText(5), "度63.435");
  // Limits are filled in so that a verdict would have something to judge; none of the eight texts
  // may carry one all the same.
  f.Nominal = 1.1f;
  f.Lower = 1.0f;
  f.Upper = 1.2f;
  for (int i = 0; i < f.GetValueCount(); ++i)
    EXPECT_EQ(f.GetValueText(i).find("合格"), std::string::npos) << i;
  // The number of decimals is read when the text is made, so the feature needs no new calculation.
  SetValueDecimals(1);
  EXPECT_EQ(f.GetValueText(7), "短距 6.0");
}

TEST_F(Tangent, LineAndCircleKeepsARecalledCircleWhenItFails) {
  // A circle without a line: both are measured from the queue, and the
  // circle stays recalled when the queue runs short.
  TSLeastCircle circle = FittedCircle({50, 50, 0}, 3);
  AddToSolidMemory(&circle);
  // Three points are fewer than the five that a line and a circle need together.
  Queue({TPoint3D(0, 0, 0), TPoint3D(10, 0, 0), TPoint3D(9, 10, 0)});
  TSLinCir1 f;
  EXPECT_FALSE(f.CanBuildFromMemory());
  EXPECT_EQ(f.Calculate(), 2);
  EXPECT_EQ(GetSolidMemoryCount(), 1);

  // Points left from the failed attempt would otherwise be taken as the ends of the new line.
  ClearInputPoints();
  Queue({TPoint3D(0, 0, 0), TPoint3D(10, 0, 0)});
  QueueCircle({5, 10, 0}, 4);
  TSLinCir1 g;
  ASSERT_EQ(g.Calculate(), 1);
  // The recalled circle about (50, 50) with radius 3 would give 50 - 3 = 47 here.
  EXPECT_NEAR(g.GetValue(7), 6, 1e-4);  // the measured circle, not the recalled one

  // A recalled line without a length: the line error; the queue goes, the
  // recalled features stay.
  ResetFeatureState();
  // Start and end coincide, so the line has no direction to measure a distance from.
  TSLine flat = Seg({1, 1, 0}, {1, 1, 0});
  AddToSolidMemory(&circle);
  AddToSolidMemory(&flat);
  Queue({TPoint3D(7, 7, 7)});
  TSLinCir1 h;
  {
    // The inner block closes this script before the test opens its second one.
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(h.Calculate(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Text, "兩點相同");
  }
  EXPECT_EQ(GetSolidMemoryCount(), 2);
  EXPECT_EQ(GetInputPointCount(), 0);

  // A measured line without a length: the line's own error, everything
  // emptied.
  ResetFeatureState();
  AddToSolidMemory(&circle);
  Queue({TPoint3D(1, 1, 0), TPoint3D(1, 1, 0)});
  QueueCircle({5, 10, 0}, 4);
  TSLinCir1 k;
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  EXPECT_EQ(k.Calculate(), 2);
  EXPECT_EQ(script->LastCall().Text, "兩點相同");
  // The text is the same as for the recalled line; the difference is that the memory is emptied
  // here along with the queue.
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(GetInputPointCount(), 0);
}

TEST_F(Tangent, UnitsAndMotions) {
  TSLine line = Seg({0, 0, 0}, {10, 0, 0});
  TSLeastCircle circle = FittedCircle({5, 10, 0}, 4);
  TSLinCir1 f;
  ASSERT_TRUE(f.SetInputs(&line, &circle));
  TSLinCir1 moved = f;
  // A turn and a shift keep lengths, so 14 must survive, and the stored crossings have to move
  // together with the point.
  moved.Transform(MatrixRotateZ(1.0f) * MatrixTranslate(3, 4, 5));
  EXPECT_NEAR(moved.GetValue(6), 14, 1e-4);
  ExpectNear3(moved.Crossings.GetItems()[1], moved);
  f.SetUnit(unINCH, 1);
  EXPECT_NEAR(f.GetValue(6), 14 / 25.4, 1e-5);
  EXPECT_NEAR(f.GetValue(7), 6 / 25.4, 1e-5);
  ExpectNear3(f, {5 / 25.4f, 6 / 25.4f, 0}, 1e-5f);
  ExpectNear3(f.Crossings.GetItems()[0], {5 / 25.4f, 14 / 25.4f, 0}, 1e-5f);

  TSPoint p(10, 0, 0);
  TSLeastCircle c6 = FittedCircle({0, 0, 0}, 6);
  TSPointCir t;
  ASSERT_TRUE(t.SetInputs(&p, &c6));
  t.SetUnit(unINCH, 1);
  EXPECT_NEAR(t.ProjLength, 8 / 25.4, 1e-5);
  EXPECT_NEAR(t.Circle.Radius, 6 / 25.4, 1e-5);
  ExpectNear3(t.Tangents.GetItems()[1].Start, {3.6f / 25.4f, -4.8f / 25.4f, 0}, 1e-5f);
  // The box encloses the circle as a ball of radius 6 in all three axes, although it lies flat at
  // z = 0; the point at x = 10 extends it on one side.
  ExpectNear3(t.GetMaxCorner(), {10 / 25.4f, 6 / 25.4f, 6 / 25.4f}, 1e-5f);
  ExpectNear3(t.GetMinCorner(), {-6 / 25.4f, -6 / 25.4f, -6 / 25.4f}, 1e-5f);
}

// ---- records ----------------------------------------------------------------------------

class TangentRecords : public Tangent {
 protected:
  // The ASSERT macros leave just this helper when they fail, so a caller that depends on two items
  // has to check for itself.
  void Fill(TSolidObj& doc) {
    Queue({TPoint3D(12.5f, 1, 0.5f)});
    QueueCircle({0.25f, 0.5f, 1}, 6);
    ASSERT_NE(doc.MeasureSolid(siPOINTCIR, false), nullptr);
    Queue({TPoint3D(-1, 0.25f, 0), TPoint3D(11, -0.5f, 0.5f)});
    QueueCircle({5, 9, 1}, 3.5f);
    ASSERT_NE(doc.MeasureSolid(siLINCIR1, false), nullptr);
    ASSERT_EQ(doc.GetCount(), 2);
  }
};

TEST_F(TangentRecords, BodyRoundTripsByteForByteWithTheSameValues) {
  for (tagLengthUnit unit : {unMM, unINCH}) {
    SCOPED_TRACE(unit);
    TSolidObj doc;
    doc.SetUnit(unit, 1);
    Fill(doc);
    TSolidObj back;
    ExpectBodyRoundTrips(doc, back);
    // A fatal failure inside the helper returns from the helper alone; without this check the test
    // would go on to read items that may not be there.
    if (HasFatalFailure()) return;
    auto* t = dynamic_cast<TSPointCir*>(back.GetItem(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Tangents.GetCount(), 2);
    auto* lc = dynamic_cast<TSLinCir1*>(back.GetItem(1));
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->Crossings.GetCount(), 2);
  }
}

TEST_F(TangentRecords, RereadInACoordinateSystemShowsTheSameValues) {
  // A document is written and reread in machine coordinates; the features
  // reread must show what they showed in the coordinate system they were
  // measured in.
  const struct {
    const char* what;
    TMatrix m;
    bool exact;  // a turn rounds every coordinate on the way there and back
  } frames[] = {
      {"raised origin", MatrixTranslate(0, 0, 5), true},
      {"turned and shifted", MatrixRotateZ(0.5f) * MatrixTranslate(3, -2, 4), false},
  };
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.what);
    ResetFeatureState();
    TSolidObj doc;
    // The document gets its coordinate system while still empty, so the features are measured in
    // it from the start.
    doc.Transform(frame.m);
    Fill(doc);
    const std::string body = DocumentBody(doc);
    TSolidObj back;
    std::istringstream is(body);
    ASSERT_EQ(back.Load(is), 1);
    // The frame is applied after Load, because the record holds machine coordinates and the reread
    // features start out in those.
    back.Transform(frame.m);
    ASSERT_EQ(back.GetCount(), 2);
    if (frame.exact) {
      EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
    }
    // Texts are compared instead of bytes, so the small rounding of a turned frame disappears
    // below the decimals shown.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(back.GetItem(i)->GetValuesText(), doc.GetItem(i)->GetValuesText()) << i;
  }
}

TEST_F(TangentRecords, RecordLayoutAndRecomputationOnReading) {
  TSPoint p(10, 0, 0);
  TSLeastCircle c6 = FittedCircle({0, 0, 0}, 6);
  TSPointCir t;
  ASSERT_TRUE(t.SetInputs(&p, &c6));
  t.Circle = c6;  // with its points, as a recalled circle comes
  std::ostringstream line, point, circle;
  // The qualified call writes the base part alone, without the point and circle that the full
  // record adds behind it.
  ASSERT_EQ(t.TSLine::Save(line), 1);
  ASSERT_EQ(t.Point.Save(point), 1);
  ASSERT_EQ(t.Circle.Save(circle), 1);
  EXPECT_EQ(Hex(Saved(t)), Hex(line.str() + point.str() + circle.str()));
  // The stored tangent is overwritten by the one the inputs give.
  t.Start = TSPoint(1, 2, 3);
  std::istringstream is(Saved(t));
  TSPointCir t2;
  ASSERT_EQ(t2.Load(is), 1);
  ExpectNear3(t2.Start, {3.6f, 4.8f, 0});

  TSLine l = Seg({0, 0, 0}, {10, 0, 0});
  TSLeastCircle c4 = FittedCircle({5, 10, 0}, 4);
  TSLinCir1 f;
  ASSERT_TRUE(f.SetInputs(&l, &c4));
  f.Circle = c4;
  std::ostringstream own, fl, fc;
  ASSERT_EQ(f.TSPoint::Save(own), 1);
  ASSERT_EQ(f.Line.Save(fl), 1);
  ASSERT_EQ(f.Circle.Save(fc), 1);
  ExpectNear3(f, {5, 6, 0});
  EXPECT_EQ(Hex(Saved(f)), Hex(TRecordBytes().Point(f.x, f.y, f.z).Bytes + fl.str() + fc.str()));
  // A wrong result is stored on purpose; loading has to replace it by (5, 6, 0), worked out from
  // the stored line and circle.
  static_cast<TPoint3D&>(f) = TPoint3D(7, 7, 7);
  std::istringstream js(Saved(f));
  TSLinCir1 g;
  ASSERT_EQ(g.Load(js), 1);
  ExpectNear3(g, {5, 6, 0});
  EXPECT_EQ(g.Crossings.GetCount(), 2);
  EXPECT_NEAR(g.GetValue(3), 10, 1e-4);
}

TEST_F(TangentRecords, AStoredPointInsideItsCircleIsReadQuietly) {
  TSPoint p(10, 0, 0);
  TSLeastCircle c6 = FittedCircle({0, 0, 0}, 6);
  TSPointCir t;
  ASSERT_TRUE(t.SetInputs(&p, &c6));
  t.Circle = c6;
  // Set without recalculating, so the record holds a valid tangent next to a point only 1.41 from
  // the centre of a circle of radius 6.
  t.Point = TSPoint(1, 1, 0);
  TSPoint recalled(9, 9, 9);
  AddToSolidMemory(&recalled);
  Queue({TPoint3D(1, 2, 3)});
  // Any box would fail the test.
  std::istringstream is(Saved(t));
  TSPointCir t2;
  ASSERT_EQ(t2.Load(is), 1);
  ExpectNear3(t2.Start, {3.6f, 4.8f, 0});  // the stored line stays
  EXPECT_EQ(t2.Tangents.GetCount(), 0);
  // Loading must leave the session's inputs alone, unlike a failed Calculate, which empties the
  // queue.
  EXPECT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_EQ(GetInputPointCount(), 1);
}

TEST_F(TangentRecords, DamagedRecordsAreRefusedAndTheFeatureKept) {
  TSolidObj doc;
  Fill(doc);
  // Each feature in turn is cut short, so both record layouts are covered.
  for (int i = 0; i < doc.GetCount(); ++i) ExpectEveryCutRecordRefused(*doc.GetItem(i));
}

// ---- children and drawing ------------------------------------------------------------

TEST_F(Tangent, ChildrenAreNumberedBothWays) {
  TSPoint p(10, 0, 0);
  TSLeastCircle c6 = FittedCircle({0, 0, 0}, 6);
  TSPointCir t;
  ASSERT_TRUE(t.SetInputs(&p, &c6));
  t.Circle = c6;
  TSLine l = Seg({0, 0, 0}, {10, 0, 0});
  TSLeastCircle c4 = FittedCircle({5, 10, 0}, 4);
  TSLinCir1 f;
  ASSERT_TRUE(f.SetInputs(&l, &c4));
  f.Circle = c4;
  ASSERT_EQ(f.CalcNearPoint(), 1);
  // Circle, point, the circle's 4, the line's ends, 3 for each tangent.
  EXPECT_EQ(t.GetChildCount(), 14);
  EXPECT_EQ(t.IndexOfChild(static_cast<TSolid*>(&t.Circle)), 1);
  EXPECT_EQ(t.IndexOfChild(static_cast<TSolid*>(&t.Point)), 2);
  // The first eight numbers go to circle, point, circle parts and line ends. The first tangent
  // takes 9 to 11 with its two ends, so the second starts at 12.
  EXPECT_EQ(t.IndexOfChild(static_cast<TSolid*>(&t.Tangents.GetItems()[1])), 12);
  EXPECT_EQ(f.GetChildCount(), 1 + 4 + f.TSMidPLin::GetChildCount() + 2);
  // Crossings come last and count as one child each, so the second one has the highest number.
  EXPECT_EQ(f.IndexOfChild(static_cast<TSolid*>(&f.Crossings.GetItems()[1])), f.GetChildCount());
  for (TSolid* s : {static_cast<TSolid*>(&t), static_cast<TSolid*>(&f)}) {
    SCOPED_TRACE(s->GetType());
    ExpectChildrenNumberedBothWays(s, s->GetChildCount());
  }
}

TEST_F(Tangent, DrawingShowsTheSecondTangentWithTheInputs) {
  TSPoint p(170, 100, 0);
  TSLeastCircle circle = FittedCircle({60, 100, 0}, 40);
  TSPointCir t;
  ASSERT_TRUE(t.SetInputs(&p, &circle));
  const TSLine& second = t.Tangents.GetItems()[1];
  // The midpoints are probed because the tangents are about 37 pixels apart there, while they meet
  // at the point.
  const TPoint3D m2 = (second.Start + second.End) / 2.0f;
  const TPoint3D m1 = (t.Start + t.End) / 2.0f;
  TPicture pic;
  t.Draw(&pic.World);
  EXPECT_TRUE(pic.Near(int(m1.x), int(m1.y), PenColor(spNormal)));
  EXPECT_TRUE(pic.Near(int(m2.x), int(m2.y), PenColor(spNormal)));
  EXPECT_TRUE(pic.Near(20, 100, PenColor(spGreen)));  // the circle
  t.DrawMap(&pic.Map);
  // The chosen tangent is picked as the feature itself, the other one as a separate child.
  EXPECT_EQ(pic.Map.FindSolid(TPoint(int(m1.x), int(m1.y))), &t);
  EXPECT_EQ(pic.Map.FindSolid(TPoint(int(m2.x), int(m2.y))), static_cast<const TSolid*>(&second));

  TPicture off;
  SolidPens.Switch(spConstituents) = 0;
  t.Draw(&off.World);
  EXPECT_TRUE(off.Near(int(m1.x), int(m1.y), PenColor(spNormal)));
  EXPECT_FALSE(off.Near(int(m2.x), int(m2.y), PenColor(spNormal)));
  EXPECT_FALSE(off.Near(20, 100, PenColor(spGreen)));
  // The switch is shared by all features, so it is put back before anything else is drawn.
  SolidPens.Switch(spConstituents) = 1;

  // The line and circle distance marks both crossings.
  TSLine l = Seg({20, 150, 0}, {180, 150, 0});
  // The centre is 70 from the line, so the crossings are at y = 50, away from the line, and y =
  // 110, towards it.
  TSLeastCircle c = FittedCircle({100, 80, 0}, 30);
  TSLinCir1 f;
  ASSERT_TRUE(f.SetInputs(&l, &c));
  TPicture lc;
  f.DrawMap(&lc.Map);
  const TSPoint& beyond = f.Crossings.GetItems()[0];
  // The crossing away from the line is the first of the two at the end of the numbering, hence one
  // less than the count.
  EXPECT_EQ(f.IndexOfChild(lc.Map.FindSolid(TPoint(int(beyond.x), int(beyond.y)))),
            f.GetChildCount() - 1);
}

}  // namespace

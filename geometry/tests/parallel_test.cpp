/*
 * Checks two features that measure one least-squares line against another: a pair, which gives
 * point-to-line distances and angles, and an inclination, which adds the offsets of the second
 * line's points from a tilted reference line. Lines reach a feature from the input queue or the
 * solid memory through Calculate, or directly through SetLines, which leaves both of those alone.
 * The tilt has to be set before the lines are measured, because the reference line is built from
 * it at that moment. Later tests take measured features through records, transforms, unit changes,
 * child numbering and drawing.
 */
#include "geometry/features/sparallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/features/curvenum.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

constexpr double Pi = std::numbers::pi;

class Parallel : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    // Tests below ask for these features by identifier (siIILINE, siIILINEANG) through a document
    // or the solid memory, not only by constructing the classes.
    RegisterSParallelSolids();
  }
};

// The queue is first in, first out, so two calls in a row give the first line's points and then
// the second's, the order in which Calculate takes them.
void QueueAll(const std::vector<TPoint3D>& points) {
  for (const TPoint3D& p : points) PushInputPoint(p.x, p.y, p.z);
}

// A straight line fitted to the points (two points: the line through them,
// in their order).
TSLeastLine Fitted(const std::vector<TPoint3D>& points) {
  // Call with an empty queue: the fit takes its points from the front, so older points would be
  // fitted instead. The count check would not notice, as it only proves that as many points left
  // as were added.
  const int before = GetInputPointCount();
  QueueAll(points);
  TSLeastLine l(static_cast<int>(points.size()), 200);
  EXPECT_EQ(l.Calculate(), 1);
  EXPECT_EQ(GetInputPointCount(), before);
  return l;
}

// The worked example's lines.
const std::vector<TPoint3D> Lower = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
// The mean is (5, 1), and the slope is (-5 * 0 + 0 * 0.1 + 5 * -0.1) / 50 = -0.01, which gives the
// fit y = 1.05 - 0.01 x used below.
const std::vector<TPoint3D> Upper = {{0, 1, 0}, {5, 1.1f, 0}, {10, 0.9f, 0}};

TEST_F(Parallel, WorkedExampleFromTheQueue) {
  QueueAll(Lower);
  QueueAll(Upper);
  TSIILine f;
  // Three points for each line.
  EXPECT_EQ(f.GetInputCount(), 6);
  ASSERT_EQ(f.Calculate(), 1);
  EXPECT_EQ(GetInputPointCount(), 0);
  // The second line's fit is y = 1.05 - 0.01 x: the first line's points lie
  // 1.05, 1 and 0.95 from it across its slope.
  const double k = std::sqrt(1 + 0.01 * 0.01);
  // Distances are taken both ways: the second line's three points from the first line, and the
  // first line's three from the second. Without the division by k the mean would be 1 instead of
  // 0.999975, which is outside the tolerance.
  const double mean = (1 + 1.1 + 0.9 + (1.05 + 1 + 0.95) / k) / 6;
  EXPECT_NEAR(f.Mean, mean, 1e-5);
  // Both extremes come from the second line's points; the distances the other way stay between
  // 0.95 and 1.05.
  EXPECT_NEAR(f.Largest, 1.1, 1e-5);
  EXPECT_NEAR(f.Smallest, 0.9, 1e-5);
  // The second line turns clockwise from the first.
  EXPECT_NEAR(f.Parallelism.GetValue(), -std::atan(0.01), 1e-5);
  // The sign of the parallelism is dropped here: the result is how far its size lies from a right
  // angle.
  EXPECT_NEAR(f.Perpendicularity.GetValue(), Pi / 2 - std::atan(0.01), 1e-5);
  EXPECT_EQ(f.GetName(), "平行線距");
}

TEST_F(Parallel, LinesOfTheMemoryAreCopiedAndStayRecalled) {
  TSLeastLine a = Fitted(Lower), b = Fitted(Upper);
  TSPoint unrelated(3, 3, 3);
  AddToSolidMemory(&unrelated);
  AddToSolidMemory(&a);
  TSIILine f;
  // One line and a point are not enough; a second line has to be recalled, and the unrelated point
  // does not get in the way.
  EXPECT_FALSE(f.CanBuildFromMemory());
  EXPECT_FALSE(CanBuildSolidFromMemory(siIILINE));
  AddToSolidMemory(&b);
  EXPECT_TRUE(f.CanBuildFromMemory());
  ASSERT_EQ(f.Calculate(), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 3);
  EXPECT_NEAR(f.Largest, 1.1, 1e-5);
  EXPECT_EQ(f.Second.Points.GetCount(), 3);
  b.Points.GetItems()[0].y = 50;  // the feature holds copies
  EXPECT_NEAR(f.Second.Points.GetItems()[0].y, 1, 1e-6);
}

// Parallelism is the turn from the first direction to the second, so the order of a line's points
// matters: swapping them turns 0 into Pi. Perpendicularity is the distance of that angle's size
// from Pi / 2. For the directions (10, 0) and (10, 10) both are Pi / 4.
TEST_F(Parallel, AngleCases) {
  struct TCase {
    const char* what;
    std::vector<TPoint3D> first, second;
    double parallelism, perpendicularity;
  } cases[] = {
      {"exactly parallel", {{0, 0, 0}, {10, 0, 0}}, {{0, 2, 0}, {10, 2, 0}}, 0, Pi / 2},
      {"exactly parallel, opposite senses", {{0, 0, 0}, {10, 0, 0}}, {{10, 2, 0}, {0, 2, 0}}, Pi,
       Pi / 2},
      {"nearly opposite", {{0, 0, 0}, {10, 0, 0}}, {{10, 2, 0}, {0, 2.1f, 0}}, Pi - std::atan(0.01),
       Pi / 2 - std::atan(0.01)},
      {"perpendicular", {{0, 0, 0}, {10, 0, 0}}, {{5, 1, 0}, {5, 9, 0}}, Pi / 2, 0},
      {"counter-clockwise", {{0, 0, 0}, {10, 0, 0}}, {{0, 1, 0}, {10, 11, 0}}, Pi / 4, Pi / 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case expects exactly one recalled solid and one queued point at its end, so nothing may
    // carry over from the case before.
    ResetFeatureState();
    TSLeastLine a = Fitted(c.first), b = Fitted(c.second);
    // Nothing to report for parallel lines: a box would fail the test, and
    // both the queue and what was recalled stay.
    TSPoint recalled;
    AddToSolidMemory(&recalled);
    PushInputPoint(1, 2, 3);
    TSIILine f;
    ASSERT_TRUE(f.SetLines(&a, &b));
    EXPECT_NEAR(f.GetValue(3), c.parallelism, 1e-5);
    EXPECT_NEAR(f.GetValue(4), c.perpendicularity, 1e-5);
    EXPECT_EQ(GetSolidMemoryCount(), 1);
    EXPECT_EQ(GetInputPointCount(), 1);
  }
}

TEST_F(Parallel, ParallelLinesFromTheQueueAreMeasured) {
  // Through a document the outcome is the new solid itself, or null, so the values are read by
  // index: 0 is the mean distance and 3 the parallelism.
  QueueAll({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 3, 0}, {5, 3, 0}, {10, 3, 0}});
  TSolidObj doc;
  TSolid* f = doc.MeasureSolid(siIILINE, false);
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->GetValue(0), 3, 1e-5);
  EXPECT_NEAR(f->GetValue(3), 0, 1e-6);
}

TEST_F(Parallel, FailuresAreSilent) {
  // Too few points for the second line: the first is measured, then the
  // queue runs out.
  QueueAll({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 3, 0}});
  TSIILine f;
  // The result is 2, not 0, and the fourth point is used up although no second line came of it.
  EXPECT_EQ(f.Calculate(), 2);
  EXPECT_EQ(GetInputPointCount(), 0);
  // A line with one point has nothing to measure against.
  TSLeastLine one(1, 200), two = Fitted({{0, 0, 0}, {1, 0, 0}});
  // Points are added by hand because this line is never fitted. It is refused on either side of
  // the pair, and so is a null line.
  one.Points.Add(TSPoint(1, 1, 0));
  EXPECT_FALSE(f.SetLines(&one, &two));
  EXPECT_FALSE(f.SetLines(&two, &one));
  EXPECT_FALSE(f.SetLines(nullptr, &two));
  TSIILineAng g;
  EXPECT_FALSE(g.SetLines(&two, &one));
}

// Nominal and limits are compared with the mean distance, here 0.5, but the verdict is appended to
// the last value's text, the perpendicularity. With all three at zero there is no verdict.
TEST_F(Parallel, ValueLinesHaveNoBlankAndTheVerdictJudgesTheMean) {
  TSLeastLine a = Fitted({{0, 0, 0}, {10, 0, 0}}), b = Fitted({{0, 0.5f, 0}, {10, 0.5f, 0}});
  TSIILine f;
  ASSERT_TRUE(f.SetLines(&a, &b));
  EXPECT_EQ(f.GetValueCount(), 5);
  // A blank follows each value, the last one included, but none stands between a label and its
  // number.
  EXPECT_EQ(f.GetValuesText(),
            "平均值0.50000 最大值0.50000 最小值0.50000 平行度0.000 垂直度90.000 ");
  // An index past the last value gives an empty text.
  EXPECT_EQ(f.GetValueText(5), "");
  EXPECT_EQ(f.GetValueFormat(2), SharedValueFormat());
  f.DecimalDegrees = 0;
  EXPECT_EQ(f.GetValueText(4), "垂直度90.00'00\"");
  f.DecimalDegrees = 1;
  // The limits are absolute bounds, not deviations from the nominal: 0.4 to 0.6 accepts 0.5, and
  // 0.4 to 0.45 does not. The last case would pass if the angle were judged, since 90 degrees is
  // 1.5708 in radians and lies between 1.4 and 1.6.
  struct {
    float nominal, lower, upper;
    const char* last;
  } cases[] = {
      {0, 0, 0, "垂直度90.000"},
      {0.5f, 0.4f, 0.6f, "垂直度90.000合格"},
      {0.5f, 0.4f, 0.45f, "垂直度90.000不合格"},
      {1.5f, 1.4f, 1.6f, "垂直度90.000不合格"},  // not the angle: the mean distance
  };
  for (const auto& c : cases) {
    f.Nominal = c.nominal, f.Lower = c.lower, f.Upper = c.upper;
    EXPECT_EQ(f.GetValueText(4), c.last);
    EXPECT_EQ(f.GetValueText(0), "平均值0.50000");
  }
}

// ---- inclination ------------------------------------------------------------------

TEST_F(Parallel, InclinationOffsets) {
  const float c30 = std::cos(static_cast<float>(Pi / 6)), s30 = std::sin(static_cast<float>(Pi / 6));
  // The reference line has the first line's direction turned by the tilt and passes through the
  // centre of the second line's points. For Upper that centre is (5, 1): at 90 degrees the
  // reference is x = 5 and the offsets are 5, 0 and 5; without tilt it is y = 1 and they are 0,
  // 0.1 and 0.1. In the first case the points lie on the reference itself.
  struct TCase {
    const char* what;
    std::vector<TPoint3D> second;
    double tilt;
    double mean, smallest, largest;
  } cases[] = {
      {"tilt equal to the second line's angle",
       {{0, 5, 0}, {4 * c30, 5 + 4 * s30, 0}, {9 * c30, 5 + 9 * s30, 0}, {12 * c30, 5 + 12 * s30, 0}},
       Pi / 6, 0, 0, 0},
      {"tilt of 90 degrees", Upper, Pi / 2, 10.0 / 3, 0, 5},
      {"no tilt", Upper, 0, (0.0 + 0.1 + 0.1) / 3, 0, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFeatureState();
    TSLeastLine a = Fitted(Lower), b = Fitted(c.second);
    AddToSolidMemory(&a);
    AddToSolidMemory(&b);
    // Calculate takes the tilt from the session's input angle, in radians. SetLines does not;
    // tests that use it set Tilt themselves.
    SetInputAngle(static_cast<float>(c.tilt));
    TSIILineAng f;
    ASSERT_EQ(f.Calculate(), 1);
    EXPECT_NEAR(f.Tilt.GetValue(), c.tilt, 1e-6);
    EXPECT_NEAR(f.MeanOffset, c.mean, 2e-5);
    EXPECT_NEAR(f.SmallestOffset, c.smallest, 2e-5);
    EXPECT_NEAR(f.LargestOffset, c.largest, 2e-5);
    // Every value of the pair as well.
    TSIILine pair;
    ASSERT_TRUE(pair.SetLines(&a, &b));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.GetValueText(i), pair.GetValueText(i)) << i;
  }
}

TEST_F(Parallel, ReferenceLineRunsThroughTheCentreOfTheSecondLine) {
  // Different numbers of points: the centre is the mean of the second's.
  TSLeastLine a = Fitted(Lower);
  // The centre is ((1 + 2 + 4 + 9) / 4, (2 + 2.2 + 1.9 + 2.1) / 4) = (4, 2.05).
  TSLeastLine b = Fitted({{1, 2, 0}, {2, 2.2f, 0}, {4, 1.9f, 0}, {9, 2.1f, 0}});
  TSIILineAng f;
  f.Tilt.SetValue(static_cast<float>(Pi / 2));
  ASSERT_TRUE(f.SetLines(&a, &b));
  const TPoint3D mid = (f.Reference.Start.Coords() + f.Reference.End.Coords()) / 2.0f;
  EXPECT_NEAR(mid.x, 4, 1e-5);
  EXPECT_NEAR(mid.y, 2.05, 1e-5);
  // Twice as long as the first line, turned counter-clockwise.
  EXPECT_NEAR(f.Reference.Length, 20, 1e-4);
  EXPECT_NEAR(f.Reference.End.x, 4, 1e-4);
  // Half the length of 20 above the centre: 2.05 + 10.
  EXPECT_NEAR(f.Reference.End.y, 12.05, 1e-4);
  // The reference is the vertical x = 4, so each offset is the difference in x alone.
  EXPECT_NEAR(f.MeanOffset, (3 + 2 + 0 + 5) / 4.0, 1e-5);
}

TEST_F(Parallel, InclinationValuesAndTexts) {
  TSLeastLine a = Fitted({{0, 0, 0}, {10, 0, 0}}), b = Fitted({{0, 1, 0}, {10, 1, 0}});
  TSIILineAng f;
  f.Tilt.SetValue(static_cast<float>(Pi / 2));
  ASSERT_TRUE(f.SetLines(&a, &b));
  EXPECT_EQ(f.GetValueCount(), 9);
  EXPECT_EQ(f.GetName(), "傾斜度");
  // The five values of the pair come first, then the tilt and the offsets. The smallest offset
  // stands before the largest, whereas the pair lists its largest distance first. The reference is
  // x = 5, so both points are 5 away.
  EXPECT_EQ(f.GetValuesText(),
            "平均值1.00000 最大值1.00000 最小值1.00000 平行度0.000 垂直度90.000 "
            "傾斜角度90.000 傾斜度5.00000 最小偏移量5.00000 最大偏移量5.00000 ");
  EXPECT_NEAR(f.GetValue(5), Pi / 2, 1e-6);
  // Past the last value the number is 0, as the text is empty.
  EXPECT_EQ(f.GetValue(9), 0);
  // The last value judges the mean offset; the pair's last value does not.
  f.Nominal = 5, f.Lower = 4.9f, f.Upper = 5.1f;
  EXPECT_EQ(f.GetValueText(8), "最大偏移量5.00000合格");
  EXPECT_EQ(f.GetValueText(4), "垂直度90.000");
  // These limits fit the pair's mean distance of 1, yet the verdict fails, because the inclination
  // judges its mean offset of 5.
  f.Nominal = 1, f.Lower = 0.9f, f.Upper = 1.1f;
  EXPECT_EQ(f.GetValueText(8), "最大偏移量5.00000不合格");
}

TEST_F(Parallel, TiltIsTakenWhateverTheOutcome) {
  // One point cannot make even the first line, so Calculate fails, but the angle has already been
  // read by then.
  SetInputAngle(0.25f);
  QueueAll({{0, 0, 0}});
  TSIILineAng f;
  EXPECT_EQ(f.Calculate(), 2);
  EXPECT_FLOAT_EQ(f.Tilt.GetValue(), 0.25f);
}

// ---- records -------------------------------------------------------------------

TEST_F(Parallel, RecordIsTheHeaderAndBothLines) {
  TSLeastLine a = Fitted(Lower), b = Fitted(Upper);
  for (TSIILine* f : {static_cast<TSIILine*>(new TSIILine), static_cast<TSIILine*>(new TSIILineAng)}) {
    std::unique_ptr<TSIILine> owned(f);
    SCOPED_TRACE(f->GetType());
    ASSERT_TRUE(f->SetLines(&a, &b));
    // Both classes write the same body: two 16-bit numbers and the two lines. Neither the tilt nor
    // any measured value is in it, so loading has to work the values out again from the lines.
    EXPECT_EQ(Hex(Saved(*f)), Hex(TRecordBytes().I16(unMM).I16(1).Bytes + Saved(a) + Saved(b)));
  }
}

TEST_F(Parallel, BodyRoundTripsByteForByteInAnyCoordinateSystem) {
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved);
    ResetFeatureState();
    TSolidObj doc;
    QueueAll(Lower);
    QueueAll(Upper);
    ASSERT_NE(doc.MeasureSolid(siIILINE, false), nullptr);
    QueueAll({{0, 0, 1}, {3, 1, 1}, {6, 2.1f, 1}, {1, 5, 1}, {4, 6.1f, 1}, {8, 7, 1}});
    ASSERT_NE(doc.MeasureSolid(siIILINEANG, false), nullptr);
    if (moved) doc.Transform(MatrixRotateZ(0.4f) * MatrixTranslate(-3, 8, 2));
    const std::string body = DocumentBody(doc);
    TSolidObj back;
    std::istringstream is(body);
    ASSERT_EQ(back.Load(is), 1);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(Hex(DocumentBody(back)), Hex(body));
    // The bytes must agree in both passes; the value texts are compared only for the document that
    // was not moved.
    if (!moved) {
      for (int i = 0; i < 2; ++i)
          EXPECT_EQ(back.GetItem(i)->GetValuesText(), doc.GetItem(i)->GetValuesText()) << i;
    }
  }
}

TEST_F(Parallel, LoadedInclinationHasTiltZero) {
  TSLeastLine a = Fitted(Lower), b = Fitted(Upper);
  TSIILineAng f;
  f.Tilt.SetValue(static_cast<float>(Pi / 2));
  ASSERT_TRUE(f.SetLines(&a, &b));
  EXPECT_NEAR(f.MeanOffset, 10.0 / 3, 1e-5);
  std::istringstream is(Saved(f));
  TSIILineAng g;
  // A tilt set beforehand shows that Load really resets it instead of leaving it as it was.
  g.Tilt.SetValue(1.0f);
  ASSERT_EQ(g.Load(is), 1);
  EXPECT_EQ(g.Tilt.GetValue(), 0);
  // With tilt 0 the reference is y = 1, so the offsets are 0, 0.1 and 0.1, not the 5, 0 and 5
  // measured before saving.
  EXPECT_NEAR(g.MeanOffset, 0.2 / 3, 1e-5);
  EXPECT_EQ(g.GetValueText(3), f.GetValueText(3));
}

TEST_F(Parallel, DamagedRecordsAreRefusedAndTheFeatureKept) {
  TSLeastLine a = Fitted(Lower), b = Fitted(Upper);
  for (TSIILine* f : {static_cast<TSIILine*>(new TSIILine), static_cast<TSIILine*>(new TSIILineAng)}) {
    std::unique_ptr<TSIILine> owned(f);
    SCOPED_TRACE(f->GetType());
    ASSERT_TRUE(f->SetLines(&a, &b));
    ExpectEveryCutRecordRefused(*f);
    std::unique_ptr<TSolid> other(f->Clone());
    // Moved away from the lines in the record, so that a load which replaced even one line before
    // failing would change the saved bytes.
    other->Transform(MatrixTranslate(100, 0, 0));
    const std::string kept = Saved(*other);
    const std::string values = other->GetValuesText();
    // A line of one point cannot be measured against.
    TSLeastLine one(1, 200);
    one.Points.Add(TSPoint(1, 1, 0));
    // Complete in length, unlike the cut records above: only the second line's single point makes
    // it unusable.
    std::istringstream is(TRecordBytes().I16(unMM).I16(1).Bytes + Saved(a) + Saved(one));
    EXPECT_EQ(other->Load(is), 0);
    EXPECT_EQ(Saved(*other), kept);
    EXPECT_EQ(other->GetValuesText(), values);
  }
}

// ---- moving, units, children --------------------------------------------------------

TEST_F(Parallel, TransformMovesTheLinesAndKeepsTheValues) {
  TSLeastLine a = Fitted(Lower), b = Fitted(Upper);
  TSIILineAng f;
  f.Tilt.SetValue(0.3f);
  ASSERT_TRUE(f.SetLines(&a, &b));
  const std::string values = f.GetValuesText();
  const TMatrix m = MatrixRotateZ(1.1f) * MatrixTranslate(5, 6, 7);
  // Both expected positions are taken before the feature moves; taken afterwards they would
  // include the move twice.
  const TPoint3D start = TransformPoint(f.First.Start, m);
  const TPoint3D ref = TransformPoint(f.Reference.End, m);
  f.Transform(m);
  EXPECT_EQ(f.GetValuesText(), values);
  EXPECT_NEAR(f.First.Start.x, start.x, 1e-5);
  EXPECT_NEAR(f.First.Start.y, start.y, 1e-5);
  EXPECT_NEAR(f.Reference.End.x, ref.x, 1e-5);
  EXPECT_NEAR(f.Reference.End.z, ref.z, 1e-5);
  const TPoint3D hi = f.GetMaxCorner();
  EXPECT_NEAR(hi.z, 7, 1e-5);
}

TEST_F(Parallel, UnitChangeScalesTheLengthsOnly) {
  TSLeastLine a = Fitted(Lower), b = Fitted(Upper);
  TSIILineAng f;
  f.Tilt.SetValue(static_cast<float>(Pi / 2));
  ASSERT_TRUE(f.SetLines(&a, &b));
  const float mean = f.Mean, offset = f.MeanOffset, par = f.Parallelism.GetValue();
  f.SetUnit(unINCH, 1);
  EXPECT_EQ(f.LengthUnit, unINCH);
  EXPECT_NEAR(f.Mean, mean / 25.4, 1e-6);
  EXPECT_NEAR(f.Largest, 1.1 / 25.4, 1e-6);
  EXPECT_NEAR(f.MeanOffset, offset / 25.4, 1e-6);
  EXPECT_NEAR(f.Reference.Length, 20 / 25.4, 1e-5);
  EXPECT_NEAR(f.First.End.x, 10 / 25.4, 1e-5);
  // Compared exactly: angles must not be touched by the scaling, not even by rounding.
  EXPECT_EQ(f.Parallelism.GetValue(), par);
  EXPECT_NEAR(f.GetMaxCorner().x, 10 / 25.4, 1e-5);
  // The corners follow the two measured lines only. The reference runs from y = -9 to y = 11 in
  // millimetres, and it would pull this minimum below zero if it counted.
  EXPECT_NEAR(f.GetMinCorner().y, 0, 1e-6);
}

TEST_F(Parallel, ChildrenAreNumberedBothWays) {
  TSLeastLine a = Fitted(Lower), b = Fitted({{0, 1, 0}, {5, 1.1f, 0}, {7, 1, 0}, {10, 0.9f, 0}});
  TSIILine pair;
  ASSERT_TRUE(pair.SetLines(&a, &b));
  TSIILineAng ang;
  ASSERT_TRUE(ang.SetLines(&a, &b));
  // The sums are the direct children, then 6 for the line of three points and 7 for the line of
  // four. The inclination has the reference line as a third direct child, with 2 more below it.
  struct {
    TSolid* f;
    int numbered, count;
  } cases[] = {
      {&pair, 2 + 6 + 7, 2 + 6 + 7},
      {&ang, 3 + 6 + 7 + 2, 6 + 6 + 7},  // the count is one above the numbers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f->GetType());
    EXPECT_EQ(c.f->GetChildCount(), c.count);
    ExpectChildrenNumberedBothWays(c.f, c.numbered);
  }
  // A recalled line of the pair builds a new pair with another line.
  ClearSolidMemory();
  // Children 1 and 2 are the two lines. Registering them puts them in the solid memory, from which
  // the new pair is calculated.
  pair.RegisterChild(1);
  pair.RegisterChild(2);
  EXPECT_TRUE(CanBuildSolidFromMemory(siIILINE));
  TSIILine again;
  ASSERT_EQ(again.Calculate(), 1);
  EXPECT_EQ(again.GetValuesText(), pair.GetValuesText());
}

// ---- drawing -----------------------------------------------------------------------

TEST_F(Parallel, DrawsTheLinesOnlyWhileSwitchedOn) {
  TSLeastLine a = Fitted({{20, 50, 0}, {180, 50, 0}}), b = Fitted({{20, 150, 0}, {180, 150, 0}});
  TSIILineAng f;
  ASSERT_TRUE(f.SetLines(&a, &b));  // tilt 0: the reference runs along y = 150
  TSIILine pair;
  ASSERT_TRUE(pair.SetLines(&a, &b));
  {
    TPicture pic;
    pair.Draw(&pic.World);
    EXPECT_EQ(pic.At(100, 50), PenColor(spNormal));
    EXPECT_EQ(pic.At(100, 150), PenColor(spNormal));
    pair.DrawMap(&pic.Map);
    // Looked up one pixel beside the line, so the map finds a line that is close by and not only
    // hit exactly.
    EXPECT_EQ(pair.IndexOfChild(pic.Map.FindSolid(TPoint(100, 51))), 1);
    EXPECT_EQ(pair.IndexOfChild(pic.Map.FindSolid(TPoint(100, 149))), 2);
    pair.State = 1;
    TPicture sel;
    pair.Draw(&sel.World);
    EXPECT_EQ(sel.At(100, 50), PenColor(spSelected));
  }
  // Turns off the two measured lines in the picture and in the map alike, so that they can be
  // neither seen nor picked.
  SolidPens.Switch(spConstituents) = 0;
  {
    TPicture pic;
    pair.Draw(&pic.World);
    pair.DrawMap(&pic.Map);
    EXPECT_EQ(pic.CountOf(clWhite), 200 * 200);
    EXPECT_EQ(pic.CellsOf(&pair.First), 0);
    // The inclination's reference line is drawn in every case.
    TPicture ang;
    f.Draw(&ang.World);
    f.DrawMap(&ang.Map);
    EXPECT_EQ(ang.At(100, 50), clWhite);
    EXPECT_EQ(ang.At(100, 150), PenColor(spNormal));
    // The second line lies at the same place, so the colour alone does not tell which of the two
    // was drawn; child 3 is the reference.
    EXPECT_EQ(f.IndexOfChild(ang.Map.FindSolid(TPoint(100, 150))), 3);
  }
}

TEST_F(Parallel, NumberIsWrittenTwice) {
  // The start of the first line and the end of the second are far apart, so the two numbers cannot
  // run into each other.
  TSLeastLine a = Fitted({{20, 50, 0}, {90, 50, 0}}), b = Fitted({{110, 150, 0}, {180, 150, 0}});
  TSIILine pair;
  ASSERT_TRUE(pair.SetLines(&a, &b));
  TPicture pic;
  DrawSolidNumber(&pic.World, &pair, 3);
  // At the first line's start (20, 50) and the second line's end (180, 150).
  int nearStart = 0, nearEnd = 0, elsewhere = 0;
  // Counts the coloured pixels in a box of 15 by 25 to the right of and below each end. Only the
  // number is drawn, not the pair, so a pixel anywhere else is an error.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      if (pic.At(x, y) == clWhite) continue;
      if (x >= 20 && x < 35 && y >= 50 && y < 75)
        ++nearStart;
      else if (x >= 180 && x < 195 && y >= 150 && y < 175)
        ++nearEnd;
      else
        ++elsewhere;
    }
  EXPECT_GT(nearStart, 0);
  EXPECT_GT(nearEnd, 0);
  EXPECT_EQ(elsewhere, 0);
}

}  // namespace

// The curves: open curve, fitted straight line and closed curve.
#include "geometry/features/scurve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/features/curvenum.h"
#include "geometry/features/sarc.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

// The base SetUp must run before the types are registered. The arc types are there for the DXF
// test, the only one here that measures an arc.
class Curve : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    RegisterSCurveSolids();
    RegisterSArcSolids();
  }
};

// Calculate takes its points from the front of this queue, so they must be pushed in curve order.
// Points beyond the curve's count stay queued.
void QueueAll(const std::vector<TPoint3D>& pts) {
  for (const auto& p : pts) PushInputPoint(p.x, p.y, p.z);
}

// A U-shaped outline (not star-shaped: no point sees both prongs' tops),
// area 10 x 10 less the 4 x 8 slot = 68.
const std::vector<TPoint3D> UShape = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {7, 10, 0},
                                      {7, 2, 0}, {3, 2, 0},  {3, 10, 0},  {0, 10, 0}};

// Works on a copy, so the shared UShape keeps its place. A shift leaves lengths and areas alone,
// which lets the tests expect 68 wherever the outline stands.
std::vector<TPoint3D> Moved(const std::vector<TPoint3D>& pts, TPoint3D by) {
  std::vector<TPoint3D> out;
  for (const auto& p : pts) out.push_back(p + by);
  return out;
}

// Two points give a line although a B-spline at smoothing 10 is asked for: no curve points are
// made, and the length is the direct distance, sqrt(3 * 3 + 4 * 4) = 5.
TEST_F(Curve, TwoPointsMakeAPlainLineWithoutACurve) {
  Queue({TPoint3D(1, 2, 3), TPoint3D(4, 6, 3)});
  TSBSpline c(2, 1, 4, 10, 200);
  ASSERT_EQ(c.Calculate(), 1);
  EXPECT_EQ(c.CurvePoints.GetCount(), 0);
  EXPECT_FLOAT_EQ(c.Length, 5);
  EXPECT_EQ(c.Start.x, 1);
  EXPECT_EQ(c.End.y, 6);
  EXPECT_EQ(c.GetValueText(0), "點數 2");
  EXPECT_EQ(c.GetValueText(1), "長 5.000");
  EXPECT_EQ(c.GetValueText(2), "平滑度 10%");
  EXPECT_EQ(c.GetValueText(3), "B-Spline 4");
  const auto dxf = [&c] {
    std::ostringstream os;
    EXPECT_EQ(c.WriteDxf(os), 1);
    return os.str();
  }();
  // Twelve characters reach exactly from group code 0 with LINE to the next code, 8, which carries
  // the layer.
  EXPECT_EQ(dxf.substr(0, 12), "  0\nLINE\n  8");
}

TEST_F(Curve, TwoEqualPointsFailAsALineDoes) {
  TScriptedDialogsScope script;
  // The script answers the box in place of a user; its text and caption are read back below.
  script->ExpectMessageBox(IDOK);
  Queue({TPoint3D(1, 2, 3), TPoint3D(1, 2, 3), TPoint3D(9, 9, 9)});
  TSBSpline c(2, 1, 4, 10, 200);
  EXPECT_EQ(c.Calculate(), 2);
  EXPECT_EQ(script->LastCall().Text, "兩點相同");
  EXPECT_EQ(script->LastCall().Caption, "ERROR");
  // The error empties the whole queue, so the unused third point (9, 9, 9) is gone as well and
  // cannot start the next feature.
  EXPECT_EQ(GetInputPointCount(), 0);
}

// Five points are wanted and two are queued. The result is 2, as for equal points, but no box is
// scripted here, and the two points already taken stay in Points.
TEST_F(Curve, RunningOutOfPointsFailsSilently) {
  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 1, 0)});
  TSBSpline c(5, 0, 4, 10, 200);
  EXPECT_EQ(c.Calculate(), 2);
  EXPECT_EQ(c.Points.GetCount(), 2);
}

TEST_F(Curve, AStraightLineOfCollinearPointsHasNoStraightnessError) {
  std::vector<TPoint3D> pts;
  // The points lie on y = 2 + x / 2, so the fitted ends must be the first and last of them: i = 9
  // gives (13.5, 8.75), and a run of 13.5 by 6.75 has a length of about 15.09.
  for (int i = 0; i < 10; ++i) pts.push_back(TPoint3D(1.5f * i, 2 + 0.75f * i, 1));
  QueueAll(pts);
  TSLeastLine line(10, 200);
  ASSERT_EQ(line.Calculate(), 1);
  EXPECT_TRUE(line.IsStraight());
  EXPECT_NEAR(line.Start.x, 0, 1e-4);
  EXPECT_NEAR(line.Start.y, 2, 1e-4);
  EXPECT_NEAR(line.End.x, 13.5, 1e-4);
  EXPECT_NEAR(line.End.y, 8.75, 1e-4);
  EXPECT_NEAR(line.Length, std::hypot(13.5, 6.75), 1e-3);
  // Values 5 to 7 are the straightness and the least and greatest offset. They are zero but for
  // float rounding, hence the tolerance.
  for (int i : {5, 6, 7}) EXPECT_NEAR(static_cast<double>(line.GetValue(i)), 0, 2e-5) << i;
  const char* names[] = {"X ", "Y ", "Z ", "長", "投影長", "真直度", "最小偏移量", "最大偏移量"};
  ASSERT_EQ(line.GetValueCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(line.GetValueName(i), names[i]) << i;
  // The first blank belongs to the name "X ", the second separates name and number.
  EXPECT_EQ(line.GetValueText(0), "X  13.500");
  EXPECT_EQ(line.GetValueText(5), "真直度 0.000");
}

TEST_F(Curve, StraightnessIsTheLargestOffsetOnEachSideOfTheChord) {
  // Offsets across the x axis; the fitted chord is nearly the axis.
  const float dy[] = {0.1f, -0.2f, 0.05f, 0.3f, -0.1f, 0.0f, -0.25f, 0.15f};
  std::vector<TPoint3D> pts;
  for (int i = 0; i < 8; ++i) pts.push_back(TPoint3D(static_cast<float>(i), dy[i], 0));
  QueueAll(pts);
  TSLeastLine line(8, 200);
  ASSERT_EQ(line.Calculate(), 1);
  // Signed distances from the chord, worked out here in double.
  const double sx = line.Start.x, sy = line.Start.y;
  const double ex = line.End.x - sx, ey = line.End.y - sy, len = std::hypot(ex, ey);
  // left and right each keep the largest distance on their own side. lo starts far above any
  // offset, so the first point replaces it.
  double left = 0, right = 0, lo = 1e20, hi = 0;
  for (const auto& p : pts) {
    // This is the cross product of the chord and the vector to the point, divided by the chord's
    // length, so it is positive to the left. For a chord from (0, 0) to (7, 0) the point (3, 0.3)
    // gives 7 * 0.3 / 7 = 0.3. A point on the chord falls to the right side with distance 0 and
    // changes nothing.
    const double d = (ex * (p.y - sy) - ey * (p.x - sx)) / len;
    (d > 0 ? left : right) = std::max(d > 0 ? left : right, std::fabs(d));
    lo = std::min(lo, std::fabs(d));
    hi = std::max(hi, std::fabs(d));
  }
  // The sum holds whichever side is called positive; the next check fixes the side.
  EXPECT_NEAR(line.PosOffset + line.NegOffset, left + right, 1e-5);
  EXPECT_NEAR(line.PosOffset, right, 1e-5);  // clockwise of the chord counts positive
  EXPECT_NEAR(static_cast<double>(line.GetValue(5)), left + right, 1e-5);
  EXPECT_NEAR(line.MinOffset, lo, 1e-5);
  EXPECT_NEAR(line.MaxOffset, hi, 1e-5);
}

// A value out of range jumps to the opposite limit and is not reduced by a modulus: kind 7 becomes
// 0, not 1, and smoothing 150 becomes 0, while -1 becomes 5 and -5 becomes 100. The wrapped values
// go to both the curve and the session settings.
TEST_F(Curve, SetKindWrapsItsArgumentsAndMakesThemTheSettings) {
  struct {
    int kind, smooth, wantKind, wantSmooth;
  } cases[] = {{7, 150, 0, 0}, {-1, -5, 5, 100}, {3, 40, 3, 40}, {2, 0, 2, 0}};
  std::vector<TPoint3D> pts;
  for (int i = 0; i < 7; ++i) pts.push_back(TPoint3D(static_cast<float>(i), 0.3f * i * (6 - i), 0));
  for (const auto& c : cases) {
    // Calculate uses up the seven points, so each case has to queue them again.
    QueueAll(pts);
    TSBSpline curve(7, 1, 4, 10, 200);
    ASSERT_EQ(curve.Calculate(), 1);
    curve.SetKind(c.kind, c.smooth);
    EXPECT_EQ(curve.Kind, c.wantKind) << c.kind;
    EXPECT_EQ(curve.Smooth, c.wantSmooth) << c.kind;
    EXPECT_EQ(GetSplineKind(), c.wantKind);
    EXPECT_EQ(GetSplineSmooth(), c.wantSmooth);
    // Kind 2 at smoothing 0 is a straight line, so its fourth value is named as a length and not
    // after the method.
    EXPECT_EQ(curve.GetValueName(3), c.wantKind == 2 && c.wantSmooth == 0
                                         ? std::string("長")
                                         : std::string(SplineKindNames[c.wantKind]));
  }
}

TEST_F(Curve, FitLeavesTheSettingsAsItFoundThem) {
  // Kind 1 at 33 differs from the curve's own 4 at 0 in both settings, so a fit that left either
  // of its own behind would show.
  SetSplineKind(1);
  SetSplineSmooth(33);
  QueueAll({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}});
  TSBSpline curve(5, 1, 4, 0, 200);  // its own method: B-spline at smoothing 0
  ASSERT_EQ(curve.Calculate(), 1);
  EXPECT_EQ(GetSplineKind(), 1);
  EXPECT_EQ(GetSplineSmooth(), 33);
  // Smoothing 0: the polyline, whose length is four diagonals.
  EXPECT_NEAR(curve.Length, 4 * std::sqrt(2.0), 1e-4);
  // 200 segments have 201 end points.
  EXPECT_EQ(curve.CurvePoints.GetCount(), 201);
}

// Eight corners or nine with the first repeated must both end as nine points: the first is
// appended only when the last does not already equal it.
TEST_F(Curve, AClosedCurveIsClosedOnceAndShowsNoErrorForItsOwnEnds) {
  for (int kind : {skBSpline, skBernstein}) {
    for (bool repeated : {false, true}) {
      // Each pass leaves (50, 50, 0) in the queue; without this reset the next pass would take it
      // as its first corner.
      ResetFeatureState();
      TScriptedDialogsScope script;  // any box fails the test
      std::vector<TPoint3D> pts = UShape;
      if (repeated) pts.push_back(UShape.front());
      QueueAll(pts);
      PushInputPoint(50, 50, 0);  // not taken: stays queued unless a box empties the queue
      const int n = static_cast<int>(pts.size());
      // 256 segments: the parameter steps exactly, so the curve ends
      // exactly on its first point.
      TSBSplineRect closed(n, 1, kind, 0, 256);
      ASSERT_EQ(closed.Calculate(), 1) << kind << repeated;
      EXPECT_EQ(closed.End.x, closed.Start.x);
      EXPECT_EQ(closed.End.y, closed.Start.y);
      EXPECT_EQ(closed.Points.GetCount(), 9) << kind << repeated;
      EXPECT_EQ(closed.Count, 9);
      EXPECT_EQ(GetInputPointCount(), 1) << kind << repeated;

      // Nor when it is read back or converted.
      std::ostringstream os;
      ASSERT_EQ(closed.Save(os), 1);
      std::istringstream is(os.str());
      // Built with another count and smoothing than the saved curve, so matching contents can come
      // only from the record.
      TSBSplineRect loaded(5, 0, 4, 10, 256);
      ASSERT_EQ(loaded.Load(is), 1);
      loaded.SetUnit(unINCH, 1);
      // Neither loading nor the refit after a change of unit may take points from the queue or
      // empty it.
      EXPECT_EQ(GetInputPointCount(), 1);
      for (const auto& call : script->Calls())
        EXPECT_NE(call.Kind, TScriptedDialogs::TCall::ckMessageBox) << call.Text;
    }
  }
}

// At (1000, -2000) products of coordinates reach 2e6, where floats lie 0.125 apart, so an area
// summed in float about the origin could miss the 0.02 tolerance. The clockwise triangle shows
// that the sign is dropped: 6 * 8 / 2 = 24.
TEST_F(Curve, TheAreaOfAClosedCurveIsThatOfItsOutline) {
  struct {
    const char* what;
    std::vector<TPoint3D> pts;
    double area;
  } cases[] = {
      {"U shape", UShape, 68},
      {"U shape far from the origin", Moved(UShape, {1000, -2000, 5}), 68},
      {"square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, 16},
      {"clockwise triangle", {{0, 0, 0}, {0, 6, 0}, {8, 0, 0}}, 24},
  };
  SetSplineUnitArea(4);
  for (const auto& c : cases) {
    QueueAll(c.pts);
    // Smoothing 0 follows the outline itself. The 200 segments give the U 25 and the square 50 per
    // edge, so samples meet the corners. The triangle gets 66.7 per edge, and two of its corners
    // are cut by about 0.0012 each, which the tolerance covers.
    TSBSplineRect closed(static_cast<int>(c.pts.size()), 1, skBSpline, 0, 200);
    ASSERT_EQ(closed.Calculate(), 1) << c.what;
    EXPECT_NEAR(closed.Area, c.area, 0.02) << c.what;
    EXPECT_EQ(closed.UnitArea, 4.0f);
    // Value 9 is the area divided by the unit area, so the U shape shows 68 / 4 = 17.
    EXPECT_NEAR(static_cast<double>(closed.GetValue(9)), c.area / 4, 0.01) << c.what;
    EXPECT_EQ(closed.GetValueName(8), "面積單位");
    EXPECT_EQ(closed.GetValueName(9), "面積比率");
  }
  // A unit area of 0 gives the area itself.
  QueueAll(UShape);
  SetSplineUnitArea(0);
  TSBSplineRect closed(8, 1, skBSpline, 0, 200);
  ASSERT_EQ(closed.Calculate(), 1);
  EXPECT_DOUBLE_EQ(static_cast<double>(closed.GetValue(9)), closed.Area);
}

TEST_F(Curve, AClosedCurveInATiltedPlaneHasItsTrueArea) {
  // The tilt is 0.7 radians. An area taken from x and y alone would shrink to 68 * cos(0.7), about
  // 52, so the sum has to use all three coordinates.
  const TMatrix tilt = MatrixRotateX(0.7f);
  std::vector<TPoint3D> pts;
  for (const auto& p : UShape) pts.push_back(TransformPoint(p, tilt));
  QueueAll(pts);
  TSBSplineRect closed(8, 1, skBSpline, 0, 200);
  ASSERT_EQ(closed.Calculate(), 1);
  EXPECT_NEAR(closed.Area, 68, 0.02);
}

TEST_F(Curve, FewCurvePointsHaveNoArea) {
  QueueAll({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {5, -5, 0}});
  // The samples fall at (0, 0), (7.5, 2.5) and (5, -5). They do span a triangle, so the 0 comes
  // from having too few curve points and not from their position.
  TSBSpline c(4, 1, skBSpline, 0, 2);  // 3 curve points
  ASSERT_EQ(c.Calculate(), 1);
  EXPECT_EQ(c.CurvePoints.GetCount(), 3);
  EXPECT_EQ(c.Area, 0);
}

TEST_F(Curve, ANewCoordinateSystemMovesTheCentroidWithTheCurve) {
  QueueAll(UShape);
  TSBSplineRect closed(8, 1, skBSpline, 0, 200);
  ASSERT_EQ(closed.Calculate(), 1);
  // Centroid, area and first curve point are copied here because Transform changes the curve in
  // place.
  const TPoint3D c = closed.Centroid.Coords();
  const double area = closed.Area;
  const TPoint3D first = closed.CurvePoints.GetItems()[0];
  // The expected positions go through the same matrix, so the test does not depend on whether
  // rotation or shift is applied first.
  const TMatrix m = MatrixRotateZ(0.5f) * MatrixTranslate(10, -5, 2);
  closed.Transform(m);
  const TPoint3D want = TransformPoint(c, m);
  EXPECT_NEAR(closed.Centroid.x, want.x, 1e-4);
  EXPECT_NEAR(closed.Centroid.y, want.y, 1e-4);
  EXPECT_NEAR(closed.Centroid.z, want.z, 1e-4);
  const TPoint3D moved = TransformPoint(first, m);
  EXPECT_NEAR(closed.CurvePoints.GetItems()[0].x, moved.x, 1e-4);
  // Compared exactly: a rotation with a shift must not alter the stored area even by rounding.
  EXPECT_EQ(closed.Area, area);
}

TEST_F(Curve, ConvertingTheUnitRefitsInTheNewUnit) {
  QueueAll(UShape);
  TSBSplineRect closed(8, 1, skBSpline, 0, 200);
  ASSERT_EQ(closed.Calculate(), 1);
  // Kept in millimetres, since SetUnit replaces the curve's own numbers. Lengths are then divided
  // by 25.4 and areas by its square.
  const float length = closed.Length;
  const double area = closed.Area;
  const float cx = closed.Centroid.x;
  closed.SetUnit(unINCH, 1);
  EXPECT_EQ(closed.LengthUnit, unINCH);
  EXPECT_NEAR(closed.Length, length / 25.4, 1e-4);
  EXPECT_NEAR(closed.Area, area / (25.4 * 25.4), 1e-5);
  EXPECT_NEAR(closed.Centroid.x, cx / 25.4, 1e-5);
  // The centroid carries a unit of its own, which has to change along with the curve's.
  EXPECT_EQ(closed.Centroid.LengthUnit, unINCH);
  EXPECT_NEAR(closed.Points.GetItems()[1].x, 10 / 25.4, 1e-6);
}

TEST_F(Curve, ValueTextsOfACurveAndTheVerdictOnItsLength) {
  // Two sides of 3 by 4 give a length of 5 + 5 = 10, and symmetry puts the centroid at x = 3.
  QueueAll({{0, 0, 0}, {3, 4, 0}, {6, 0, 0}});
  TSBSpline c(3, 1, skBSpline, 0, 200);
  ASSERT_EQ(c.Calculate(), 1);
  EXPECT_EQ(c.GetValueText(0), "點數 3");
  EXPECT_EQ(c.GetValueText(1), "長 10.000");
  EXPECT_EQ(c.GetValueText(2), "平滑度 0%");
  EXPECT_EQ(c.GetValueText(3), "B-Spline 4");
  EXPECT_EQ(c.GetValueText(4).rfind("面積 ", 0), 0u);
  const std::string cx = c.GetValueText(5);
  ASSERT_EQ(cx.rfind("CX ", 0), 0u);
  EXPECT_NEAR(std::stod(cx.substr(3)), 3.0, 1e-3);
  // The count of 7 is the decimal point and six digits.
  EXPECT_EQ(cx.size() - cx.find('.'), 7u);  // "%f": six decimals
  // The texts run from 0 to 7; an index past them gives an empty text.
  EXPECT_EQ(c.GetValueText(8), "");
  struct {
    float nominal, lower, upper;
    const char* word;
  } bands[] = {{10, 9.9f, 10.1f, "合格"}, {10, 10.05f, 10.1f, "不合格"}, {0, 0, 0, ""}};
  // Lower and Upper are absolute limits, not distances from Nominal: a length of 10 lies within
  // 9.9 to 10.1 and passes, but is below 10.05 and is rejected. The verdict stands at the end of
  // the last text, never in the one before it.
  for (const auto& b : bands) {
    c.Nominal = b.nominal, c.Lower = b.lower, c.Upper = b.upper;
    const std::string last = c.GetValueText(7);
    EXPECT_EQ(last.substr(last.size() - std::string(b.word).size()), b.word);
    EXPECT_EQ(c.GetValueText(6).find("合格"), std::string::npos);
  }
}

TEST_F(Curve, ChildrenAreThePointsTheEndsAndTheCentroid) {
  QueueAll({{0, 0, 0}, {3, 4, 0}, {6, 0, 0}, {9, 4, 0}});
  TSBSpline c(4, 1, skBSpline, 0, 200);
  ASSERT_EQ(c.Calculate(), 1);
  // Four points, two ends and the centroid make 7. Child numbers start at 1, so Points[2] is child
  // 3 and the ends follow the points as 5 and 6; 0 stands for the curve itself.
  EXPECT_EQ(c.GetChildCount(), 7);
  EXPECT_EQ(c.IndexOfChild(static_cast<TSolid*>(&c.Points.GetItems()[2])), 3);
  EXPECT_EQ(c.IndexOfChild(static_cast<TSolid*>(&c.Start)), 5);
  EXPECT_EQ(c.IndexOfChild(static_cast<TSolid*>(&c.End)), 6);
  EXPECT_EQ(c.IndexOfChild(static_cast<TSolid*>(&c.Centroid)), 7);
  EXPECT_EQ(c.IndexOfChild(&c), 0);
  // The curve itself offers its measured points.
  c.RegisterChild(0);
  // Each measured point goes both to the input queue and to the solid memory, so both count 4.
  EXPECT_EQ(GetInputPointCount(), 4);
  EXPECT_EQ(GetSolidMemoryCount(), 4);
  ClearSolidMemory();
  c.RegisterChild(99);  // beyond the end: the centroid
  EXPECT_EQ(SolidMemory.GetItems()[0], static_cast<TSolid*>(&c.Centroid));
  ClearSolidMemory();

  // The straight line offers itself.
  QueueAll({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
  TSLeastLine line(3, 200);
  ASSERT_EQ(line.Calculate(), 1);
  line.RegisterChild(0);
  // Found both as a fitted line and as a plain line. The true in the second call takes the entry
  // out of the memory, which is why the third search finds nothing.
  EXPECT_EQ(FindSolidMemoryLeastLine(0, false), &line);
  EXPECT_EQ(FindSolidMemoryLine(0, true), &line);
  EXPECT_EQ(FindSolidMemoryLeastLine(0, false), nullptr);

  // Never calculated, so it has no points to offer and even its own Start does not count as a
  // child.
  TSBSpline empty(3, 1, skBSpline, 0, 200);
  EXPECT_EQ(empty.RegisterChild(0), 0);
  EXPECT_EQ(empty.IndexOfChild(&empty.Start), 0);
}

TEST_F(Curve, DrawsItsCurveAndMarksItInThePickMap) {
  TPicture pic;
  // The coordinates come out as pixels one to one. The second segment runs from (100, 150) to
  // (180, 20) with its middle at (140, 85); the first passes x = 60 at y = 85, 45 pixels from the
  // empty spot tested at (60, 130).
  QueueAll({{20, 20, 0}, {100, 150, 0}, {180, 20, 0}});
  TSBSpline c(3, 1, skBSpline, 0, 200);  // the polyline
  ASSERT_EQ(c.Calculate(), 1);
  c.Draw(&pic.World);
  c.DrawMap(&pic.Map);
  // Midway along the second segment, and a place the curve does not pass.
  EXPECT_TRUE(pic.Near(140, 85, PenColor(spNormal)));
  EXPECT_FALSE(pic.Near(60, 130, PenColor(spNormal)));
  EXPECT_EQ(pic.Map.FindSolid(TPoint(140, 85)), &c);
  EXPECT_EQ(pic.Map.FindSolid(TPoint(60, 130)), nullptr);
}

// ---- records and the document -------------------------------------------------

TEST_F(Curve, RecordsHoldThePointsTheMethodAndTheUnitArea) {
  QueueAll({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
  TSBSplineRect closed(3, 1, skBernstein, 30, 200);
  // Set after the curve was built, yet the record holds 2.5, so the constructor does not fix the
  // unit area.
  SetSplineUnitArea(2.5f);
  ASSERT_EQ(closed.Calculate(), 1);
  TRecordBytes want;
  // The count is 4 for three measured points, because the closing copy of the first point is
  // stored too.
  want.I16(unMM).I16(1).I16(4);
  for (const TPoint3D& p : {TPoint3D(0, 0, 0), TPoint3D(1, 2, 0), TPoint3D(2, 0, 0), TPoint3D(0, 0, 0)})
    want.Point(p.x, p.y, p.z);
  // Method, smoothing and unit area follow the points; only a closed curve has the last.
  want.I16(skBernstein).I16(30).F32(2.5f);
  EXPECT_EQ(Hex(Saved(closed)), Hex(want.Bytes));
}

TEST_F(Curve, DamagedRecordsAreRefusedAndTheCurveKept) {
  QueueAll({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}});
  TSBSpline c(4, 1, skBSpline, 10, 200);
  ASSERT_EQ(c.Calculate(), 1);
  const std::string good = Saved(c);
  // Announces 20000 points but brings one, so Load has to notice the end of the data. The next
  // record has a negative count.
  TRecordBytes huge;
  huge.I16(unMM).I16(1).I16(20000).Point(0, 0, 0);
  TRecordBytes negative;
  negative.I16(unMM).I16(1).I16(-3).I16(4).I16(10);
  for (const std::string& bad :
       {good.substr(0, good.size() - 1), good.substr(0, 30), huge.Bytes, negative.Bytes,
        std::string()}) {
    std::istringstream is(bad);
    EXPECT_EQ(c.Load(is), 0) << Hex(bad);
    // Both the points and the fitted curve must survive a refused record, so Load may not replace
    // them before the whole record has been read.
    EXPECT_EQ(c.Points.GetCount(), 4);
    EXPECT_EQ(c.CurvePoints.GetCount(), 201);
  }
  std::istringstream closedShort(good);  // no unit area at the end
  TSBSplineRect closed(5, 0, 4, 10, 200);
  EXPECT_EQ(closed.Load(closedShort), 0);
  EXPECT_EQ(closed.Points.GetCount(), 0);
}

TEST_F(Curve, EveryCurveTypeRoundTripsThroughTheDocumentByteForByte) {
  TSolidObj doc;
  // This curve and the closed one below get different methods and smoothings, so a load that used
  // the session settings for both would show in the texts and bytes.
  SetSplineKind(skCubic);
  SetSplineSmooth(20);
  // The cubic method refuses equal or descending x, so x rises from point to point here.
  QueueAll({{0, 0, 0}, {1.5f, 2, 0.5f}, {3, 1, 0.5f}, {4.5f, 3, 1}, {6, 0.5f, 1}});
  ASSERT_NE(doc.MeasureSolid(siBSPLINE, false), nullptr);
  QueueAll({{0, 1, 0}, {2, 2.1f, 0}, {4, 2.9f, 0}, {6, 4.05f, 0}});
  ASSERT_NE(doc.MeasureSolid(siLEASTLINE, false), nullptr);
  SetSplineKind(skBSpline);
  SetSplineSmooth(40);
  SetSplineUnitArea(3);
  QueueAll(Moved(UShape, {20, 0, 0}));
  ASSERT_NE(doc.MeasureSolid(siBSPLINERECT, false), nullptr);
  ASSERT_EQ(doc.GetCount(), 3);
  std::ostringstream first;
  ASSERT_EQ(doc.Save(first), 1);

  // Puts the settings back to their defaults, so the values checked at the end can only have come
  // from loading.
  ResetSplineSettings();
  TSolidObj copy;
  std::istringstream is(first.str());
  ASSERT_EQ(copy.Load(is), 1);
  ASSERT_EQ(copy.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.GetItem(i)->GetType(), doc.GetItem(i)->GetType());
    EXPECT_EQ(copy.GetItem(i)->GetValuesText(), doc.GetItem(i)->GetValuesText()) << i;
  }
  std::ostringstream second;
  ASSERT_EQ(copy.Save(second), 1);
  EXPECT_EQ(Hex(second.str()), Hex(first.str()));
  // The settings for new curves are those of the last curve read.
  EXPECT_EQ(GetSplineKind(), skBSpline);
  EXPECT_EQ(GetSplineSmooth(), 40);
}

TEST_F(Curve, LoadingADocumentEndingInAStraightLineLeavesItsSettings) {
  TSolidObj doc;
  QueueAll({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}});
  ASSERT_NE(doc.MeasureSolid(siBSPLINE, false), nullptr);
  QueueAll({{0, 1, 0}, {2, 2.1f, 0}, {4, 2.9f, 0}});
  ASSERT_NE(doc.MeasureSolid(siLEASTLINE, false), nullptr);
  std::ostringstream os;
  ASSERT_EQ(doc.Save(os), 1);
  // Values that neither curve of the document uses, so the load has to overwrite them. The
  // straight line is read last and leaves kind 2 at smoothing 0, the method it stands for.
  SetSplineKind(skLagrange);
  SetSplineSmooth(77);
  TSolidObj copy;
  std::istringstream is(os.str());
  ASSERT_EQ(copy.Load(is), 1);
  EXPECT_EQ(GetSplineKind(), 2);
  EXPECT_EQ(GetSplineSmooth(), 0);
}

// ---- DXF read back by an independent reader --------------------------------------

constexpr const char* Python = "/usr/bin/python3";

// The shell returns 0 only when Python starts and the import succeeds, so a missing interpreter
// and a missing module both count as absent.
bool HaveEzdxf() {
  return std::system((std::string(Python) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(Curve, DocumentDxfOfArcsAndCurvesReadsBack) {
  if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("meskora_curve_dxf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TSolidObj doc;
  // Counter-clockwise from 45 to 225 degrees about (500, 20).
  const float h = 7.0710678f;
  QueueAll({{500 + h, 20 + h, 0}, {500 - h, 20 + h, 0}, {500 - h, 20 - h, 0}});
  ASSERT_NE(doc.MeasureSolid(siARC, false), nullptr);
  // The first x of 0.001 comes back in the FIRST line, so a writer that rounded to two decimals
  // would be caught.
  QueueAll({{0.001f, 0, 0}, {1.5f, 2, 0}, {3, 1, 0}, {4.5f, 3, 0}});
  ASSERT_NE(doc.MeasureSolid(siBSPLINE, false), nullptr);
  QueueAll({{0, 1, 0}, {2, 2, 0}, {4, 3, 0}});
  ASSERT_NE(doc.MeasureSolid(siLEASTLINE, false), nullptr);
  QueueAll(Moved(UShape, {100, 100, 0}));
  ASSERT_NE(doc.MeasureSolid(siBSPLINERECT, false), nullptr);
  const std::string file = (dir / "curves.dxf").string();
  {
    // The stream lives in its own block so that the file is closed and complete before Python
    // reads it.
    std::ofstream os(file);
    ASSERT_EQ(doc.WriteDxf(os), 1);
  }
  const std::string script = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
lines = [e for e in doc.modelspace() if e.dxftype() == "LINE"]
for e in doc.modelspace():
    if e.dxftype() == "ARC":
        print("ARC %.3f %.3f %.3f %.3f %.3f" % (e.dxf.center[0], e.dxf.center[1], e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
print("LINES", len(lines))
print("FIRST %.4f %.4f" % tuple(lines[0].dxf.start)[:2])
print("STRAIGHT %.3f %.3f %.3f %.3f" % (tuple(lines[200].dxf.start)[:2] + tuple(lines[200].dxf.end)[:2]))
print("CLOSED %.3f %.3f" % tuple(lines[201].dxf.start)[:2], "%.3f %.3f" % tuple(lines[-1].dxf.end)[:2])
)";
  const auto scriptFile = dir / "read.py";
  {
    std::ofstream s(scriptFile);
    s << script;
  }
  const auto outFile = dir / "out.txt";
  // Error output goes to the same file, so a failing script shows its message in the text
  // comparison.
  const int rc = std::system((std::string(Python) + " " + scriptFile.string() + " " + file + " > " +
                              outFile.string() + " 2>&1")
                                 .c_str());
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  // The result is already held in text, so the directory can go before the checks.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0);
  // The count is 200 + 1 + 200 = 401 lines. The arc's end at -135 degrees is the same direction as
  // 225, and the closed curve starts and ends at the same corner.
  EXPECT_EQ(text.str(),
            "errors 0\n"
            "ARC 500.000 20.000 10.000 45.000 -135.000\n"
            "LINES 401\n"
            "FIRST 0.0010 0.0000\n"
            "STRAIGHT 0.000 1.000 4.000 3.000\n"
            "CLOSED 100.000 100.000 100.000 100.000\n");
}

}  // namespace

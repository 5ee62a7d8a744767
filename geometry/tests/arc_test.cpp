// The arc: direction, sweep, values, drawing, records and the document.
#include "geometry/features/sarc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

// Compared character for character with the text of the message box, line break included, so a
// change of wording in the fit fails the test that uses it.
constexpr const char* CircleError = "資料有誤 !!!\n無法找出此圓 !!!";
constexpr double Pi = std::numbers::pi;

class Arc : public FeatureTest {
 protected:
  void SetUp() override {
    FeatureTest::SetUp();
    RegisterSArcSolids();
  }
};

// Works in double and narrows to float at the end; z is taken from the centre, so the circle lies
// parallel to the XY plane. With centre (5, -3, 2), radius 10 and 90 degrees the result is (5, 7,
// 2).
TPoint3D OnCircle(TPoint3D c, float r, double degrees) {
  const double a = degrees * Pi / 180;
  return TPoint3D(c.x + static_cast<float>(r * std::cos(a)), c.y + static_cast<float>(r * std::sin(a)),
                  c.z);
}

// The points go into the input queue in the order given, before Calculate runs, and that order
// decides the arc's direction. EXPECT is used because a gtest ASSERT cannot stand in a function
// that returns a value, so a failed fit still hands back an arc.
std::unique_ptr<TSArc> Measured(const std::vector<double>& degrees, TPoint3D c = {5, -3, 2},
                                float r = 10) {
  for (double d : degrees) {
    const TPoint3D p = OnCircle(c, r, d);
    PushInputPoint(p.x, p.y, p.z);
  }
  auto arc = std::make_unique<TSArc>(static_cast<int>(degrees.size()));
  EXPECT_EQ(arc->Calculate(), 1);
  return arc;
}

// The DXF lines of one entity, group value by group code.
std::vector<std::string> DxfLines(TSolid& s) {
  std::ostringstream os;
  EXPECT_EQ(s.WriteDxf(os), 1);
  std::vector<std::string> lines;
  std::istringstream is(os.str());
  for (std::string l; std::getline(is, l);) lines.push_back(l);
  return lines;
}

// Direction is 1 for counter-clockwise and 0 for clockwise. DXF arcs run counter-clockwise from
// start to end, so a clockwise arc is written with its ends swapped: 90, 45, 0 gives start 0 and
// end 90. Written angles stay within half a turn of zero, which is why a last point at 350 comes
// out as -10 while the sweep is still 350.
TEST_F(Arc, DirectionAndSweepFollowTheFirstThreePointsAndTheLast) {
  struct {
    const char* what;
    std::vector<double> degrees;
    int direction;
    double sweep;               // degrees
    double dxfStart, dxfEnd;    // degrees
  } cases[] = {
      {"counter-clockwise quarter", {0, 45, 90}, 1, 90, 0, 90},
      {"clockwise quarter", {90, 45, 0}, 0, 90, 0, 90},
      {"most of a turn", {0, 120, 240, 350}, 1, 350, 0, -10},
      {"across the seam", {170, 180, -170}, 1, 20, 170, -170},
      {"clockwise across the seam", {-170, 180, 170}, 0, 20, 170, -170},
      {"clockwise below", {0, -45, -90, -135}, 0, 135, -135, 0},
  };
  for (const auto& c : cases) {
    ResetFeatureState();
    auto arc = Measured(c.degrees);
    ASSERT_EQ(arc->Angles.GetCount(), static_cast<int>(c.degrees.size())) << c.what;
    EXPECT_EQ(arc->Direction, c.direction) << c.what;
    EXPECT_NEAR(arc->Sweep.GetValue(), c.sweep * Pi / 180, 1e-4) << c.what;
    // Value 7 is the sweep in degrees and value 6 the arc length, sweep in radians times the
    // radius of 10: a quarter gives 15.708.
    EXPECT_NEAR(static_cast<double>(arc->GetValue(7)), c.sweep, 1e-3) << c.what;
    EXPECT_NEAR(static_cast<double>(arc->GetValue(6)), c.sweep * Pi / 180 * 10, 1e-3) << c.what;
    const auto dxf = DxfLines(*arc);
    // Eight pairs of group code and value, so odd indices hold values. Index 11 is the radius, and
    // codes 50 and 51 announce the start and end angles.
    ASSERT_EQ(dxf.size(), 16u) << c.what;
    EXPECT_EQ(dxf[1], "ARC");
    EXPECT_NEAR(std::stod(dxf[11]), 10.0, 1e-4) << c.what;
    EXPECT_EQ(dxf[12], " 50");
    EXPECT_NEAR(std::stod(dxf[13]), c.dxfStart, 1e-3) << c.what;
    EXPECT_EQ(dxf[14], " 51");
    EXPECT_NEAR(std::stod(dxf[15]), c.dxfEnd, 1e-3) << c.what;
  }
}

// The same closed figure gives 0 when run counter-clockwise and a full turn when run clockwise.
// The points are typed in because OnCircle at 360 degrees lands a hair below the axis, and a last
// point just short of the first ray would sweep almost a whole turn instead of 0.
TEST_F(Arc, ALastPointOnTheFirstRaySweepsNothingOrTheWholeTurn) {
  // Exact quarter points, the first repeated at the end.
  struct {
    std::vector<TPoint3D> pts;
    int direction;
    double sweep;
  } cases[] = {
      {{{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {10, 0, 0}}, 1, 0},
      {{{10, 0, 0}, {0, -10, 0}, {-10, 0, 0}, {0, 10, 0}, {10, 0, 0}}, 0, 2 * Pi},
  };
  for (const auto& c : cases) {
    ResetFeatureState();
    for (const auto& p : c.pts) PushInputPoint(p.x, p.y, p.z);
    TSArc arc(5);
    ASSERT_EQ(arc.Calculate(), 1);
    EXPECT_EQ(arc.Direction, c.direction);
    EXPECT_NEAR(arc.Sweep.GetValue(), c.sweep, 1e-5);
  }
}

// The range is closed at both ends: 0 stays 0 and a full turn stays a full turn. Infinities give
// 0. For example, -20 needs four turns added and becomes about 5.133.
TEST_F(Arc, WrapAngleBringsAnyAngleIntoOneTurn) {
  const float twoPi = 6.283185307179586f;
  struct {
    float in, out;
  } cases[] = {{0, 0}, {-0.5f, twoPi - 0.5f}, {7, 7 - twoPi}, {-20, -20 + 4 * twoPi},
               {twoPi, twoPi}, {INFINITY, 0}, {-INFINITY, 0}};
  for (const auto& c : cases) EXPECT_NEAR(TSArc::WrapAngle(c.in), c.out, 1e-5f) << c.in;
}

TEST_F(Arc, ValueTextsEndWithTheSweepAndItsVerdict) {
  auto arc = Measured({0, 45, 90});
  EXPECT_EQ(arc->GetValueCount(), 8);
  EXPECT_EQ(arc->GetValueText(6), "長 15.708");
  EXPECT_EQ(arc->GetValueText(7), "度90.000");
  // Indices run from 0 to 7, so 8 is one past the end and yields an empty text.
  EXPECT_EQ(arc->GetValueText(8), "");
  arc->DecimalDegrees = 0;
  char dms[64];
  TAngle(arc->Sweep.GetValue()).ToText(dms, 3, auDEG60);
  EXPECT_EQ(arc->GetValueText(7), std::string("度") + dms);
  // Back to decimal degrees, since the texts expected below start with 90.000.
  arc->DecimalDegrees = 1;

  // The limits are absolute and in radians, although the text shows degrees: the sweep is 1.5708,
  // which lies inside 1.5 to 1.6 but above 1.55. With all three at zero no verdict is added.
  struct {
    float nominal, lower, upper;
    const char* word;
  } bands[] = {{1.5f, 1.5f, 1.6f, "合格"}, {1.5f, 1.5f, 1.55f, "不合格"}, {0, 0, 0, ""}};
  for (const auto& b : bands) {
    arc->Nominal = b.nominal, arc->Lower = b.lower, arc->Upper = b.upper;
    EXPECT_EQ(arc->GetValueText(7), std::string("度90.000") + b.word);
    // The circle's lines carry no verdict inside the arc.
    EXPECT_EQ(arc->GetValueText(5).find("合格"), std::string::npos);
  }
}

TEST_F(Arc, ARotationTurnsTheAnglesAndKeepsDirectionAndSweep) {
  auto arc = Measured({-30, 20, 60, 100}, {0, 0, 0}, 8);
  // Copied before the transform, which changes the angles in place.
  const std::vector<float> before(arc->Angles.GetItems(), arc->Angles.GetItems() + 4);
  const short direction = arc->Direction;
  const float sweep = arc->Sweep.GetValue();
  arc->Transform(MatrixRotateZ(static_cast<float>(Pi / 2)));
  ASSERT_EQ(arc->Angles.GetCount(), 4);
  for (int k = 0; k < 4; ++k) {
    // The remainder folds the turned angle back to within half a turn of zero: 100 + 90 = 190
    // degrees is expected as -170.
    const double want = std::remainder(before[k] + Pi / 2, 2 * Pi);
    EXPECT_NEAR(arc->Angles.GetItems()[k], want, 1e-4) << k;
  }
  EXPECT_EQ(arc->Direction, direction);
  EXPECT_NEAR(arc->Sweep.GetValue(), sweep, 1e-4);
}

// Three points on one straight line have no circle. Calculate then returns 2 after one message
// box, whose answer has to be scripted before the call.
TEST_F(Arc, AFailedFitLeavesTheAnglesAlone) {
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 1, 0), TPoint3D(2, 2, 0)});
  TSArc arc(3);
  EXPECT_EQ(arc.Calculate(), 2);
  EXPECT_EQ(script->LastCall().Text, CircleError);
  EXPECT_EQ(script->LastCall().Caption, "錯誤");
  EXPECT_EQ(arc.Angles.GetCount(), 0);
  EXPECT_EQ(arc.Sweep.GetValue(), 0.0f);
}

// The record is centre, radius, point count and points. Direction and sweep are not stored but
// derived on loading, so saving must give back the same bytes. Below three points the direction is
// 1, and two points at 0 and 90 degrees still give a quarter sweep.
TEST_F(Arc, RecordsOfFewerThanThreePointsLoadWithinTheirPoints) {
  struct {
    int points;
    int direction;
    double sweep;
  } cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 1, Pi / 2}};
  for (const auto& c : cases) {
    ResetFeatureState();
    TRecordBytes rec;
    rec.Point(0, 0, 0).F32(10).I16(c.points);
    const TPoint3D pts[] = {{10, 0, 0}, {0, 10, 0}};
    for (int k = 0; k < c.points; ++k) rec.Point(pts[k].x, pts[k].y, pts[k].z);
    TScriptedDialogsScope script;  // no refit without three points, so no box
    std::istringstream is(rec.Bytes);
    TSArc arc;
    ASSERT_EQ(arc.Load(is), 1) << c.points;
    EXPECT_EQ(arc.Angles.GetCount(), c.points);
    EXPECT_EQ(arc.Direction, c.direction) << c.points;
    EXPECT_NEAR(arc.Sweep.GetValue(), c.sweep, 1e-6) << c.points;
    // The polyline has 251 points, even for a record without any measured point.
    EXPECT_EQ(arc.Polyline().size(), 251u);
    EXPECT_EQ(DxfLines(arc).size(), 16u);
    EXPECT_EQ(Saved(arc), rec.Bytes) << c.points;
  }
}

// Two records are cut short, and the third announces 30000 points with none following. Load must
// return 0 and leave no angles behind.
TEST_F(Arc, DamagedRecordsAreRefused) {
  auto arc = Measured({0, 45, 90});
  const std::string good = Saved(*arc);
  TRecordBytes huge;
  huge.Point(0, 0, 0).F32(10).I16(30000);
  for (const std::string& bad : {good.substr(0, good.size() - 3), good.substr(0, 20), huge.Bytes}) {
    std::istringstream is(bad);
    TSArc fresh;
    EXPECT_EQ(fresh.Load(is), 0);
    EXPECT_EQ(fresh.Angles.GetCount(), 0);
  }
}

TEST_F(Arc, RoundTripsThroughTheDocumentByteForByte) {
  TSolidObj doc;
  // Falling angles make the arc clockwise, with a sweep of 105 degrees. They are queued first
  // because MeasureSolid takes its points from the input queue.
  for (double d : {200.0, 160.0, 120.0, 95.0}) {
    const TPoint3D p = OnCircle({-4, 7, 1.5f}, 12.5f, d);
    PushInputPoint(p.x, p.y, p.z);
  }
  auto* made = dynamic_cast<TSArc*>(doc.MeasureSolid(siARC, false));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Direction, 0);
  std::ostringstream first;
  ASSERT_EQ(doc.Save(first), 1);

  TSolidObj copy;
  std::istringstream is(first.str());
  ASSERT_EQ(copy.Load(is), 1);
  ASSERT_EQ(copy.GetCount(), 1);
  auto* loaded = dynamic_cast<TSArc*>(copy.GetItem(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Direction, made->Direction);
  EXPECT_NEAR(loaded->Sweep.GetValue(), made->Sweep.GetValue(), 1e-6);
  EXPECT_EQ(loaded->GetValuesText(), made->GetValuesText());
  std::ostringstream second;
  ASSERT_EQ(copy.Save(second), 1);
  // Compared as hex so that a mismatch prints readably.
  EXPECT_EQ(Hex(second.str()), Hex(first.str()));
}

// Both probes lie on the fitted circle. The one at 60 degrees falls between the measured points at
// 30 and 90, so the curve itself must be drawn; the one at 200 is outside the sweep and must stay
// empty in both picture and pick map.
TEST_F(Arc, DrawsItsPolylineAndMarksItInThePickMap) {
  TPicture pic;
  auto arc = Measured({0, 30, 90}, {100, 100, 0}, 60);
  arc->Draw(&pic.World);
  arc->DrawMap(&pic.Map);
  const TColor pen = PenColor(spNormal);
  const TPoint3D on = OnCircle({100, 100, 0}, 60, 60);
  const TPoint3D off = OnCircle({100, 100, 0}, 60, 200);
  EXPECT_TRUE(pic.Near(static_cast<int>(on.x), static_cast<int>(on.y), pen));
  EXPECT_FALSE(pic.Near(static_cast<int>(off.x), static_cast<int>(off.y), pen));
  EXPECT_EQ(pic.Map.FindSolid(TPoint(static_cast<int>(on.x), static_cast<int>(on.y))), arc.get());
  EXPECT_EQ(pic.Map.FindSolid(TPoint(static_cast<int>(off.x), static_cast<int>(off.y))), nullptr);
}

// The lower corner is (0, 0); the box of the full circle would start at (-10, -10).
TEST_F(Arc, CornersSpanTheMeasuredPointsOnly) {
  auto arc = Measured({0, 45, 90}, {0, 0, 0}, 10);
  const TPoint3D hi = arc->GetMaxCorner(), lo = arc->GetMinCorner();
  EXPECT_NEAR(hi.x, 10, 1e-4);
  EXPECT_NEAR(hi.y, 10, 1e-4);
  EXPECT_NEAR(lo.x, 0, 1e-4);
  EXPECT_NEAR(lo.y, 0, 1e-4);
}

}  // namespace

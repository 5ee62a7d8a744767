// The keyed circle, the fitted circle and the three-point circle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/features/scircle.h"
#include "geometry/features/skeycircle.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

constexpr const char* CircleError = "資料有誤 !!!\n無法找出此圓 !!!";

// Both fixtures add nothing to the common set-up; they only group the tests by kind of circle.
class KeyCircle : public FeatureTest {};
class LeastCircle : public FeatureTest {};

// n points of a circle of radius r about c in the plane through c whose
// normal is the given one.
std::vector<TPoint3D> CirclePoints(TPoint3D c, float r, TPoint3D normal, int n,
                                   float wobble = 0) {
  // The normal may have any length except zero.
  const TPoint3D nz = Normalize(normal);
  // The helper axis must not be parallel to the normal, or the cross product would vanish; hence X
  // replaces Z once the normal is close to Z. For the normal (0,0,1) this gives u = +Y and v = -X,
  // so four points start at the top in y and go on to -x, -y and +x. Later tests rely on that
  // order.
  TPoint3D u = std::fabs(nz.z) < 0.9f ? CrossProduct(nz, TPoint3D(0, 0, 1))
                                      : CrossProduct(nz, TPoint3D(1, 0, 0));
  u = Normalize(u);
  const TPoint3D v = CrossProduct(nz, u);
  std::vector<TPoint3D> out;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * std::numbers::pi * k / n;
    // Even points lie inside by wobble and odd ones outside, so point 0 has the radius r - wobble.
    const float rk = r + (k % 2 ? wobble : -wobble);
    out.push_back(c + u * static_cast<float>(rk * std::cos(a)) +
                  v * static_cast<float>(rk * std::sin(a)));
  }
  return out;
}

void QueueAll(const std::vector<TPoint3D>& pts) {
  for (const auto& p : pts) PushInputPoint(p.x, p.y, p.z);
}

TSLeastCircle Fitted(const std::vector<TPoint3D>& pts) {
  // The constructor's number tells the circle how many points to take, which here is all that were
  // queued.
  TSLeastCircle c(static_cast<int>(pts.size()));
  QueueAll(pts);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(c.Calculate(), 1);
  return c;
}

// ---- keyed circle ------------------------------------------------------------

TEST_F(KeyCircle, CentreFromTheQueueRadiusFromThePrompt) {
  struct {
    const char* answer;  // null: the prompt is declined
    float radius;
  } cases[] = {{nullptr, 0}, {"5.02", 5.02f}, {"no number", 0}};
  for (const auto& c : cases) {
    ResetFeatureState();
    // Without an answer no hook is set in this round, and the prompt then counts as declined. That
    // gives radius 0, and Calculate still answers 1.
    if (c.answer) {
      SetAskTextHook([&c](const std::string& caption, const std::string& prompt, std::string& text,
                          int maxLength) {
        EXPECT_EQ(caption, "Radius");
        EXPECT_EQ(prompt, "輸入數字:");
        EXPECT_EQ(text, "0.000");
        EXPECT_EQ(maxLength, 50);
        // The hook replaces the suggested text and returns 1 to accept it. Text that is not a
        // number ends as radius 0, the same as declining.
        text = c.answer;
        return 1;
      });
    }
    Queue({TPoint3D(1, 2, 3), TPoint3D(4, 5, 6)});
    TSCircle circle;
    EXPECT_EQ(circle.Calculate(), 1);
    EXPECT_EQ(circle.Centre.x, 1);
    EXPECT_EQ(circle.Centre.z, 3);
    EXPECT_FLOAT_EQ(circle.Radius, c.radius);
    EXPECT_EQ(GetInputPointCount(), 1);  // the second point is left to the document
    // Coefficients of x² + y² + Dx + Ey + F = 0. The centre (1,2) gives D = -2, E = -4 and F = 1 +
    // 4 - r²; z plays no part.
    EXPECT_FLOAT_EQ(circle.D, -2);
    EXPECT_FLOAT_EQ(circle.E, -4);
    EXPECT_FLOAT_EQ(circle.F, 5 - c.radius * c.radius);
  }
  ClearInputPoints();
  TSCircle none;
  // With no centre in the queue the calculation fails, unlike a missing radius.
  EXPECT_EQ(none.Calculate(), 2);
}

TEST_F(KeyCircle, ValueLinesAndTheVerdictOnTheAreaLine) {
  struct {
    float nominal, lower, upper;
    // The verdict is expected at the end of the area line but judges the diameter, 2 * 5.02 =
    // 10.04: inside 9.9 to 10.1, outside 9.9 to 10.0. With all three limits at zero no verdict is
    // printed.
    const char* verdict;
  } cases[] = {{0, 0, 0, ""}, {10, 9.9f, 10.1f, "合格"}, {10, 9.9f, 10.0f, "不合格"}};
  for (const auto& c : cases) {
    TSCircle circle;
    // Assigning through the base class sets the coordinates alone and leaves the other fields of
    // the centre as they are.
    static_cast<TPoint3D&>(circle.Centre) = TPoint3D(1, -2, 0.5f);
    circle.Radius = 5.02f;
    circle.Nominal = c.nominal, circle.Lower = c.lower, circle.Upper = c.upper;
    EXPECT_EQ(circle.GetValuesText(),
              std::string("X  1.000 Y  -2.000 Z  0.500 直徑 10.040 半徑 5.020 面積 79.169") +
                  c.verdict + " ");
  }
}

TEST_F(KeyCircle, RecordRoundTripsAndTakesItsUnitFromTheCentre) {
  // The record holds only the centre point and a radius. The unit is stored with the point, so the
  // circle has to take it over from there.
  const std::string bytes = TRecordBytes().Point(1, 2, 3, unINCH, 0).F32(0.5f).Bytes;
  TSCircle circle;  // made in a millimetre session
  std::istringstream is(bytes);
  ASSERT_EQ(circle.Load(is), 1);
  EXPECT_EQ(Hex(Saved(circle)), Hex(bytes));
  EXPECT_EQ(circle.LengthUnit, unINCH);
  EXPECT_EQ(circle.DecimalDegrees, 0);
  // The document converts the circle into its unit: centre and radius alike.
  circle.SetUnit(unMM, 1);
  EXPECT_FLOAT_EQ(circle.Centre.x, 25.4f);
  EXPECT_FLOAT_EQ(circle.Radius, 12.7f);
  // D must follow the conversion as well: -2 * 25.4 = -50.8.
  EXPECT_FLOAT_EQ(circle.D, -50.8f);

  // Each possible cut is tried, including the empty record. Even where the whole centre could be
  // read and only the radius is short, the circle must keep its old centre, radius and unit.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TSCircle kept;
    kept.Radius = 9;
    std::istringstream cut(bytes.substr(0, n));
    EXPECT_EQ(kept.Load(cut), 0) << n;
    EXPECT_EQ(kept.Radius, 9);
    EXPECT_EQ(kept.Centre.x, 0);
    EXPECT_EQ(kept.LengthUnit, unMM);
  }
}

TEST_F(KeyCircle, DxfEntity) {
  TSCircle circle;
  static_cast<TPoint3D&>(circle.Centre) = TPoint3D(500.5f, 20, 0);
  circle.Radius = 10.001f;
  std::ostringstream os;
  EXPECT_EQ(circle.WriteDxf(os), 1);
  // DXF pairs a group code with a value: 0 the entity, 8 the layer, 10, 20 and 30 the centre and
  // 40 the radius. The float 10.001 has to be written short, without the digits that a conversion
  // to double would add.
  EXPECT_EQ(os.str(), "  0\nCIRCLE\n  8\n0\n 10\n500.5\n 20\n20\n 30\n0\n 40\n10.001\n");
}

TEST_F(KeyCircle, DrawsItsPolygonAndMarksThePickMap) {
  TPicture pic;
  TSCircle circle;
  static_cast<TPoint3D&>(circle.Centre) = TPoint3D(100, 100, 0);
  circle.Radius = 50;
  // Fields set by hand need this call before drawing; Calculate is not used here.
  circle.UpdateForm();
  circle.Draw(&pic.World);
  circle.DrawMap(&pic.Map);
  const TColor pen = PenColor(spNormal);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{150, 100}, {100, 150}, {50, 100}, {100, 50}})
    EXPECT_TRUE(pic.Near(x, y, pen)) << x << "," << y;
  // A point about 35 from the centre, well inside the radius of 50, stays white: the circle is an
  // outline and not a filled disc.
  EXPECT_EQ(pic.At(125, 125), clWhite);
  EXPECT_EQ(pic.At(100, 97), pen);  // the centre's cross
  EXPECT_EQ(pic.Map.GetCell(TPoint(150, 100)), &circle);
  // At the centre the pick map answers with the centre point and not with the circle, so both can
  // be picked.
  EXPECT_EQ(pic.Map.GetCell(TPoint(100, 100)), static_cast<TSolid*>(&circle.Centre));
  EXPECT_EQ(circle.IndexOfChild(pic.Map.GetCell(TPoint(100, 100))), 1);
}

TEST_F(KeyCircle, TiltedCircleDrawsInItsPlane) {
  TSCircle circle;
  static_cast<TPoint3D&>(circle.Centre) = TPoint3D(1, 2, 3);
  circle.Radius = 4;
  circle.Normal = Normalize(TPoint3D(1, 0, 1));
  circle.UpdateForm();
  const std::vector<TPoint3D> v = circle.Vertices();
  // There are two vertices more than segments, because the polygon repeats its first two points at
  // the end.
  ASSERT_EQ(v.size(), static_cast<size_t>(CircleSegments + 2));
  for (const auto& p : v) {
    // Length 4 and a zero product with the normal together mean that the vertex lies on the circle
    // within its tilted plane.
    const TPoint3D d = p - circle.Centre.Coords();
    EXPECT_NEAR(d.Length(), 4, 1e-4);
    EXPECT_NEAR(static_cast<double>(DotProduct(d, circle.Normal)), 0, 1e-4);
  }
  // The polygon is closed: its last segment repeats the first.
  EXPECT_NEAR(v[CircleSegments].x, v[0].x, 1e-4);
  EXPECT_NEAR(v[CircleSegments + 1].y, v[1].y, 1e-4);
}

// ---- fitted circle ------------------------------------------------------------

struct TFitCase {
  const char* name;
  TPoint3D centre;
  float radius;
  TPoint3D normal;
};

TEST_F(LeastCircle, FitsInThePlaneOfThePoints) {
  // The planes range from level to upright. In the last one all points share x = 12, so a fit made
  // only in XY would see them on a single line.
  const TFitCase cases[] = {
      {"flat at z = 5", TPoint3D(100, 50, 5), 10, TPoint3D(0, 0, 1)},
      {"tilted", TPoint3D(3, -4, 2), 7.5f, TPoint3D(0.3f, -0.5f, 0.8f)},
      {"steep", TPoint3D(-20, 10, 40), 3, TPoint3D(1, 1, 0.2f)},
      {"plane x = 12", TPoint3D(12, 5, 6), 4, TPoint3D(1, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFeatureState();
    // Twelve exact points, so centre and radius can be compared with the values they were made
    // from; the tolerance only covers float rounding.
    TSLeastCircle circle = Fitted(CirclePoints(c.centre, c.radius, c.normal, 12));
    EXPECT_NEAR(circle.Centre.x, c.centre.x, 2e-4);
    EXPECT_NEAR(circle.Centre.y, c.centre.y, 2e-4);
    EXPECT_NEAR(circle.Centre.z, c.centre.z, 2e-4);
    EXPECT_NEAR(circle.Radius, c.radius, 2e-4);
    const TPoint3D n = Normalize(c.normal);
    // The fitted normal is the plane's (either sense).
    EXPECT_NEAR(std::fabs(static_cast<double>(DotProduct(circle.Normal, n))), 1, 1e-5);
    // The plane matrix turns +Z onto the normal.
    const TPoint3D z = TransformPoint(TPoint3D(0, 0, 1), circle.Plane);
    EXPECT_NEAR(z.x, circle.Normal.x, 1e-5);
    EXPECT_NEAR(z.y, circle.Normal.y, 1e-5);
    EXPECT_NEAR(z.z, circle.Normal.z, 1e-5);
    // A true circle has no roundness error, tilted or not.
    EXPECT_NEAR(circle.GetValue(9), 0, 2e-4);
    // The largest radius is measured in the circle's own plane; taken in XY, a tilted circle would
    // look like an ellipse.
    EXPECT_NEAR(circle.GetMaxRadius(), c.radius, 2e-4);
    EXPECT_EQ(GetInputPointCount(), 0);
  }
}

TEST_F(LeastCircle, FlatCircleKeepsTheIdentityPlane) {
  TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(0, 0, 5), 2, TPoint3D(0, 0, 1), 8));
  // Compared without tolerance: for level points the normal and the matrix must be exact, not
  // merely close after a rotation by almost nothing.
  EXPECT_EQ(circle.Normal.x, 0);
  EXPECT_EQ(circle.Normal.z, 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(circle.Plane[i][j], i == j ? 1.0 : 0.0);
  // The matrix carries no shift, so the height of 5 has to be found in the centre.
  EXPECT_FLOAT_EQ(circle.Centre.z, 5);
}

TEST_F(LeastCircle, RadiusRangeOfAnOutOfRoundCircle) {
  // Alternate points 0.1 inside and outside, in a tilted plane.
  TSLeastCircle circle =
      Fitted(CirclePoints(TPoint3D(1, 1, 1), 5, TPoint3D(0, 1, 1), 16, 0.1f));
  // Eight points at 4.9 and eight at 5.1 balance out to a radius of 5. The roundness error is the
  // difference of the extremes, 5.1 - 4.9 = 0.2.
  EXPECT_NEAR(circle.Radius, 5, 1e-3);
  EXPECT_NEAR(circle.GetMaxRadius(), 5.1, 1e-3);
  EXPECT_NEAR(circle.GetMinRadius(), 4.9, 1e-3);
  EXPECT_NEAR(circle.GetValue(9), 0.2, 2e-3);
}

TEST_F(LeastCircle, FailedFitShowsTheBoxAndLeavesEverythingAsItWas) {
  struct {
    const char* name;
    std::vector<TPoint3D> points;
  } cases[] = {
      {"three points on y = x", {TPoint3D(0, 0, 0), TPoint3D(1, 1, 0), TPoint3D(2, 2, 0)}},
      {"two points", {TPoint3D(0, 0, 0), TPoint3D(1, 0, 0)}},
      {"collinear in 3D", {TPoint3D(0, 0, 0), TPoint3D(1, 1, 1), TPoint3D(2, 2, 2), TPoint3D(3, 3, 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFeatureState();
    // A circle already fitted in a tilted plane, so a half-done fit would show.
    TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(1, 2, 3), 4, TPoint3D(1, 0, 1), 10));
    const std::string before = Saved(circle);
    const TPoint3D normal = circle.Normal;
    const TMatrix plane = circle.Plane;
    const float maxR = circle.MaxRadius, minR = circle.MinRadius;

    // The points are swapped by hand and Fit is called directly, so the failure comes from the fit
    // itself and not from taking input.
    circle.Points.Clear();
    for (const auto& p : c.points) circle.Points.Add(TSPoint(p));
    // One queued point and one remembered solid are put there to show that a failed fit touches
    // neither.
    Queue({TPoint3D(9, 9, 9)});
    TSPoint memo;
    AddToSolidMemory(&memo);
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);
    EXPECT_EQ(circle.Fit(), 2);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Text, CircleError);
    EXPECT_EQ(script->LastCall().Caption, "錯誤");
    EXPECT_EQ(GetInputPointCount(), 1);  // nothing is emptied
    EXPECT_EQ(GetSolidMemoryCount(), 1);

    EXPECT_EQ(circle.Normal.x, normal.x);
    EXPECT_EQ(circle.Normal.z, normal.z);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(circle.Plane[i][j], plane[i][j]);
    EXPECT_EQ(circle.MaxRadius, maxR);
    EXPECT_EQ(circle.MinRadius, minR);
    EXPECT_EQ(circle.Points.GetCount(), static_cast<int>(c.points.size()));
    // Centre and radius as they were: the record's first 20 bytes.
    EXPECT_EQ(Saved(circle).substr(0, 20), before.substr(0, 20));
    // The memory keeps addresses, and memo ends with this round of the loop.
    ClearSolidMemory();
  }
}

TEST_F(LeastCircle, ExhaustedQueueFailsSilently) {
  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 0, 0)});
  // Three points are wanted but two are queued. No box is scripted, so the failure must stay
  // silent.
  TSLeastCircle circle(3);
  EXPECT_EQ(circle.Calculate(), 2);
  EXPECT_EQ(circle.Points.GetCount(), 2);  // taken points stay
  EXPECT_EQ(GetInputPointCount(), 0);
}

TEST_F(LeastCircle, BoxesSwitchedOffStillFail) {
  // Switching the boxes off silences the report only; collinear points must still give result 2.
  EnableCoreErrors(false);
  Queue({TPoint3D(0, 0, 0), TPoint3D(1, 1, 0), TPoint3D(2, 2, 0)});
  TSLeastCircle circle(3);
  EXPECT_EQ(circle.Calculate(), 2);
}

TEST_F(LeastCircle, ThreePointCircleTakesThreeAndReportsSix) {
  // Five points are queued on purpose: the circle takes the first three and leaves two for
  // whatever is measured next.
  const auto pts = CirclePoints(TPoint3D(5, 5, 0), 2, TPoint3D(0, 0, 1), 5);
  QueueAll(pts);
  TSCircleP3 circle;
  ASSERT_EQ(circle.Calculate(), 1);
  EXPECT_EQ(circle.Points.GetCount(), 3);
  EXPECT_EQ(GetInputPointCount(), 2);
  EXPECT_NEAR(circle.Radius, 2, 1e-4);
  EXPECT_EQ(circle.GetValueCount(), 6);
  EXPECT_EQ(circle.GetInputCount(), 3);
  // The diameter of 4 lies within 3.9 to 4.1, so the area line, the last of the six, ends with the
  // passing verdict.
  circle.Nominal = 4, circle.Lower = 3.9f, circle.Upper = 4.1f;
  const std::string area = circle.GetValueText(5);
  // Six bytes are the two characters of the verdict in UTF-8. The failing verdict ends with the
  // same two, which is why the next check has to rule it out.
  EXPECT_EQ(area.substr(area.size() - 6), "合格");
  EXPECT_EQ(area.find("不合格"), std::string::npos);
  std::unique_ptr<TSolid> copy(circle.Clone());
  EXPECT_EQ(copy->GetType(), siCIRCLEP3);
}

TEST_F(LeastCircle, TenValuesWithTheVerdictOnRoundness) {
  TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(0, 0, 0), 2.5f, TPoint3D(0, 0, 1), 6));
  SetValueDecimals(4);
  EXPECT_EQ(circle.GetValueCount(), 10);
  EXPECT_EQ(circle.GetValueText(4), "半徑 2.5000");
  EXPECT_EQ(circle.GetValueText(6), "點數 6");
  EXPECT_EQ(circle.GetValueText(7), "大半徑 2.5000");
  EXPECT_EQ(circle.GetValueText(8), "小半徑 2.5000");
  // The judged value is the diameter of 5. The roundness of 0 printed on the same line would fail
  // these limits.
  circle.Nominal = 5, circle.Lower = 4.9f, circle.Upper = 5.1f;
  EXPECT_EQ(circle.GetValueText(9), "真圓度 0.0000合格");
  EXPECT_EQ(circle.GetValueText(5).find("合格"), std::string::npos);
  EXPECT_EQ(circle.GetValueText(10), "");
  // Numbers past the last value give 0 here and an empty text above, rather than an error.
  EXPECT_EQ(circle.GetValue(12), 0);
  EXPECT_EQ(circle.GetInputCount(), 3);
  // The fitted circle takes its input count from this global minimum, read at the moment of
  // asking.
  SolidMinInputs[smiCircle] = 7;
  EXPECT_EQ(circle.GetInputCount(), 7);
}

TEST_F(LeastCircle, RecordLayoutAndByteForByteRoundTrip) {
  TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(10, 20, 1), 5, TPoint3D(0, 0, 1), 4));
  const std::string bytes = Saved(circle);
  TRecordBytes golden;
  // The layout is centre, radius, a 16-bit point count and then the points. The largest and
  // smallest radius are not stored.
  golden.Point(circle.Centre.x, circle.Centre.y, circle.Centre.z).F32(circle.Radius).I16(4);
  for (int k = 0; k < 4; ++k) {
    const TSPoint& p = circle.Points.At(k);
    golden.Point(p.x, p.y, p.z);
  }
  EXPECT_EQ(Hex(bytes), Hex(golden.Bytes));

  TSLeastCircle back;
  std::istringstream is(bytes);
  ASSERT_EQ(back.Load(is), 1);
  EXPECT_EQ(back.Count, 4);
  EXPECT_EQ(Hex(Saved(back)), Hex(bytes));
  // Not part of the record, so loading must have worked it out again from the points, to exactly
  // the same float.
  EXPECT_EQ(back.MaxRadius, circle.MaxRadius);
}

TEST_F(LeastCircle, DamagedRecordsAreRefusedAndTheCircleKept) {
  const std::string good =
      TRecordBytes().Point(0, 0, 0).F32(1).I16(3).Point(1, 0, 0).Point(0, 1, 0).Point(-1, 0, 0).Bytes;
  std::vector<std::pair<std::string, std::string>> damaged;
  // Adds each proper prefix of a valid record, from the empty one to the one that lacks a single
  // byte.
  for (size_t n = 0; n < good.size(); ++n)
    damaged.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
  damaged.push_back({"negative count", TRecordBytes().Point(0, 0, 0).F32(1).I16(-1).Bytes});
  // The count is far larger than the one point that follows, so it has to be checked against the
  // bytes left.
  damaged.push_back({"count beyond the bytes",
                     TRecordBytes().Point(0, 0, 0).F32(1).I16(20000).Point(1, 0, 0).Bytes});
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    // The target already holds a tilted circle of five points, so anything taken over from a
    // refused record would show in its saved bytes.
    TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(5, 5, 5), 3, TPoint3D(0, 1, 1), 5));
    const std::string before = Saved(circle);
    const float maxR = circle.MaxRadius;
    std::istringstream is(bytes);
    EXPECT_EQ(circle.Load(is), 0);
    EXPECT_EQ(Saved(circle), before);
    EXPECT_EQ(circle.MaxRadius, maxR);
  }
}

TEST_F(LeastCircle, RecordWithoutPointsKeepsItsStoredCircle) {
  // No box may appear: the test main fails on one that was not queued.
  const std::string bytes = TRecordBytes().Point(4, 5, 6).F32(7).I16(0).Bytes;
  // With no points to fit, loading has to accept the stored centre and radius as they are; trying
  // a fit would fail and raise a box.
  TSLeastCircle circle;
  std::istringstream is(bytes);
  EXPECT_EQ(circle.Load(is), 1);
  EXPECT_EQ(circle.Centre.x, 4);
  EXPECT_EQ(circle.Radius, 7);
  EXPECT_EQ(Hex(Saved(circle)), Hex(bytes));
}

TEST_F(LeastCircle, InchRecordConvertsEveryPartOnce) {
  // Stored in inch; read in a millimetre session, then converted by the document.
  TRecordBytes rec;
  rec.Point(0, 0, 0, unINCH).F32(1).I16(4);
  for (const auto& p : CirclePoints(TPoint3D(0, 0, 0), 1, TPoint3D(0, 0, 1), 4, 0.01f))
    rec.Point(p.x, p.y, p.z, unINCH);
  TSLeastCircle circle;
  std::istringstream is(rec.Bytes);
  ASSERT_EQ(circle.Load(is), 1);
  EXPECT_EQ(circle.LengthUnit, unINCH);
  // Kept in inches to compare with the converted value. About 1.01 must become 25.65; a second
  // conversion would give some 650.
  const float maxInch = circle.MaxRadius;
  circle.SetUnit(unMM, 1);
  EXPECT_NEAR(circle.Radius, 25.4, 5e-3);
  EXPECT_NEAR(circle.MaxRadius, maxInch * 25.4, 1e-3);
  // Point 0 lies on the +Y side and inside the circle, at 1 - 0.01 inch.
  EXPECT_NEAR(circle.Points.At(0).y, (1 - 0.01) * 25.4, 1e-3);
  EXPECT_EQ(circle.Points.At(3).LengthUnit, unMM);
  EXPECT_EQ(circle.Centre.LengthUnit, unMM);
}

TEST_F(LeastCircle, TransformMovesPointsAndCentre) {
  TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(0, 0, 0), 1, TPoint3D(0, 0, 1), 4));
  const float r = circle.Radius;
  circle.Transform(MatrixTranslate(10, -5, 2));
  EXPECT_NEAR(circle.Centre.x, 10, 1e-5);
  EXPECT_NEAR(circle.Centre.z, 2, 1e-5);
  // Point 1 was at (-1,0,0), so after the shift its y is just the -5.
  EXPECT_NEAR(circle.Points.At(1).y, -5, 1e-5);
  EXPECT_EQ(circle.Radius, r);
  const TPoint3D hi = circle.GetMaxCorner(), lo = circle.GetMinCorner();
  EXPECT_NEAR(hi.x, 11, 1e-5);
  // The corners go out by the radius in z too, so a level circle at height 2 reaches down to 2 - 1
  // = 1.
  EXPECT_NEAR(lo.z, 1, 1e-5);
}

TEST_F(LeastCircle, ChildrenAreCentreAndPoints) {
  TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(0, 0, 0), 1, TPoint3D(0, 0, 1), 4));
  EXPECT_EQ(circle.GetChildCount(), 5);
  EXPECT_EQ(circle.IndexOfChild(static_cast<TSolid*>(&circle.Centre)), 1);
  // The centre is number 1, so the point with list index k has number k + 2. The circle itself
  // answers to 0.
  EXPECT_EQ(circle.IndexOfChild(static_cast<TSolid*>(&circle.Points.At(2))), 4);
  EXPECT_EQ(circle.IndexOfChild(&circle), 0);
  // With four points the last valid number is 5; 6 and -1 are refused.
  EXPECT_EQ(circle.RegisterChild(6), 0);
  EXPECT_EQ(circle.RegisterChild(-1), 0);
  EXPECT_EQ(circle.RegisterChild(3), 1);  // point 1
  float x = 0, y = 0, z = 0;
  // Registering a child point does two things: its coordinates go into the input queue and the
  // point itself goes into the solid memory, where it is found by address and not as a copy.
  ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, circle.Points.At(1).x);
  EXPECT_EQ(y, circle.Points.At(1).y);
  EXPECT_EQ(FindSolidMemoryPoint(0, false), &circle.Points.At(1));
  EXPECT_EQ(circle.RegisterChild(0), 1);
  // One registered fitted circle is found both as a fitted circle and as a plain one.
  EXPECT_EQ(FindSolidMemoryLeastCircle(0, false), &circle);
  EXPECT_EQ(FindSolidMemoryCircle(0, false), &circle);
}

TEST_F(LeastCircle, DrawsPointsInTheConstructionColourAndTheCircle) {
  TPicture pic;
  TSLeastCircle circle = Fitted(CirclePoints(TPoint3D(100, 100, 0), 40, TPoint3D(0, 0, 1), 4));
  circle.Draw(&pic.World);
  // The last of the four points lies at (140,100), and its cross reaches three pixels to the left.
  EXPECT_EQ(pic.At(137, 100), PenColor(spGreen));  // the measured point's cross
  // The circle: one of its pixels on the row 20 below the centre row.
  bool onRow = false;
  // On that row the circle crosses at x = 100 + sqrt(40² - 20²), about 134.6. The span of five
  // pixels allows for the polygon and for rounding.
  for (int x = 132; x <= 136; ++x) onRow = onRow || pic.At(x, 120) == PenColor(spNormal);
  EXPECT_TRUE(onRow);
  EXPECT_EQ(SolidPens[spNormal], SolidPens[spBlue]);  // the pen is put back
  circle.DrawMap(&pic.Map);
  EXPECT_EQ(pic.Map.GetCell(TPoint(140, 100)), static_cast<TSolid*>(&circle.Points.At(3)));
  // The circumference is about 251 pixels. The lower bound leaves room for cells that the points
  // and the centre claim for themselves.
  EXPECT_GT(pic.CellsOf(&circle), 150);
}

}  // namespace

/*
 * Exercises TSLine through the routes that build it: the input queue, implicit coefficients, two
 * points, a list of points and a stored record. The tests then compare what the line derives from
 * its points, such as lengths, the form A*x + B*y = C, value texts, record bytes, DXF output,
 * drawn pixels and pick-map cells. Coincident ends can raise a message box, so tests that expect
 * one open a scripted dialog scope and queue the answer before the call. Input queue, feature
 * memory and error switch are shared state, which is why the failure table resets them for each
 * row.
 */
#include "geometry/features/sline.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "feature_fixture.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

class SLine : public FeatureTest {};

TEST_F(SLine, BuiltFromTwoQueuedPoints) {
  // The differences are 3, 4 and 0, so both lengths are 5. The form takes A = -4 from the y
  // difference and B = 3 from the x difference; C = -4*1 + 3*2 = 2, and the second point gives -16
  // + 18 = 2 as well.
  Queue({TPoint3D(1, 2, 3), TPoint3D(4, 6, 3)});
  TSLine line;
  ASSERT_EQ(line.Calculate(), 1);
  EXPECT_FLOAT_EQ(line.Length, 5);
  EXPECT_FLOAT_EQ(line.ProjLength, 5);
  EXPECT_FLOAT_EQ(line.A, -4);
  EXPECT_FLOAT_EQ(line.B, 3);
  EXPECT_FLOAT_EQ(line.C, 2);
  EXPECT_EQ(line.Points.GetCount(), 2);
  EXPECT_EQ(line.GetValuesText(), "X  3.000 Y  4.000 Z  0.000 長 5.000 投影長 5.000 ");
}

// The line is 5 long but its projection is 4. Limits 4.9 to 5.1 pass although the text shows
// 4.000, so the verdict comes from the length; 5.1 to 5.2 fails because 5 is too short. With
// nominal and limits all zero no verdict is added.
TEST_F(SLine, VerdictOnTheLastLineJudgesTheLength) {
  struct {
    float nominal, lower, upper;
    const char* last;
  } cases[] = {
      {0, 0, 0, "投影長 4.000"},
      {5, 4.9f, 5.1f, "投影長 4.000合格"},
      {5, 5.1f, 5.2f, "投影長 4.000不合格"},
  };
  for (const auto& c : cases) {
    Queue({TPoint3D(0, 0, 0), TPoint3D(0, 4, 3)});
    TSLine line;
    ASSERT_EQ(line.Calculate(), 1);
    line.Nominal = c.nominal, line.Lower = c.lower, line.Upper = c.upper;
    EXPECT_EQ(line.GetValueText(4), c.last);
    EXPECT_EQ(line.GetValueText(3), "長 5.000");  // only the last line judges
  }
}

// Calculate answers 2 for too few points and for coincident ones alike; the box and the emptied
// memory tell them apart. In the third row the unused point (5, 5, 5) is dropped too, so nothing
// stale waits for the next feature.
TEST_F(SLine, FailuresOfTheCalculation) {
  struct {
    const char* name;
    std::vector<TPoint3D> queued;
    bool errorsOn;
    bool box;
    int leftQueued;
  } cases[] = {
      {"empty queue", {}, true, false, 0},
      {"one point, which is consumed", {TPoint3D(1, 1, 1)}, true, false, 0},
      {"coincident points", {TPoint3D(1, 1, 1), TPoint3D(1, 1, 1), TPoint3D(5, 5, 5)}, true, true, 0},
      {"coincident, boxes off", {TPoint3D(1, 1, 1), TPoint3D(1, 1, 1)}, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFeatureState();
    for (const auto& p : c.queued) PushInputPoint(p.x, p.y, p.z);
    TSPoint other;
    // Something must be in the memory beforehand, or emptying it could not be noticed.
    AddToSolidMemory(&other);
    // The switch silences only the box: with errors off, the coincident row still returns 2 and
    // still empties the memory.
    EnableCoreErrors(c.errorsOn);
    TScriptedDialogsScope script;
    if (c.box) script->ExpectMessageBox(IDOK);
    TSLine line;
    EXPECT_EQ(line.Calculate(), 2);
    EXPECT_EQ(GetInputPointCount(), c.leftQueued);
    if (c.box) {
      ASSERT_EQ(script->Calls().size(), 1u);
      EXPECT_EQ(script->LastCall().Text, "兩點相同");
      EXPECT_EQ(script->LastCall().Caption, "ERROR");
    }
    // Only the geometric failure empties the memory.
    const bool geometric = c.queued.size() >= 2;
    EXPECT_EQ(GetSolidMemoryCount(), geometric ? 0 : 1);
    // The memory holds the address of the loop's local point, so it is cleared before that point
    // goes out of scope.
    ClearSolidMemory();
  }
}

// The input means a*x + b*y = c. With a or b zero the line is parallel to an axis and the second
// point lies one unit along it. Otherwise the axis crossings serve, as 1, 2, 4 gives (4, 0) and
// (0, 2). With c = 0 both crossings fall on the origin, so the last three rows expect other
// points, chosen by the signs of a and b.
TEST_F(SLine, FromTheImplicitForm) {
  struct {
    float a, b, c;
    TPoint3D start, end;
  } cases[] = {
      {0, 2, 4, TPoint3D(0, 2, 0), TPoint3D(1, 2, 0)},
      {2, 0, 4, TPoint3D(2, 0, 0), TPoint3D(2, 1, 0)},
      {1, 2, 4, TPoint3D(4, 0, 0), TPoint3D(0, 2, 0)},
      {1, 1, 0, TPoint3D(-1, 1, 0), TPoint3D(1, -1, 0)},
      {1, -1, 0, TPoint3D(0, 0, 0), TPoint3D(1, 1, 0)},
      {-3, 3, 0, TPoint3D(0, 0, 0), TPoint3D(1, 1, 0)},
  };
  for (const auto& c : cases) {
    TSLine line(c.a, c.b, c.c);
    EXPECT_FLOAT_EQ(line.Start.x, c.start.x);
    EXPECT_FLOAT_EQ(line.Start.y, c.start.y);
    EXPECT_FLOAT_EQ(line.End.x, c.end.x);
    EXPECT_FLOAT_EQ(line.End.y, c.end.y);
    EXPECT_EQ(line.Points.GetCount(), 2);
    EXPECT_GT(line.Length, 0.5f);
    // The stored form is recomputed from the points: the same line.
    EXPECT_NEAR(line.A * c.end.x + line.B * c.end.y, line.C, 1e-5);
    // Points are tested, not coefficients, because the form may come back scaled: by the rule of
    // the first test, 1, 2, 4 becomes -2, -4, -8.
    EXPECT_NEAR(line.A * c.start.x + line.B * c.start.y, line.C, 1e-5);
  }
}

TEST_F(SLine, TwoPointConstructorNeverFails) {
  TSPoint p(3, 4, 5);
  p.Nominal = 7;
  // Unlike Calculate, this route accepts coincident points silently. The form 1, 0, 1 expected
  // below is not derived from them, as x = 1 does not pass through (3, 4).
  TSLine same(p, p);  // no box is queued: none may appear
  EXPECT_EQ(same.Length, 0);
  EXPECT_EQ(same.ProjLength, 0);
  EXPECT_EQ(same.A, 1);
  EXPECT_EQ(same.B, 0);
  EXPECT_EQ(same.C, 1);
  EXPECT_EQ(same.Start.Nominal, 7);  // full copies

  TSLine line(TSPoint(0, 0, 0), TSPoint(3, 4, 12));
  EXPECT_FLOAT_EQ(line.Length, 13);
  EXPECT_FLOAT_EQ(line.ProjLength, 5);
}

// Builds a line without the input queue. The first point becomes Start and is listed directly, the
// later ones go through AddPoint, and UpdateForm runs last so that it sees the complete list. End
// is then the last point given.
TSLine LineOf(std::initializer_list<TPoint3D> points) {
  TSLine line;
  bool first = true;
  for (const auto& p : points) {
    if (first) {
      line.Start = p;
      line.Points.Add(line.Start);
      first = false;
    } else {
      line.AddPoint(TSPoint(p));
    }
  }
  line.UpdateForm();
  return line;
}

TEST_F(SLine, RecordsRoundTripByteForByte) {
  // The record is three 16-bit values, namely unit, DecimalDegrees and point count, followed by
  // the points in order.
  const std::string two = TRecordBytes()
                              .I16(unMM).I16(1).I16(2)
                              .Point(1, 2, 3)
                              .Point(1001.002f, 4, 0.5f)
                              .Bytes;
  TSLine line = LineOf({TPoint3D(1, 2, 3), TPoint3D(1001.002f, 4, 0.5f)});
  EXPECT_EQ(Hex(Saved(line)), Hex(two));

  // Four points: the line runs from the first to the last, all four listed.
  const std::string four = TRecordBytes()
                               .I16(unMM).I16(0).I16(4)
                               .Point(0, 0, 0)
                               .Point(1, 1, 0)
                               .Point(2, 2, 0)
                               .Point(3, 4, 0)
                               .Bytes;
  TSLine loaded;
  std::istringstream is(four);
  ASSERT_EQ(loaded.Load(is), 1);
  EXPECT_EQ(loaded.Points.GetCount(), 4);
  EXPECT_EQ(loaded.Start.x, 0);
  EXPECT_EQ(loaded.End.x, 3);
  // Measured straight from (0, 0) to (3, 4); the path through the middle points would be about
  // 5.06.
  EXPECT_FLOAT_EQ(loaded.Length, 5);
  EXPECT_EQ(loaded.DecimalDegrees, 0);
  EXPECT_EQ(Hex(Saved(loaded)), Hex(four));
}

TEST_F(SLine, DamagedRecordsAreRefusedAndTheLineKept) {
  const std::string good = TRecordBytes().I16(unMM).I16(1).I16(2).Point(0, 0, 0).Point(3, 4, 0).Bytes;
  std::vector<std::pair<std::string, std::string>> damaged;
  // Every proper prefix is tried, from no bytes at all to one byte short, so a cut inside the
  // header or inside a point is refused as well.
  for (size_t n = 0; n < good.size(); ++n) damaged.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
  // A line needs at least two points, so this count is refused even though the bytes for two are
  // present.
  damaged.push_back({"count 1", TRecordBytes().I16(unMM).I16(1).I16(1).Point(0, 0, 0).Point(3, 4, 0).Bytes});
  damaged.push_back({"count 0", TRecordBytes().I16(unMM).I16(1).I16(0).Bytes});
  damaged.push_back({"negative count", TRecordBytes().I16(unMM).I16(1).I16(-2).Point(0, 0, 0).Point(3, 4, 0).Bytes});
  damaged.push_back({"count beyond the bytes", TRecordBytes().I16(unMM).I16(1).I16(30000).Point(0, 0, 0).Point(3, 4, 0).Bytes});
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    TSLine line = LineOf({TPoint3D(7, 7, 7), TPoint3D(8, 8, 8)});
    // A refused Load must not leave a half-read line, so the saved bytes are compared before and
    // after.
    const std::string before = Saved(line);
    std::istringstream is(bytes);
    EXPECT_EQ(line.Load(is), 0);
    EXPECT_EQ(Saved(line), before);
  }
}

TEST_F(SLine, StoredLineWithCoincidentEndsIsKeptAndReported) {
  // The first and last points coincide while the middle one differs; only the ends decide whether
  // the line is degenerate.
  const std::string bytes =
      TRecordBytes().I16(unMM).I16(1).I16(3).Point(1, 1, 0).Point(5, 5, 0).Point(1, 1, 0).Bytes;
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  // Queued only to show that reporting the coincident ends also empties the input queue, although
  // Load itself succeeds.
  Queue({TPoint3D(9, 9, 9)});
  TSLine line;
  std::istringstream is(bytes);
  EXPECT_EQ(line.Load(is), 1);
  EXPECT_EQ(script->LastCall().Text, "兩點相同");
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(line.Points.GetCount(), 3);
}

TEST_F(SLine, LineWithoutPointsStoresAReadableRecord) {
  TSLine empty;
  const std::string bytes = Saved(empty);
  // Two zero points are written in place of none, because Load refuses a count below two.
  EXPECT_EQ(Hex(bytes), Hex(TRecordBytes().I16(unMM).I16(1).I16(2).Point(0, 0, 0).Point(0, 0, 0).Bytes));
  // It reads back (reporting its coincident ends), and nothing is left over.
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);
  // The trailing text shows that Load stops exactly at the end of its record, as further records
  // may follow in the stream.
  std::istringstream is(bytes + "rest");
  TSLine back;
  EXPECT_EQ(back.Load(is), 1);
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "rest");
}

TEST_F(SLine, InchRecordConvertsEveryPartOnce) {
  // The line's own header says inch; one point was recorded in millimetres.
  const std::string bytes = TRecordBytes()
                                .I16(unINCH).I16(1).I16(3)
                                .Point(0, 0, 0, unINCH)
                                .Point(25.4f, 0, 0, unMM)
                                .Point(3, 4, 0, unINCH)
                                .Bytes;
  TSLine line;
  std::istringstream is(bytes);
  ASSERT_EQ(line.Load(is), 1);
  EXPECT_EQ(line.LengthUnit, unINCH);
  // The millimetre point is brought to the line's unit, 25.4 mm to 1 inch, while the points
  // already in inches keep their numbers.
  EXPECT_FLOAT_EQ(line.Points.At(1).x, 1.0f);
  EXPECT_EQ(line.Points.At(1).LengthUnit, unINCH);
  EXPECT_FLOAT_EQ(line.Length, 5);

  // Multiplies by 25.4 once: 3 becomes 76.2, 4 becomes 101.6 and the length 5 becomes 127. Start
  // and End are held apart from the listed points, so both sets are checked; a second conversion
  // would turn the middle point into 645.16.
  line.SetUnit(unMM, 1);
  EXPECT_FLOAT_EQ(line.Start.x, 0);
  EXPECT_FLOAT_EQ(line.End.x, 76.2f);
  EXPECT_FLOAT_EQ(line.End.y, 101.6f);
  EXPECT_FLOAT_EQ(line.Length, 127);
  EXPECT_FLOAT_EQ(line.ProjLength, 127);
  EXPECT_FLOAT_EQ(line.Points.At(1).x, 25.4f);
  EXPECT_FLOAT_EQ(line.Points.At(2).y, 101.6f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(line.Points.At(k).LengthUnit, unMM);
  // The form describes the same line in the new unit.
  EXPECT_NEAR(line.A * line.End.x + line.B * line.End.y, line.C, 1e-2);
  // Saved again, every part says millimetres.
  const std::string again = Saved(line);
  TSLine back;
  std::istringstream is2(again);
  ASSERT_EQ(back.Load(is2), 1);
  EXPECT_FLOAT_EQ(back.Length, 127);
}

TEST_F(SLine, DxfEntity) {
  // The x of 1001.002 needs seven significant digits; a stream's default of six would print 1001.
  TSLine line = LineOf({TPoint3D(1, 2, 0), TPoint3D(1001.002f, 4, 0.5f)});
  std::ostringstream os;
  EXPECT_EQ(line.WriteDxf(os), 1);
  EXPECT_EQ(os.str(),
            "  0\nLINE\n  8\n0\n 10\n1\n 20\n2\n 30\n0\n 11\n1001.002\n 21\n4\n 31\n0.5\n");
}

TEST_F(SLine, DrawsSegmentAndEndsAndMarksThePickMap) {
  TPicture pic;
  TSLine line = LineOf({TPoint3D(20, 30, 0), TPoint3D(120, 30, 0)});
  line.Draw(&pic.World);
  line.DrawMap(&pic.Map);
  // Samples lie between the ends, away from the crosses drawn there.
  for (int x : {30, 70, 110}) EXPECT_EQ(pic.At(x, 30), PenColor(spNormal)) << x;
  EXPECT_EQ(pic.At(20, 27), PenColor(spNormal));  // the end point's cross
  // Probed one pixel below the segment: the pick map covers a band around the line, so a near miss
  // still finds it.
  for (int x : {30, 50, 100}) EXPECT_EQ(pic.Map.GetCell(TPoint(x, 31)), &line) << x;
  // The ends enter their own TSolid part, which the line names as children.
  EXPECT_EQ(pic.Map.GetCell(TPoint(15, 25)), static_cast<TSolid*>(&line.Start));
  // Four pixels off End in both directions still picks End, which is child number 2.
  EXPECT_EQ(line.IndexOfChild(pic.Map.GetCell(TPoint(124, 34))), 2);

  line.State = 1;
  line.Draw(&pic.World);
  EXPECT_EQ(pic.At(70, 30), PenColor(spSelected));
}

TEST_F(SLine, ChildrenRegisterThemselves) {
  TSLine line = LineOf({TPoint3D(1, 2, 3), TPoint3D(4, 5, 6)});
  EXPECT_EQ(line.GetChildCount(), 2);
  EXPECT_EQ(line.IndexOfChild(static_cast<TSolid*>(&line.Start)), 1);
  EXPECT_EQ(line.IndexOfChild(&line), 0);
  // Child numbers start at 1, and 0 from IndexOfChild means no child. A number past the last child
  // is refused with 0.
  EXPECT_EQ(line.RegisterChild(3), 0);
  // Registering End stores it in the memory and queues its coordinates, which the pop below reads
  // back as x = 4.
  EXPECT_EQ(line.RegisterChild(2), 1);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(PopInputPoint(&x, &y, &z), 1);
  EXPECT_EQ(x, 4);
  // Number 0 registers the line itself, which makes two entries together with End; popping the
  // point left the memory alone.
  EXPECT_EQ(line.RegisterChild(0), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 2);
  EXPECT_EQ(FindSolidMemoryLine(0, false), &line);
}

TEST_F(SLine, CloneIsDeep) {
  TSLine line = LineOf({TPoint3D(1, 2, 3), TPoint3D(4, 5, 6), TPoint3D(7, 8, 9)});
  // Clone hands over ownership, so the copy is held by a unique_ptr and c is only a typed view of
  // it.
  std::unique_ptr<TSolid> copy(line.Clone());
  auto* c = dynamic_cast<TSLine*>(copy.get());
  ASSERT_NE(c, nullptr);
  // The original is altered after the copy; a shared point list would show 100 in the clone.
  line.Points.At(1).x = 100;
  EXPECT_EQ(c->Points.GetCount(), 3);
  EXPECT_EQ(c->Points.At(1).x, 4);
  EXPECT_EQ(c->End.x, 7);
}

TEST_F(SLine, CornersCoverEveryListedPoint) {
  // The middle point supplies the lowest x and z and the highest y. Corners taken from the two
  // ends alone would give 1, 3 and 8 there.
  TSLine line = LineOf({TPoint3D(1, 2, 3), TPoint3D(-4, 9, 0), TPoint3D(7, 8, 9)});
  const TPoint3D hi = line.GetMaxCorner(), lo = line.GetMinCorner();
  EXPECT_EQ(hi.x, 7);
  EXPECT_EQ(hi.y, 9);
  EXPECT_EQ(hi.z, 9);
  EXPECT_EQ(lo.x, -4);
  EXPECT_EQ(lo.y, 2);
  EXPECT_EQ(lo.z, 0);
}

}  // namespace

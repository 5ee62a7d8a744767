/*
 * Checks the point features TSPoint and TSPoint1: input, value texts, the binary record, unit and
 * matrix changes, DXF output, drawing and cloning. Calculate removes the front point of the shared
 * input queue, while Register goes the other way and puts the point into both the queue and the
 * solid memory. Drawing has two targets, World for pixels and Map for the cells by which a point
 * is picked, and both obey the shared draw-mark switch.
 */
#include "geometry/features/spoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

class SPoint : public FeatureTest {};

TEST_F(SPoint, TakesTheOldestQueuedPointAndFailsSilentlyOnAnEmptyQueue) {
  Queue({TPoint3D(1, 2, 3), TPoint3D(4, 5, 6)});
  TSPoint p;
  EXPECT_EQ(p.Calculate(), 1);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.z, 3);
  EXPECT_EQ(GetInputPointCount(), 1);
  EXPECT_EQ(p.Calculate(), 1);
  // Starting coordinates other than zero make it visible that the failed call leaves the point
  // unchanged.
  TSPoint empty(7, 8, 9);
  EXPECT_EQ(empty.Calculate(), 2);  // no box: none is queued
  EXPECT_EQ(empty.x, 7);
}

struct TValuesCase {
  TPoint3D p;
  short decimalDegrees;
  const char* text;
};

TEST_F(SPoint, ValueLinesOfThePolarPoint) {
  // A is the angle in the XY plane and T the angle from the positive Z axis: (-1, 0, -1) gives A
  // 180 and T 135. The origin has no direction, and there the texts settle on A 0 and T 90.
  const TValuesCase cases[] = {
      {TPoint3D(0, 0, 5), 1, "X  0.000 Y  0.000 Z  5.000 R  5.000 A 0.000 T 0.000 "},
      {TPoint3D(0, 0, 0), 1, "X  0.000 Y  0.000 Z  0.000 R  0.000 A 0.000 T 90.000 "},
      {TPoint3D(3, 3, 0), 1, "X  3.000 Y  3.000 Z  0.000 R  4.243 A 45.000 T 90.000 "},
      {TPoint3D(3, 3, 0), 0, "X  3.000 Y  3.000 Z  0.000 R  4.243 A 45.00'00\" T 90.00'00\" "},
      {TPoint3D(-1, 0, -1), 1, "X  -1.000 Y  0.000 Z  -1.000 R  1.414 A 180.000 T 135.000 "},
  };
  for (const auto& c : cases) {
    TSPoint1 p;
    // Assigning through the base replaces the coordinates alone and leaves the other fields as
    // constructed.
    static_cast<TPoint3D&>(p) = c.p;
    p.DecimalDegrees = c.decimalDegrees;
    EXPECT_EQ(p.GetValueCount(), 6);
    EXPECT_EQ(p.GetValuesText(), c.text);
    EXPECT_EQ(p.GetValueText(6), "");
  }
  TSPoint plain(1, 2, 3);
  EXPECT_EQ(plain.GetValuesText(), "X  1.000 Y  2.000 Z  3.000 ");
}

TEST_F(SPoint, LongValueTextsAreKeptWhole) {
  // A format of many decimals makes each line far longer than the old
  // fixed buffers held.
  SetValueDecimals(200);
  TSPoint1 p;
  // 1.5, -2.25 and 1e6 are exact in binary, so their further decimals are all zeros and the long
  // texts can be spelled out.
  static_cast<TPoint3D&>(p) = TPoint3D(1.5f, -2.25f, 1e6f);
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += p.GetValueText(i) + " ";
  EXPECT_EQ(p.GetValueText(0), "X  1.5" + std::string(199, '0'));
  EXPECT_EQ(p.GetValueText(2), "Z  1000000." + std::string(200, '0'));
  EXPECT_EQ(p.GetValuesText(), expected);
  EXPECT_GT(expected.size(), 4u * 200u);
}

TEST_F(SPoint, RecordHasExactBytesAndRoundTrips) {
  TSPoint p(1234.567f, -0.001f, 2.5f);
  // The unit and the degree format both differ from the defaults unMM and 1, so a field lost in
  // writing or reading shows up.
  p.LengthUnit = unINCH;
  p.DecimalDegrees = 0;
  const std::string golden = TRecordBytes().Point(1234.567f, -0.001f, 2.5f, unINCH, 0).Bytes;
  ASSERT_EQ(Hex(Saved(p)), Hex(golden));

  TSPoint q;
  std::istringstream is(golden);
  ASSERT_EQ(q.Load(is), 1);
  EXPECT_EQ(q.LengthUnit, unINCH);
  EXPECT_EQ(q.DecimalDegrees, 0);
  EXPECT_EQ(Saved(q), golden);
}

TEST_F(SPoint, TruncatedRecordIsRefusedAndThePointKept) {
  const std::string golden = TRecordBytes().Point(1, 2, 3, unINCH, 0).Bytes;
  // Each proper prefix is tried, the empty one included, so Load must have the whole record before
  // it changes the point.
  for (size_t n = 0; n < golden.size(); ++n) {
    TSPoint q(7, 8, 9);
    std::istringstream is(golden.substr(0, n));
    EXPECT_EQ(q.Load(is), 0) << n;
    EXPECT_EQ(q.x, 7);
    EXPECT_EQ(q.z, 9);
    EXPECT_EQ(q.LengthUnit, unMM);
    EXPECT_EQ(q.DecimalDegrees, 1);
  }
}

TEST_F(SPoint, UnitsTransformsAndCorners) {
  TSPoint p(1, 2, 3);
  p.LengthUnit = unINCH;
  EXPECT_EQ(p.SetUnit(unMM, 0), unMM);
  EXPECT_FLOAT_EQ(p.x, 25.4f);
  EXPECT_FLOAT_EQ(p.z, 76.2f);
  EXPECT_EQ(p.DecimalDegrees, 0);
  p.SetUnit(unMM, 1);  // same unit: nothing scales
  EXPECT_FLOAT_EQ(p.x, 25.4f);

  TSPoint q(1, 2, 3);
  // The left factor acts first: the shift gives (11, 2, 2), and the quarter turn then gives (-2,
  // 11, 2).
  q.Transform(MatrixTranslate(10, 0, -1) * MatrixRotateZ(3.14159265f / 2));
  EXPECT_NEAR(q.x, -2, 1e-5);
  EXPECT_NEAR(q.y, 11, 1e-5);
  EXPECT_NEAR(q.z, 2, 1e-5);
  EXPECT_EQ(q.GetMaxCorner().x, q.x);
  EXPECT_EQ(q.GetMinCorner().y, q.y);
}

TEST_F(SPoint, DxfEntityKeepsMicrometres) {
  TSPoint p(1234.567f, -0.001f, 2.5f);
  std::ostringstream os;
  EXPECT_EQ(p.WriteDxf(os), 1);
  // 1234.567 needs seven significant digits; a stream's default of six would write 1234.57.
  EXPECT_EQ(os.str(), "  0\nPOINT\n  8\n0\n 10\n1234.567\n 20\n-0.001\n 30\n2.5\n");
}

TEST_F(SPoint, DrawsACrossInItsPenWhileMarksAreOn) {
  struct {
    short state;
    int drawMark;
    int pen;  // 0: nothing drawn
  } cases[] = {{0, 1, spNormal}, {1, 1, spSelected}, {0, 0, 0}};
  for (const auto& c : cases) {
    TPicture pic;
    SetSolidDrawMark(c.drawMark);
    TSPoint p(50, 60, 0);
    p.State = c.state;
    p.Draw(&pic.World);
    p.DrawMap(&pic.Map);
    if (!c.pen) {
      EXPECT_EQ(pic.CountOf(clWhite), 200 * 200);
      EXPECT_EQ(pic.CellsOf(&p), 0);
      continue;
    }
    const TColor pen = PenColor(c.pen);
    for (int d = -3; d < 3; ++d) {
      EXPECT_EQ(pic.At(50 + d, 60), pen) << d;
      EXPECT_EQ(pic.At(50, 60 + d), pen) << d;
    }
    EXPECT_EQ(pic.At(53, 63), clWhite);
    // The pick square: rows and columns -5 .. +4 around the point.
    EXPECT_EQ(pic.CellsOf(&p), 100);
    // The opposite corners (45, 55) and (54, 64) belong to the point; one column further out on
    // either side is free.
    EXPECT_EQ(pic.Map.GetCell(TPoint(45, 55)), &p);
    EXPECT_EQ(pic.Map.GetCell(TPoint(54, 64)), &p);
    EXPECT_EQ(pic.Map.GetCell(TPoint(55, 64)), nullptr);
    EXPECT_EQ(pic.Map.GetCell(TPoint(44, 60)), nullptr);
  }
}

TEST_F(SPoint, PickSquareAtTheCornerIsClipped) {
  TPicture pic;
  TSPoint p(0, 0, 0);
  p.DrawMap(&pic.Map);
  EXPECT_EQ(pic.CellsOf(&p), 25);  // columns and rows 0 .. 4
  EXPECT_EQ(pic.Map.GetCell(TPoint(4, 4)), &p);
}

TEST_F(SPoint, RegistersItselfAsPointAndMemoryEntry) {
  TSPoint p(1, 2, 3);
  EXPECT_FALSE(p.CanBuildFromMemory());
  EXPECT_EQ(p.RegisterChild(5), 1);
  EXPECT_EQ(p.Register(), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 1);  // held once
  EXPECT_EQ(GetInputPointCount(), 2);   // queued each time
  EXPECT_TRUE(p.CanBuildFromMemory());
  EXPECT_EQ(p.GetChildCount(), 0);
  // A feature is number 0 in its own numbering, which leaves the numbers from 1 up for children.
  EXPECT_EQ(p.IndexOfChild(&p), 0);
}

TEST_F(SPoint, CloneKeepsClassAndFields) {
  TSPoint1 p;
  static_cast<TPoint3D&>(p) = TPoint3D(1, 2, 3);
  p.Nominal = 4;
  std::unique_ptr<TSolid> c(p.Clone());
  auto* q = dynamic_cast<TSPoint1*>(c.get());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->y, 2);
  EXPECT_EQ(q->Nominal, 4);
  EXPECT_EQ(q->GetType(), siPOINT);
}

}  // namespace

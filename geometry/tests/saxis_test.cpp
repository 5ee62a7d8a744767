/*
 * Checks the features that set up a workpiece coordinate system from probed points or recalled
 * features. Input arrives through the input point queue or the feature memory; Calculate turns it
 * into an origin, an angle and a matrix, and Apply, or MeasureSolid on a document, makes that
 * matrix the current one. The queue, the memory and the current matrix are shared state that
 * outlives a calculation, so the fixture resets around each test and the table and random tests
 * reset again for each round. Fixed tables come first, then composition, failures and copies, and
 * last random trips with fixed seeds.
 */
#include "geometry/features/saxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/maths/transform.h"
#include "feature_fixture.h"
#include "geometry/input/posbuf.h"
#include "geometry/features/scircle.h"
#include "geometry/document/solidobj.h"
#include "platform/ui/dialogs.h"

namespace {

using namespace feature_test;

constexpr float Pi = std::numbers::pi_v<float>;

class Axis : public FeatureTest {
 protected:
  // The axis types are registered after the reset; the tests then create them by type id through
  // CreateSolid and MeasureSolid.
  void SetUp() override {
    FeatureTest::SetUp();
    Reset();
    RegisterSAxisSolids();
  }
  void TearDown() override {
    Reset();
    FeatureTest::TearDown();
  }
  static void Reset() { ResetSession(); }
  // Features offered in the feature memory; kept alive by the fixture.
  TSolid* Remember(TSolid* f) {
    // Ownership is taken here, so callers pass a fresh object from new and never delete it. The
    // memory is given only the raw pointer.
    Recalled.emplace_back(f);
    AddToSolidMemory(f);
    return f;
  }
  std::vector<std::unique_ptr<TSolid>> Recalled;
};

// The tolerance is absolute and applies to each coordinate by itself. A tolerance of 0 asks for
// equal values, and a NaN fails at any tolerance.
void ExpectPointNear(const TPoint3D& got, const TPoint3D& want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TSLine Line(TPoint3D a, TPoint3D b) { return TSLine(TSPoint(a), TSPoint(b)); }

// The same physical point in both systems: multiplying machine by the axis matrix must give
// workpiece.
struct TMapping {
  TPoint3D machine, workpiece;
};

struct TAxisCase {
  const char* name;
  int type;
  // Copied to AxisLineKind: 0 makes the line the new X axis, 1 makes it the new Y axis.
  int lineKind;
  // In radians. Only the keyed-in angle cases set it; the others leave it 0 and take their angle
  // from the geometry.
  float inputAngle;
  std::vector<TPoint3D> queued;
  std::vector<TSLine> memoryLines;
  std::vector<TPoint3D> memoryPoints;
  // In machine coordinates. The raised line of siAXISROTATE keeps its height in the origin, while
  // a raised point, foot or midpoint is expected with z = 0, so heights pass through those systems
  // unchanged.
  TPoint3D origin;
  // The turn of the new axes in radians, counter-clockwise positive. Points turn the opposite way
  // when they are re-expressed.
  float angle;
  std::vector<TMapping> mappings;
};

TEST_F(Axis, EachWayOfSettingUpASystem) {
  const float r2 = std::sqrt(2.0f);
  // For example, the line through (5, 1) and (6, 2) has slope 1 and meets y = 0 at x = 4, so the
  // origin is (4, 0) and the angle 45 degrees. The point (5, 1) lies (1, 1) from there and turns
  // back onto the X axis at sqrt(2). As a Y axis, the line y = 2 along +X meets the old Y axis at
  // (0, 2) and the angle is 0 - 90 = -90 degrees, so (1, 2) becomes (0, 1).
  const TAxisCase cases[] = {
      {"translation to a point drops no height",
       siAXISTRANSLATE, 0, 0, {TPoint3D(10, 5, 3)}, {}, {},
       TPoint3D(10, 5, 0), 0, {{TPoint3D(10, 5, 3), TPoint3D(0, 0, 3)}}},
      {"line through the origin",
       siAXISROTATE, 0, 0, {TPoint3D(0, 0, 0), TPoint3D(1, 1, 0)}, {}, {},
       TPoint3D(0, 0, 0), Pi / 4, {{TPoint3D(1, 1, 0), TPoint3D(r2, 0, 0)}}},
      {"line crossing the X axis at (4, 0)",
       siAXISROTATE, 0, 0, {TPoint3D(5, 1, 0), TPoint3D(6, 2, 0)}, {}, {},
       TPoint3D(4, 0, 0), Pi / 4,
       {{TPoint3D(4, 0, 0), TPoint3D(0, 0, 0)}, {TPoint3D(5, 1, 0), TPoint3D(r2, 0, 0)}}},
      {"line parallel to the X axis changes nothing",
       siAXISROTATE, 0, 0, {TPoint3D(0, 2, 0), TPoint3D(5, 2, 0)}, {}, {},
       TPoint3D(0, 0, 0), 0, {{TPoint3D(3, 7, 1), TPoint3D(3, 7, 1)}}},
      {"raised line: the crossing keeps its height",
       siAXISROTATE, 0, 0, {TPoint3D(5, 1, 2), TPoint3D(6, 2, 2)}, {}, {},
       TPoint3D(4, 0, 2), Pi / 4, {{TPoint3D(5, 1, 2), TPoint3D(r2, 0, 0)}}},
      {"recalled line turns the axes",
       siAXISROTATE, 0, 0, {}, {Line(TPoint3D(0, 0, 0), TPoint3D(-1, 1, 0))}, {},
       TPoint3D(0, 0, 0), 3 * Pi / 4, {{TPoint3D(-1, 1, 0), TPoint3D(r2, 0, 0)}}},
      {"line along +Y as the Y axis",
       siAXISROTATE, 1, 0, {TPoint3D(3, 0, 0), TPoint3D(3, 5, 0)}, {}, {},
       TPoint3D(0, 0, 0), 0, {{TPoint3D(3, 1, 0), TPoint3D(3, 1, 0)}}},
      {"line along +X becomes the Y axis where it crosses it",
       siAXISROTATE, 1, 0, {TPoint3D(1, 2, 0), TPoint3D(4, 2, 0)}, {}, {},
       TPoint3D(0, 2, 0), -Pi / 2,
       {{TPoint3D(0, 2, 0), TPoint3D(0, 0, 0)}, {TPoint3D(1, 2, 0), TPoint3D(0, 1, 0)}}},
      {"point and line: the foot is the origin",
       siAXISTRIXY, 0, 0, {TPoint3D(2, 3, 0), TPoint3D(-1, 1, 0), TPoint3D(4, 1, 0)}, {}, {},
       TPoint3D(2, 1, 0), 0, {{TPoint3D(2, 3, 0), TPoint3D(0, 2, 0)}}},
      {"point on the line's end is the origin",
       siAXISTRIXY, 0, 0, {TPoint3D(4, 0, 0), TPoint3D(-1, 0, 0), TPoint3D(4, 0, 0)}, {}, {},
       TPoint3D(4, 0, 0), 0, {{TPoint3D(5, 0, 0), TPoint3D(1, 0, 0)}}},
      {"recalled point and line, foot at a height",
       siAXISTRIXY, 0, 0, {}, {Line(TPoint3D(0, 0, 4), TPoint3D(0, 2, 4))}, {TPoint3D(3, 1, 4)},
       TPoint3D(0, 1, 0), Pi / 2, {{TPoint3D(3, 1, 4), TPoint3D(0, -3, 4)}}},
      {"point and line: the point is the origin",
       siAXISTRIORG, 0, 0, {TPoint3D(0, 3, 0), TPoint3D(-1, 0, 0), TPoint3D(4, 0, 0)}, {}, {},
       TPoint3D(0, 3, 0), 0, {{TPoint3D(0, 3, 0), TPoint3D(0, 0, 0)}}},
      {"two points: midpoint and their direction",
       siAXISMIDPP, 0, 0, {TPoint3D(0, 0, 5), TPoint3D(0, 4, 5)}, {}, {},
       TPoint3D(0, 2, 0), Pi / 2, {{TPoint3D(0, 4, 5), TPoint3D(2, 0, 5)}}},
      {"ends of a recalled line",
       siAXISMIDPP, 0, 0, {}, {Line(TPoint3D(2, 2, 0), TPoint3D(6, 6, 0))}, {},
       TPoint3D(4, 4, 0), Pi / 4, {{TPoint3D(6, 6, 0), TPoint3D(2 * r2, 0, 0)}}},
      {"two lines: their crossing and the first line's direction",
       siAXISLINLIN, 0, 0,
       {TPoint3D(1, 1, 0), TPoint3D(3, 3, 0), TPoint3D(3, 0, 0), TPoint3D(3, 5, 0)}, {}, {},
       TPoint3D(3, 3, 0), Pi / 4,
       {{TPoint3D(3, 3, 0), TPoint3D(0, 0, 0)}, {TPoint3D(4, 4, 1), TPoint3D(r2, 0, 1)}}},
      {"keyed-in angle, whatever the line",
       siAXISROTATEANGLE, 1, Pi / 6, {TPoint3D(5, 1, 0), TPoint3D(6, 2, 0)}, {}, {},
       TPoint3D(0, 0, 0), Pi / 6,
       {{TPoint3D(1, 0, 0), TPoint3D(std::sqrt(3.0f) / 2, -0.5f, 0)}}},
      {"keyed-in angle with a recalled line of no length",
       siAXISROTATEANGLE, 0, -Pi / 2, {}, {Line(TPoint3D(1, 1, 0), TPoint3D(1, 1, 0))}, {},
       TPoint3D(0, 0, 0), -Pi / 2, {{TPoint3D(1, 0, 0), TPoint3D(0, 1, 0)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFeatureState();
    Reset();
    // The recalled features are freed only after the feature state has been reset, so the memory
    // is not left to point at them.
    Recalled.clear();
    // Line kind and angle are set after the resets, so that these cannot undo them.
    AxisLineKind = c.lineKind;
    SetInputAngle(c.inputAngle);
    for (const auto& p : c.queued) PushInputPoint(p.x, p.y, p.z);
    // Each line is copied to the heap because the table is const and the fixture frees what it
    // remembers.
    for (const auto& l : c.memoryLines) Remember(new TSLine(l));
    for (const auto& p : c.memoryPoints) Remember(new TSPoint(p));
    std::unique_ptr<TSolid> f(CreateSolid(c.type, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetType(), c.type);
    auto* axis = dynamic_cast<TSAxis*>(f.get());
    ASSERT_NE(axis, nullptr);
    ASSERT_EQ(f->Calculate(), 1);
    ExpectPointNear(axis->Origin, c.origin, 1e-5f);
    EXPECT_NEAR(axis->Angle.GetValue(), c.angle, 1e-6f);
    for (const auto& m : c.mappings)
      ExpectPointNear(TransformPoint(m.machine, axis->Matrix), m.workpiece, 1e-5f);
    // No projective part: the last column stays (0, 0, 0, 1).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(axis->Matrix[i][3], 0);
    // Points are row vectors, so the shift sits in row 3 and a rigid motion needs exactly 1 here.
    EXPECT_EQ(axis->Matrix[3][3], 1);
    // Each case queues just what its type consumes or nothing at all, so no point may be left
    // over.
    EXPECT_EQ(GetInputPointCount(), 0);
    // The position buffer takes it only when it is applied.
    EXPECT_EQ(GetCurrentMatrix()[3][0], 0);
    // The same mappings are now checked through the position buffer: machine readings go in axis
    // by axis, and the workpiece position read back must match what the matrix alone gave.
    EXPECT_EQ(axis->Apply(), 1);
    for (const auto& m : c.mappings) {
      SetMachineAxis(0, m.machine.x);
      SetMachineAxis(1, m.machine.y);
      SetMachineAxis(2, m.machine.z);
      TPoint3D w;
      GetWorkpiecePosition(&w.x, &w.y, &w.z);
      ExpectPointNear(w, m.workpiece, 1e-5f);
    }
  }
}

// The memory is filled in two steps, first a line and then a point beside it, and each type is
// asked after each step whether that is enough to build from.
TEST_F(Axis, NamesInputCountsAndWhatCanComeFromMemory) {
  TSLine line = Line(TPoint3D(0, 0, 0), TPoint3D(1, 0, 0));
  TSPoint point(1, 2, 0);
  struct {
    int type;
    const char* name;
    int inputs;
    // A single line serves the types that need two points, since its ends or its direction stand
    // in for them.
    bool fromLine;           // with one line in the memory
    bool fromLineAndPoint;   // with a line and a point
  } cases[] = {
      {siAXISTRIXY, "點加線座標", 3, false, true},
      {siAXISTRIORG, "原點加線座標", 3, false, true},
      {siAXISMIDPP, "兩點中點座標", 2, true, true},
      {siAXISLINLIN, "線線交點座標", 4, false, false},
      {siAXISTRANSLATE, "單點平移座標", 1, false, true},
      {siAXISROTATE, "線座標", 2, true, true},
      {siAXISORINGE, "原始絕對座標", 0, false, false},
      {siAXISROTATEANGLE, "", 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<TSolid> f(CreateSolid(c.type, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetName(), c.name);
    EXPECT_EQ(f->GetInputCount(), c.inputs);
    ClearSolidMemory();
    AddToSolidMemory(&line);
    EXPECT_EQ(f->CanBuildFromMemory(), c.fromLine);
    // Added on top of the line without clearing, so the second question is about both features
    // together.
    AddToSolidMemory(&point);
    EXPECT_EQ(f->CanBuildFromMemory(), c.fromLineAndPoint);
    ClearSolidMemory();
  }
}

// Each new system is measured in the coordinates left by the one before, so the matrices multiply
// up, and the document's point must follow each step.
TEST_F(Axis, SystemsComposeThroughTheDocument) {
  TSolidObj doc;
  Queue({TPoint3D(5, 5, 1)});
  ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);

  // (1, 0, 0), then (2, 0, 0) measured in the coordinates the first made.
  for (float x : {1.0f, 2.0f}) {
    // The second point is queued at x = 2 in coordinates already shifted by 1, so in machine
    // coordinates it lies at x = 3.
    Queue({TPoint3D(x, 0, 0)});
    // A returned axis is not kept by the document, so the test owns it and must free it.
    std::unique_ptr<TSolid> axis(doc.MeasureSolid(siAXISTRANSLATE, false));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(doc.GetCount(), 1);  // never in the list
  }
  TMatrix m = GetCurrentMatrix();
  // The shifts add up to -(1 + 2) = -3, and the document's matrix must agree with the current one.
  EXPECT_FLOAT_EQ(m[3][0], -3);
  EXPECT_FLOAT_EQ(m[3][1], 0);
  EXPECT_FLOAT_EQ(doc.Matrix[3][0], -3);
  // The point measured at x = 5 now reads 5 - 3 = 2.
  EXPECT_FLOAT_EQ(static_cast<float>(doc.GetItem(0)->GetValue(0)), 2);

  // Then a rotation: M0 x T x Rz, the translation acting first.
  Queue({TPoint3D(0, 0, 0), TPoint3D(0, 1, 0)});
  std::unique_ptr<TSolid> turn(doc.MeasureSolid(siAXISROTATE, false));
  ASSERT_NE(turn, nullptr);
  // With row vectors the left factor acts first. The line along +Y turns the axes by +90 degrees,
  // so points turn by -90.
  const TMatrix want = MatrixTranslate(-3, 0, 0) * MatrixRotateZ(-Pi / 2);
  m = GetCurrentMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], want[i][j], 1e-6) << i << j;
  // The point (5, 5, 1) of the machine: (2, 5, 1), turned by -90 degrees.
  auto* p = dynamic_cast<TSPoint*>(doc.GetItem(0));
  ASSERT_NE(p, nullptr);
  ExpectPointNear(*p, TPoint3D(5, -2, 1), 1e-5f);
}

// The absolute system must undo both the axis zeroing and a rotation, for the position readings as
// well as for the document's features.
TEST_F(Axis, AbsoluteSystemGivesRawReadingsBack) {
  TSolidObj doc;
  ApplyAxisReading(0, 10);
  ApplyAxisReading(1, 20);
  ApplyAxisReading(2, 30);
  // Axes 0 and 2 are zeroed and axis 1 is left alone, so both a shifted and an unshifted reading
  // are tried.
  ZeroAxisHere(0);
  ZeroAxisHere(2);
  Queue({TPoint3D(7, 8, 9)});
  ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
  Queue({TPoint3D(1, 1, 0), TPoint3D(3, 2, 0)});
  std::unique_ptr<TSolid> turn(doc.MeasureSolid(siAXISROTATE, false));
  ASSERT_NE(turn, nullptr);

  // This type takes no input, so nothing is queued for it.
  std::unique_ptr<TSolid> back(doc.MeasureSolid(siAXISORINGE, false));
  ASSERT_NE(back, nullptr);
  const TMatrix m = GetCurrentMatrix();
  // Compared without tolerance: rounding left over from undoing the rotation would fail here.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0 : 0.0);
  float x, y, z;
  GetWorkpiecePosition(&x, &y, &z);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(z, 30);
  // The point returns to the coordinates it was queued with.
  ExpectPointNear(*dynamic_cast<TSPoint*>(doc.GetItem(0)), TPoint3D(7, 8, 9), 1e-5f);
}

struct TFailCase {
  const char* name;
  int type;
  std::vector<TPoint3D> queued;
  std::vector<TSLine> memoryLines;
  const char* box;      // nullptr: fails without a message
  // Whether the remembered features survive. In this table they do when too few points are queued
  // or when the faulty line itself was recalled; they are dropped when a full set of queued points
  // turns out unusable.
  bool memoryKept;
};

// After each failure the current matrix, the document's matrix and the document's point must be as
// before, whether or not a box was shown.
TEST_F(Axis, FailedSystemsApplyNothing) {
  const TFailCase cases[] = {
      {"no queued point", siAXISTRANSLATE, {}, {}, nullptr, true},
      {"one point of a line", siAXISROTATE, {TPoint3D(1, 1, 0)}, {}, nullptr, true},
      {"two points of a point and a line", siAXISTRIXY, {TPoint3D(1, 1, 0), TPoint3D(2, 1, 0)},
       {}, nullptr, true},
      {"parallel lines",
       siAXISLINLIN,
       {TPoint3D(0, 0, 0), TPoint3D(1, 0, 0), TPoint3D(0, 1, 0), TPoint3D(1, 1, 0)},
       {}, "兩線無交點", false},
      {"the same point twice", siAXISMIDPP, {TPoint3D(2, 2, 0), TPoint3D(2, 2, 0)}, {},
       "兩點相同", false},
      {"a queued line of no length", siAXISROTATE, {TPoint3D(2, 2, 0), TPoint3D(2, 2, 0)}, {},
       "兩點相同", false},
      {"a recalled line of no length", siAXISROTATE, {TPoint3D(9, 9, 9)},
       {Line(TPoint3D(2, 2, 0), TPoint3D(2, 2, 0))}, "兩點相同", true},
      {"the ends of a recalled line coincide", siAXISMIDPP, {},
       {Line(TPoint3D(2, 2, 0), TPoint3D(2, 2, 0))}, "兩點相同", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetFeatureState();
    Reset();
    Recalled.clear();
    // A start other than identity, so that a failure which reset the system would show as well as
    // one that applied a new matrix.
    const TMatrix start = MatrixTranslate(1, 2, 3);
    ASSERT_TRUE(SetCurrentMatrix(start));
    TSolidObj doc;
    // The document's matrix is set by hand to match the current one, as the two describe the same
    // coordinates.
    doc.Matrix = start;
    doc.Add(new TSPoint(4, 5, 6));
    TSPoint bystander;
    // Without a recalled line the memory still gets one point; otherwise an emptied memory could
    // not be told from one that was never filled.
    if (c.memoryLines.empty()) Remember(new TSPoint(bystander));
    for (const auto& l : c.memoryLines) Remember(new TSLine(l));
    const int remembered = GetSolidMemoryCount();
    for (const auto& p : c.queued) PushInputPoint(p.x, p.y, p.z);
    TScriptedDialogsScope script;
    if (c.box) script->ExpectMessageBox(IDOK);
    // A null result stands for both kinds of failure; the table tells whether a box must come with
    // it.
    EXPECT_EQ(doc.MeasureSolid(c.type, true), nullptr);
    if (c.box) {
      ASSERT_EQ(script->Calls().size(), 1u);
      EXPECT_EQ(script->LastCall().Text, c.box);
      EXPECT_EQ(script->LastCall().Caption, "ERROR");
    }
    EXPECT_EQ(GetSolidMemoryCount(), c.memoryKept ? remembered : 0);
    const TMatrix m = GetCurrentMatrix();
    EXPECT_EQ(m[3][0], 1);
    EXPECT_EQ(m[3][2], 3);
    EXPECT_EQ(doc.Matrix[3][1], 2);
    ExpectPointNear(*dynamic_cast<TSPoint*>(doc.GetItem(0)), TPoint3D(4, 5, 6), 0);
  }
}

TEST_F(Axis, TransformWithoutInverseLeavesThePreviousOne) {
  // A point that is no number gives a matrix that cannot be inverted.
  const TMatrix start = MatrixTranslate(1, 2, 3);
  ASSERT_TRUE(SetCurrentMatrix(start));
  TSolidObj doc;
  doc.Matrix = start;
  doc.Add(new TSPoint(4, 5, 6));
  Queue({TPoint3D(std::nanf(""), 0, 0)});
  std::unique_ptr<TSolid> axis;
  {
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);
    // The outcome is judged by the box, both matrices and the document's point, not by the
    // returned object.
    axis.reset(doc.MeasureSolid(siAXISTRANSLATE, false));
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Text, "Matrix Inverse Error !! ");
  }
  const TMatrix m = GetCurrentMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // NaN equals nothing, not even itself, so a single element taken from the bad matrix would
      // fail this comparison.
      EXPECT_EQ(m[i][j], start[i][j]);
      EXPECT_EQ(doc.Matrix[i][j], start[i][j]);
    }
  ExpectPointNear(*dynamic_cast<TSPoint*>(doc.GetItem(0)), TPoint3D(4, 5, 6), 0);
}

// The foot of (2, 3) on the line y = 1 is (2, 1), at a distance of 2. The copy must carry that
// foot, the line and the matrix, not just the type.
TEST_F(Axis, CopiesCarryTheResultAndTheMeasuredElements) {
  Queue({TPoint3D(2, 3, 0), TPoint3D(-1, 1, 0), TPoint3D(4, 1, 0)});
  TSAxisTriXY axis;
  ASSERT_EQ(axis.Calculate(), 1);
  std::unique_ptr<TSolid> copy(axis.Clone());
  auto* c = dynamic_cast<TSAxisTriXY*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetType(), siAXISTRIXY);
  ExpectPointNear(c->Origin, TPoint3D(2, 1, 0), 0);
  ExpectPointNear(c->Foot, TPoint3D(2, 1, 0), 0);
  ExpectPointNear(c->Line.End, TPoint3D(4, 1, 0), 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c->Matrix[i][j], axis.Matrix[i][j]);
  // The values are those of the point-to-line feature it measured with.
  EXPECT_EQ(c->GetValueText(3), "V 2.000");
}

// ---- property: there and back again -------------------------------------------

struct TSnapshot {
  TPoint3D point, start, end, centre;
  float radius;
};

// Relies on the document holding a point, a line and a circle in that order. The casts are to
// references, so any other order throws instead of yielding null.
TSnapshot Snap(TSolidObj& doc) {
  TSnapshot s{};
  s.point = dynamic_cast<TSPoint&>(*doc.GetItem(0)).Coords();
  auto& line = dynamic_cast<TSLine&>(*doc.GetItem(1));
  s.start = line.Start.Coords();
  s.end = line.End.Coords();
  auto& circle = dynamic_cast<TSCircle&>(*doc.GetItem(2));
  s.centre = circle.Centre.Coords();
  s.radius = circle.Radius;
  return s;
}

// Random chains of one to four systems are applied and then undone by the absolute system. After
// each step the features are compared with their machine form, so a drift shows at the step that
// caused it.
TEST_F(Axis, FeaturesReExpressedAndBackReturnToThemselves) {
  std::mt19937 rng(20240607);
  std::uniform_real_distribution<float> coord(-60.0f, 60.0f);
  auto rnd = [&] { return TPoint3D(coord(rng), coord(rng), coord(rng) / 6); };
  // The absolute system is left out because it is the way home at the end of each trial.
  const int types[] = {siAXISTRANSLATE, siAXISROTATE, siAXISMIDPP, siAXISTRIXY,
                       siAXISTRIORG,    siAXISLINLIN, siAXISROTATEANGLE};
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    ResetFeatureState();
    Reset();
    TSolidObj doc;
    const TPoint3D p = rnd(), a = rnd(), b = rnd(), c = rnd();
    Queue({p});
    ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
    Queue({a, b});
    ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
    // Between 5 and 20, so the circle is never too small to fit well.
    const float r = 5 + std::fabs(coord(rng)) / 4;
    // Four points a quarter turn apart and at one height, so the fit should return centre c and
    // radius r.
    Queue({c + TPoint3D(r, 0, 0), c + TPoint3D(0, r, 0), c + TPoint3D(-r, 0, 0),
           c + TPoint3D(0, -r, 0)});
    ASSERT_NE(doc.MeasureSolid(siLEASTCIRCLE, false), nullptr);
    // Taken before any system is applied, so these are the machine coordinates.
    const TSnapshot before = Snap(doc);

    const int steps = 1 + trial % 4;
    for (int s = 0; s < steps; ++s) {
      // A stride of 3 over 7 types never repeats within four steps: trial 3 uses entries 3, 6, 2
      // and 5.
      const int type = types[(trial + s * 3) % 7];
      AxisLineKind = (trial + s) % 2;
      SetInputAngle(coord(rng) / 20);
      const TPoint3D u = rnd(), v = rnd(), w = rnd(), x = rnd();
      // Four points cover the hungriest type, siAXISLINLIN. The others leave some in the queue,
      // which is cleared at the end of the step so that the next one starts with its own points.
      Queue({u, v, w, x});
      std::unique_ptr<TSolid> axis(doc.MeasureSolid(type, false));
      ASSERT_NE(axis, nullptr) << type;
      // Document and position buffer stay in the same coordinates.
      const TMatrix m = GetCurrentMatrix();
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(doc.Matrix[i][j], m[i][j]);
      // Every feature is its machine form seen through the current matrix.
      const TSnapshot now = Snap(doc);
      ExpectPointNear(now.point, TransformPoint(before.point, m), 1e-3f);
      ExpectPointNear(now.end, TransformPoint(before.end, m), 1e-3f);
      // A rigid motion cannot change a radius, so it is compared with the original and not with a
      // transformed value.
      EXPECT_NEAR(now.radius, before.radius, 1e-4f);
      ClearInputPoints();
    }
    std::unique_ptr<TSolid> home(doc.MeasureSolid(siAXISORINGE, false));
    ASSERT_NE(home, nullptr);
    const TSnapshot after = Snap(doc);
    const float tol = 2e-4f;
    ExpectPointNear(after.point, before.point, tol);
    ExpectPointNear(after.start, before.start, tol);
    ExpectPointNear(after.end, before.end, tol);
    ExpectPointNear(after.centre, before.centre, tol);
    EXPECT_NEAR(after.radius, before.radius, tol);
  }
}

// A line already in the document is recalled as the axis. Once the system is applied, that same
// line must lie along the chosen axis and point in its positive direction.
TEST_F(Axis, MeasuredLineLiesOnTheNewAxis) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-80.0f, 80.0f);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    ResetFeatureState();
    Reset();
    // Line kind goes by trial % 2 and type by trial % 3, so six trials in a row cover all six
    // pairings.
    AxisLineKind = trial % 2;
    // Both ends share one height, so the line is level.
    const float z = coord(rng) / 10;
    const TPoint3D a(coord(rng), coord(rng), z), b(coord(rng), coord(rng), z);
    const TPoint3D p(coord(rng), coord(rng), coord(rng) / 10);
    // A line of the document is measured again as the axis.
    TSolidObj doc;
    Queue({a, b});
    TSolid* line = doc.MeasureSolid(siLINE, false);
    ASSERT_NE(line, nullptr);
    Queue({p});
    TSolid* point = doc.MeasureSolid(siPOINT, false);
    ASSERT_NE(point, nullptr);
    const int type = trial % 3 == 0 ? siAXISROTATE : trial % 3 == 1 ? siAXISTRIXY : siAXISMIDPP;
    // Only this type needs a point besides the line; for the others the line alone is remembered.
    if (type == siAXISTRIXY) point->Register();
    line->Register();
    // With the queue empty, the axis can take its input only from the remembered features.
    ClearInputPoints();
    std::unique_ptr<TSolid> axis(doc.MeasureSolid(type, false));
    ASSERT_NE(axis, nullptr);
    // Read from the document after the measurement, so these are the line's coordinates in the new
    // system.
    auto& l = dynamic_cast<TSLine&>(*doc.GetItem(0));
    const TPoint3D d = l.End.Coords() - l.Start.Coords();
    const float along = AxisLineKind ? d.y : d.x;
    const float across = AxisLineKind ? d.x : d.y;
    // The tolerance grows with the line's length, since rounding in the angle moves the far end in
    // proportion to it.
    const float tol = 2e-5f * (std::fabs(along) + 1);
    EXPECT_NEAR(across, 0, tol);
    EXPECT_GT(along, 0);
    auto& pt = dynamic_cast<TSPoint&>(*doc.GetItem(1));
    if (type == siAXISTRIXY) {
      // The point's foot is the origin: the point lies on the other axis.
      EXPECT_NEAR(AxisLineKind ? pt.y : pt.x, 0, 2e-5f * (std::fabs(pt.x) + std::fabs(pt.y)));
    }
    // The midpoint keeps its height z because this type's origin has no height of its own.
    if (type == siAXISMIDPP) {
      // The origin halves the line.
      ExpectPointNear((l.Start.Coords() + l.End.Coords()) / 2.0f, TPoint3D(0, 0, z),
                      1e-3f);
    }
  }
}

}  // namespace

/*
 * Exercises the document, which builds features from queued points, keeps them in a list, and
 * saves, loads, transforms and draws them. A typical test queues points, calls MeasureSolid with a
 * type code, then looks at the list, the point queue, the solid memory or a pick map. The saved
 * bytes and the DXF text serve as fingerprints that show whether a document changed. The queue,
 * the memory, the current matrix and the default unit are global and are reset around each test; a
 * test that replaces a type's creator puts the old one back itself.
 */
#include "geometry/document/solidobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/draw/imgtab.h"
#include "core/maths/transform.h"
#include "core/draw/projection.h"
#include "core/draw/worldcanvas.h"
#include "geometry/features/axiscursor.h"
#include "geometry/input/pointqueue.h"
#include "geometry/input/posbuf.h"
#include "geometry/features/saxisbase.h"
#include "geometry/base/session.h"
#include "geometry/features/sline.h"
#include "geometry/base/solidmap.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics.h"

namespace {

// A feature with a chosen number of values, for the row arithmetic.
class TValues : public TSolid {
 public:
  explicit TValues(int n) : N(n) {}
  int GetValueCount() override { return N; }
  TSolid* Clone() override { return new TValues(*this); }
  int N;
};

// A coordinate system: a translation by the first queued point.
class TShift : public TSolid, public TSAxis {
 public:
  // This code makes MeasureSolid treat the result as a coordinate system: it applies the matrix
  // and returns the object instead of adding it to the list.
  int GetType() override { return siAXISTRANSLATE; }
  int Calculate() override {
    float x, y, z;
    // Without a point the result is 2 and the matrix stays untouched; 1 reports success.
    if (PopInputPoint(&x, &y, &z) != 1) return 2;
    // The translation is negative because the picked point becomes the new origin: with (10, 0, 0)
    // picked, a feature at x = 1 reads -9.
    Matrix = MatrixTranslate(-x, -y, -z);
    return 1;
  }
  int GetInputCount() override { return 1; }
  TSolid* Clone() override { return new TShift(*this); }
};

class Document : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() { ResetSession(); }
  // Points are taken in the order they are queued: the keyed circle in a later test gets the first
  // one as its centre.
  static void Queue(std::initializer_list<TPoint3D> points) {
    for (const auto& p : points) PushInputPoint(p.x, p.y, p.z);
  }
  static std::string Dxf(TSolid& s) {
    std::ostringstream os;
    s.WriteDxf(os);
    return os.str();
  }
  static std::string Body(TSolidObj& doc) {
    std::ostringstream os;
    // A non-fatal check, because the fatal ASSERT macros return without a value and so cannot be
    // used in a function that returns a string.
    EXPECT_EQ(doc.Save(os), 1);
    return os.str();
  }
  // A document with a point, a line and a fitted circle.
  static void Fill(TSolidObj& doc) {
    // A successful build empties the queue, so each feature's points are queued just before its
    // own build. The line has length 5 (3, 4, 0), and the four circle points lie around (10, 5, 1)
    // with radius 5. Later tests rely on these numbers and on the order point, line, circle.
    Queue({TPoint3D(1.5f, -2.25f, 3)});
    ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
    Queue({TPoint3D(1, 2, 3), TPoint3D(4, 6, 3)});
    ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
    Queue({TPoint3D(15, 5, 1), TPoint3D(10, 10, 1), TPoint3D(5, 5, 1), TPoint3D(10, 0, 1)});
    ASSERT_NE(doc.MeasureSolid(siLEASTCIRCLE, false), nullptr);
    ASSERT_EQ(doc.GetCount(), 3);
  }
};

TEST_F(Document, FactoryBuildsTheClassesOfTheCodes) {
  struct {
    int code;
    int type;  // -1: no class
    int inputs;
  } cases[] = {
      {siSOLID, 0, 0},           {siPOINT, 1, 1},         {siCIRCLE, 4, 2},
      {siLEASTCIRCLE, 5, 3},     {siLINE, 7, 2},          {siCIRCLEP3, 15, 3},
      {siSPHERE, 17, 4},         {siSOLIDOBJ, 0x200, 0},  {siPLANE, -1, 0},
      {siELLIPSE, -1, 0},        {0x300, -1, 0},          {-1, -1, 0},
  };
  for (const auto& c : cases) {
    // The caller owns what the factory returns. A code without a class gives null, which the table
    // writes as -1, and needs 0 inputs.
    std::unique_ptr<TSolid> f(CreateSolid(c.code, 0));
    EXPECT_EQ(f ? f->GetType() : -1, c.type) << c.code;
    EXPECT_EQ(GetSolidInputCount(c.code), c.inputs) << c.code;
  }
  // The number of points for a fitted circle is read from this writable table, so a change takes
  // effect at once and has to be undone afterwards.
  SolidMinInputs[smiCircle] = 7;
  EXPECT_EQ(GetSolidInputCount(siLEASTCIRCLE), 7);
  ResetSolidMinInputs();
  EXPECT_FALSE(CanBuildSolidFromMemory(siPLANE));
}

TEST_F(Document, LaterTypesRegisterWithoutTheFactoryKnowingThem) {
  // Registration returns the creator it replaces: null here, since the code was free, and the
  // lambda in the second call. Registering null frees the code again.
  EXPECT_EQ(RegisterSolidType(0x7F, [](int n) -> TSolid* { return new TValues(n); }), nullptr);
  // The second argument is handed on to the creator, so 4 becomes the number of values.
  std::unique_ptr<TSolid> f(CreateSolid(0x7F, 4));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetValueCount(), 4);
  EXPECT_NE(RegisterSolidType(0x7F, nullptr), nullptr);
  EXPECT_EQ(CreateSolid(0x7F, 4), nullptr);
}

TEST_F(Document, MeasureSolidWaitsBuildsOrFails) {
  TSolidObj doc;
  // One point for a line, not forced: nothing happens.
  Queue({TPoint3D(1, 2, 3)});
  // A line needs two points and one is queued, so without force the call leaves the queue alone.
  EXPECT_EQ(doc.MeasureSolid(siLINE, false), nullptr);
  EXPECT_EQ(GetInputPointCount(), 1);
  // Forced: the line runs out of points silently; the popped point is gone.
  EXPECT_EQ(doc.MeasureSolid(siLINE, true), nullptr);
  EXPECT_EQ(GetInputPointCount(), 0);
  EXPECT_EQ(doc.GetCount(), 0);
  // Types without a class: nothing changes.
  Queue({TPoint3D(1, 2, 3)});
  EXPECT_EQ(doc.MeasureSolid(siPLANE, true), nullptr);
  EXPECT_EQ(doc.MeasureSolid(siELLIPSE, true), nullptr);
  EXPECT_EQ(GetInputPointCount(), 1);
  // The keyed circle takes its centre; the second point is discarded.
  Queue({TPoint3D(7, 8, 9)});
  // This type waits for two points although it uses only the first, (1, 2, 3), as its centre;
  // hence the values 1 and 2 below.
  TSolid* circle = doc.MeasureSolid(siCIRCLE, false);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetValue(0), 1);
  EXPECT_EQ(circle->GetValue(1), 2);
  EXPECT_EQ(GetInputPointCount(), 0);
  // The returned pointer is the document's own item, so the caller must not delete it.
  EXPECT_EQ(doc.GetItem(0), circle);
}

TEST_F(Document, FailedLineShowsItsBoxAndLeavesTheDocument) {
  TScriptedDialogsScope script;
  // The box has to be announced before the build, because the failing line opens it from inside
  // MeasureSolid.
  script->ExpectMessageBox(IDOK);
  TSolidObj doc;
  Queue({TPoint3D(1, 1, 1), TPoint3D(1, 1, 1)});
  EXPECT_EQ(doc.MeasureSolid(siLINE, false), nullptr);
  EXPECT_EQ(script->LastCall().Caption, "ERROR");
  EXPECT_EQ(script->LastCall().Text, "兩點相同");
  EXPECT_EQ(doc.GetCount(), 0);
}

TEST_F(Document, BuiltFeatureTakesTheDocumentUnitAndEmptiesTheInputs) {
  TSolidObj doc;
  doc.SetUnit(unINCH, 0);
  // Three points for a line that uses two: the leftover must not slip into the next feature.
  Queue({TPoint3D(1, 2, 0), TPoint3D(3, 2, 0), TPoint3D(9, 9, 9)});
  TSolid memoryItem;
  AddToSolidMemory(&memoryItem);
  TSolid* line = doc.MeasureSolid(siLINE, false);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->LengthUnit, unINCH);
  EXPECT_EQ(line->DecimalDegrees, 0);
  EXPECT_EQ(GetInputPointCount(), 0);  // also the point it did not use
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  // Its ends were built inside it in the same unit: converting the
  // document converts them once.
  doc.SetUnit(unMM, 0);
  // 2 inches become 50.8, and the ends at 1 and 3 inches become 25.4 and 76.2. An end built in
  // another unit, or converted twice (645.16 for the first), would show here.
  EXPECT_NEAR(static_cast<double>(line->GetValue(3)), 2 * 25.4, 1e-4);  // length
  EXPECT_NEAR(line->GetMinCorner().x, 25.4, 1e-4);
  EXPECT_NEAR(line->GetMaxCorner().x, 3 * 25.4, 1e-4);
}

TEST_F(Document, CoordinateSystemIsAppliedAndHandedBack) {
  const TSolidCreator previous =
      RegisterSolidType(siAXISTRANSLATE, [](int) -> TSolid* { return new TShift(); });
  TSolidObj doc;
  Queue({TPoint3D(1, 2, 3)});
  ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
  Queue({TPoint3D(10, 0, 0)});
  // The document does not keep a coordinate system, so the caller has to take ownership.
  std::unique_ptr<TSolid> axis(doc.MeasureSolid(siAXISTRANSLATE, false));
  // Restored before the first assertion, since a failing ASSERT leaves the test at once and the
  // replaced creator would stay registered.
  RegisterSolidType(siAXISTRANSLATE, previous);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(doc.GetCount(), 1);  // never in the list
  // Row 3 of the matrix holds the translation.
  EXPECT_EQ(GetCurrentMatrix()[3][0], -10);
  EXPECT_EQ(doc.Matrix[3][0], -10);
  EXPECT_EQ(doc.GetItem(0)->GetValue(0), -9);  // re-expressed
  EXPECT_EQ(GetInputPointCount(), 0);
}

TEST_F(Document, NewAxisAppliesTheIdentity) {
  // Starts from another matrix, so that the identity found below must come from Apply.
  SetCurrentMatrix(MatrixTranslate(3, 4, 5));
  TSAxis axis;
  EXPECT_EQ(axis.Apply(), 1);
  const TMatrix m = GetCurrentMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0 : 0.0);
  EXPECT_EQ(axis.Origin.x, 0);
  EXPECT_EQ(axis.Angle.GetValue(), 0);
}

// A coordinate system whose matrix has no inverse.
class TFlat : public TShift {
 public:
  // The base call is there to use up the queued point. The matrix then flattens z, so its
  // determinant is 0, and the result 1 still claims success; the refusal has to come when the
  // matrix is applied.
  int Calculate() override {
    TShift::Calculate();
    Matrix = MatrixScale(1, 1, 0);
    return 1;
  }
};

TEST_F(Document, RefusedCoordinateSystemLeavesTheDocumentWhereItWas) {
  const TSolidCreator previous =
      RegisterSolidType(siAXISTRANSLATE, [](int) -> TSolid* { return new TFlat(); });
  TSolidObj doc;
  Queue({TPoint3D(1, 2, 3)});
  ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
  Queue({TPoint3D(10, 0, 0)});
  std::unique_ptr<TSolid> axis;
  {
    TScriptedDialogsScope script;
    script->ExpectMessageBox(IDOK);  // the position buffer's inverse error
    axis.reset(doc.MeasureSolid(siAXISTRANSLATE, false));
  }
  RegisterSolidType(siAXISTRANSLATE, previous);
  // The object is handed back even when its matrix was refused, so it still needs an owner.
  ASSERT_NE(axis, nullptr);
  // The flattening matrix has 0 in this place, so 1 proves that the old one is still in force. The
  // point's z would likewise have become 0 instead of 3.
  EXPECT_EQ(doc.Matrix[2][2], 1);  // not applied to the document either
  EXPECT_EQ(GetCurrentMatrix()[2][2], 1);
  EXPECT_EQ(doc.GetItem(0)->GetValue(2), 3);
}

TEST_F(Document, RowsOfFeaturesAndTheirValues) {
  TSolidObj doc;
  EXPECT_EQ(doc.RowToItem(0).GetValue(), -1);
  doc.Add(new TValues(3));
  doc.Add(new TValues(5));
  struct {
    int row, obj, value;
  } cases[] = {{0, 0, 0}, {3, 0, 3}, {4, 1, 0}, {5, 1, 1}, {9, 1, 5}, {10, 2, 0}, {12, 2, 2}};
  // A feature takes one row more than it has values: 3 values fill rows 0 to 3 and 5 values fill
  // rows 4 to 9. Row 9 is therefore feature 1, value 5. Rows past the end go on counting as
  // feature 2, which does not exist.
  for (const auto& c : cases) {
    const TMsgCode code = doc.RowToItem(c.row);
    EXPECT_EQ(code.GetObj(), c.obj) << c.row;
    EXPECT_EQ(code.GetMsg(), c.value) << c.row;
    // Only existing features can be turned back into a row; the others give -1, as checked after
    // the loop.
    if (c.obj < 2) {
      EXPECT_EQ(doc.ItemToRow(code), c.row);
    }
  }
  EXPECT_EQ(doc.ItemToRow(TMsgCode(2, 0)), -1);
  EXPECT_EQ(doc.ItemToRow(TMsgCode(-1, 0)), -1);
}

TEST_F(Document, ElementsAndTheirConstituents) {
  TSolidObj doc;
  Fill(doc);
  auto* line = dynamic_cast<TSLine*>(doc.GetItem(1));
  ASSERT_NE(line, nullptr);
  // The line's start point is its constituent 1.
  TSolid* start = &line->Start;
  // An element code holds the feature's index in the low 16 bits and the constituent's number
  // above them: constituent 1 of feature 1 is 1 + 65536. Number 0 means the feature itself, so the
  // whole line is just 1.
  EXPECT_EQ(doc.FindElement(start), 1 + (1 << 16));
  EXPECT_EQ(doc.FindElement(line), 1);
  EXPECT_EQ(doc.FindElement(&doc), -1);
  EXPECT_EQ(doc.RegisterElement(nullptr), -1);
  EXPECT_EQ(doc.GetItem(3), nullptr);
  EXPECT_EQ(doc.GetItem(-1), nullptr);

  // Registering the start point queues it and puts it into the memory.
  EXPECT_EQ(doc.RegisterElement(start), 1 + (1 << 16));
  EXPECT_EQ(doc.Selected.GetValue(), 1 + (1 << 16));
  EXPECT_EQ(GetInputPointCount(), 1);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_EQ(SolidMemory.GetItems()[0], start);
  EXPECT_EQ(doc.RegisterChild(-5), -1);
}

TEST_F(Document, DeletedFeaturesLeaveTheMemoryAndThePickMaps) {
  // World x and y map straight to pixel x and y, so the circle's measured point (15, 5) can be
  // looked up at that very pixel.
  TAffineImgTab table(1, 0, 0, 0, 1, 0);
  TSolidMap map(60, 60, &table);
  map.Clear();
  // Held by pointer so that the document can be destroyed in the middle of the test, while the map
  // is still alive.
  auto doc = std::make_unique<TSolidObj>();
  Fill(*doc);
  doc->DrawMap(&map);
  TSolid* point = doc->GetItem(0);
  TSolid* line = doc->GetItem(1);
  TSolid* circle = doc->GetItem(2);
  // The line itself, its start point and the circle's centre are offered.
  doc->RegisterChild(1);
  doc->RegisterChild(1 + (1 << 16));
  doc->RegisterChild(2 + (1 << 16));
  doc->RegisterChild(0);
  ASSERT_EQ(GetSolidMemoryCount(), 4);

  // Every pointer of a feature or into it, in the map and the memory.
  auto partsOf = [&](TSolid* f) {
    // Has to run while the feature is alive, because SolidContains asks the feature about its
    // constituents.
    std::set<const void*> parts;
    for (int r = 0; r < map.GetRows(); ++r)
      for (int c = 0; c < map.GetCols(); ++c)
        if (SolidContains(f, map[r][c])) parts.insert(map[r][c]);
    for (int k = 0; k < GetSolidMemoryCount(); ++k)
      if (SolidContains(f, SolidMemory.GetItems()[k])) parts.insert(SolidMemory.GetItems()[k]);
    return parts;
  };
  auto anyLeft = [&](const std::set<const void*>& parts) {
    // Compares addresses without following them, so it may run after the features are gone.
    int n = 0;
    for (int r = 0; r < map.GetRows(); ++r)
      for (int c = 0; c < map.GetCols(); ++c) n += parts.count(map[r][c]) > 0;
    for (int k = 0; k < GetSolidMemoryCount(); ++k) n += parts.count(SolidMemory.GetItems()[k]) > 0;
    return n;
  };
  const auto lineParts = partsOf(line);
  const auto circleParts = partsOf(circle);
  ASSERT_GE(lineParts.size(), 3u);  // the line and its two end points at least
  ASSERT_GE(circleParts.size(), 2u);
  EXPECT_TRUE(SolidContains(circle, map.FindSolid(TPoint(15, 5))));

  EXPECT_EQ(doc->Delete(1), 2);
  EXPECT_EQ(anyLeft(lineParts), 0);
  // Of the four entries the line and its start point go; the circle's centre and the point stay.
  EXPECT_EQ(GetSolidMemoryCount(), 2);
  EXPECT_TRUE(SolidContains(circle, map.FindSolid(TPoint(15, 5))));  // the others stay

  doc->Remove(circle);
  EXPECT_EQ(anyLeft(circleParts), 0);
  EXPECT_EQ(map.FindSolid(TPoint(15, 5)), nullptr);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_EQ(SolidMemory.GetItems()[0], point);

  doc.reset();  // the destructor too
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  for (int r = 0; r < map.GetRows(); ++r)
    for (int c = 0; c < map.GetCols(); ++c) ASSERT_EQ(map[r][c], nullptr);
}

TEST_F(Document, DetachedFeatureIsNoLongerOffered) {
  TSolidObj doc;
  Fill(doc);
  doc.RegisterChild(1);
  doc.RegisterChild(0);
  ASSERT_EQ(GetSolidMemoryCount(), 2);
  // Takes ownership before detaching: Detach removes the feature from the list without deleting
  // it. The memory must drop it too, although the object lives on.
  std::unique_ptr<TSolid> line(doc.GetItem(1));
  EXPECT_EQ(doc.Detach(1), 2);
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  EXPECT_EQ(SolidMemory.GetItems()[0], doc.GetItem(0));
}

TEST_F(Document, DrawsNumbersOnlyWhileSwitchedOn) {
  TG3DMat view;
  view.SetScreenRect(0, 0, 199, 199);
  view.SetWorldRect(0, 0, 200, 200);
  TSolidObj doc;
  Queue({TPoint3D(20, 100, 0), TPoint3D(180, 100, 0)});
  ASSERT_NE(doc.MeasureSolid(siLINE, false), nullptr);
  auto inkBelow = [&](int on) {
    // The axis cursor is switched off so that its drawing cannot be counted as ink of the number
    // or the line. Both switches are put back before the pixels are read.
    const int cursor = AxisCursorSwitch;
    AxisCursorSwitch = 0;
    SetSolidDrawText(on);
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    TWorldCanvas canvas(bitmap.Canvas(), &view);
    doc.Draw(&canvas);
    SetSolidDrawText(1);
    AxisCursorSwitch = cursor;
    int n = 0;  // the number goes below the midpoint, the line is on row 99
    for (int y = 101; y < 125; ++y)
      for (int x = 95; x < 115; ++x) n += bitmap.Canvas()->Pixel(x, y) != clWhite;
    int line = 0;
    for (int x = 30; x < 170; ++x) line += bitmap.Canvas()->Pixel(x, 99) != clWhite;
    // At least 131 of the 140 sampled columns must be inked. This shows that the feature itself is
    // drawn even when its number is not, so a count of 0 cannot come from an empty picture.
    EXPECT_GT(line, 130);
    return n;
  };
  EXPECT_EQ(inkBelow(0), 0);
  EXPECT_GT(inkBelow(1), 0);
}

TEST_F(Document, ClearAndLoadAlsoForgetTheOldFeatures) {
  TSolidObj doc;
  Fill(doc);
  const std::string body = Body(doc);
  // Leaves a pointer to a feature that the load is about to replace; it must be gone from the
  // memory afterwards.
  doc.GetItem(0)->Register();
  ASSERT_EQ(GetSolidMemoryCount(), 1);
  std::istringstream is(body);
  ASSERT_EQ(doc.Load(is), 1);
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  doc.GetItem(1)->Register();
  doc.Clear();
  EXPECT_EQ(GetSolidMemoryCount(), 0);
  EXPECT_EQ(doc.GetCount(), 0);
}

TEST_F(Document, BodyRoundTripsByteForByte) {
  TSolidObj doc;
  Fill(doc);
  // The degree flag is set to 0, away from its default of 1, so that a load which ignored the
  // header would be noticed.
  doc.SetUnit(unMM, 0);
  const std::string body = Body(doc);
  // Code 0x200, then the unit and degree flag of the document.
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(body.substr(0, 6), std::string("\x00\x02\x01\x00\x00\x00", 6));
  EXPECT_EQ(body.substr(6, 2), std::string("\x01\x00", 2));  // the point's code

  TSolidObj back;
  std::istringstream is(body);
  ASSERT_EQ(back.Load(is), 1);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.DecimalDegrees, 0);
  // Saving the loaded document again must give the same bytes, so no saved field is lost or
  // altered on the way in.
  EXPECT_EQ(Body(back), body);
  EXPECT_EQ(Dxf(back), Dxf(doc));
}

TEST_F(Document, DamagedBodiesAreRefusedAndTheDocumentStays) {
  TSolidObj source;
  Fill(source);
  const std::string body = Body(source);
  // Where a record ends, a shorter body is still whole.
  std::vector<size_t> ends = {6};
  {
    // The body has no feature count: 6 header bytes are followed by records, each a 2-byte code
    // and the feature's own data. A cut exactly between records therefore looks like a complete
    // shorter document and is skipped below.
    size_t at = 6;
    for (int i = 0; i < source.GetCount(); ++i) {
      std::ostringstream os;
      source.GetItem(i)->Save(os);
      at += 2 + os.str().size();
      ends.push_back(at);
    }
    // Confirms the computed boundaries: the last record must end where the body ends.
    ASSERT_EQ(ends.back(), body.size());
  }
  TSolidObj doc;
  Queue({TPoint3D(5, 5, 5)});
  ASSERT_NE(doc.MeasureSolid(siPOINT, false), nullptr);
  const std::string before = Body(doc);
  for (size_t n = 1; n < body.size(); ++n) {
    if (std::find(ends.begin(), ends.end(), n) != ends.end()) continue;
    std::istringstream is(body.substr(0, n));
    EXPECT_EQ(doc.Load(is), 0) << n;
    // Features read before the damage must not reach the document, so its old single point has to
    // survive each refused load.
    ASSERT_EQ(Body(doc), before) << n;
  }
  // Most cases put the damage behind three good records, so the refusal comes late in the load. In
  // the last case byte 8 is the first feature's unit, after 6 header bytes and a 2-byte code; 7 is
  // no unit.
  struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"unknown code", body + std::string("\x50\x00", 2)},
      {"coordinate system", body + std::string("\x05\x01\x01\x00\x01\x00", 6)},
      {"code without a class", body + std::string("\x12\x00\x01\x00\x01\x00", 6)},
      {"odd byte at the end", body + std::string("\x01", 1)},
      // A header may only come first: features read before it would keep
      // a unit the document no longer has.
      {"header after a feature", body + std::string("\x00\x02\x00\x00\x01\x00", 6)},
      {"base-type record", body + std::string("\x00\x00\x01\x00\x01\x00", 6)},
      {"unknown unit in the header", std::string("\x00\x02\x04\x00\x01\x00", 6) + body.substr(6)},
      {"unknown unit in a feature", body.substr(0, 8) + "\x07" + body.substr(9)},
  };
  for (const auto& d : damaged) {
    std::istringstream is(d.bytes);
    EXPECT_EQ(doc.Load(is), 0) << d.what;
    EXPECT_EQ(Body(doc), before) << d.what;
  }
  std::istringstream failed(body);
  failed.setstate(std::ios::failbit);  // a stream that failed before: nothing read
  EXPECT_EQ(doc.Load(failed), 0);
  EXPECT_EQ(Body(doc), before);
}

TEST_F(Document, SavingWritesMachineCoordinatesAndChangesNothing) {
  TSolidObj doc;
  Fill(doc);
  const std::string shown = Dxf(doc);
  // A translation by (10, 0, 0) and a turn: features re-expressed.
  const TMatrix m = MatrixRotateZ(0.3f) * MatrixTranslate(10, 0, 0);
  doc.Transform(m);
  const std::string moved = Dxf(doc);
  EXPECT_NE(moved, shown);
  // Repeated because turning the features back and forth for a save would add a little float
  // rounding each time; even a tiny drift would show in the exact comparison.
  for (int i = 0; i < 50; ++i) {
    const std::string body = Body(doc);
    ASSERT_EQ(Dxf(doc), moved) << "save " << i << " moved the features";
    // Written back in machine coordinates (up to the float rounding of the
    // turn there and back).
    TSolidObj back;
    std::istringstream is(body);
    ASSERT_EQ(back.Load(is), 1);
    // The file holds the point where it was measured, at 1.5, not where the current system shows
    // it.
    EXPECT_NEAR(back.GetItem(0)->GetValue(0), 1.5, 1e-5);
    EXPECT_NEAR(back.GetItem(0)->GetValue(1), -2.25, 1e-5);
  }
  EXPECT_EQ(doc.Matrix[3][0], m[3][0]);
}

TEST_F(Document, InchBodyOpenedInAMillimetreSessionConvertsEveryPartOnce) {
  std::string body;
  std::string inchDxf;
  {
    // The default unit has to be inch as well, since features take their unit from it when they
    // are constructed.
    TDefaultUnitScope inch(unINCH);
    TSolidObj doc;
    doc.SetUnit(unINCH, 1);
    Fill(doc);
    inchDxf = Dxf(doc);
    body = Body(doc);
  }
  SetDefaultLengthUnit(unMM);
  TSolidObj doc;
  std::istringstream is(body);
  ASSERT_EQ(doc.Load(is), 1);
  // The unit comes from the body's header and wins over the session's millimetres.
  EXPECT_EQ(doc.LengthUnit, unINCH);
  EXPECT_EQ(Dxf(doc), inchDxf);  // nothing converted on the way in
  doc.SetUnit(unMM, 1);
  // Every length of every feature is now 25.4 times the inch one.
  EXPECT_NEAR(doc.GetItem(0)->GetValue(0), 1.5 * 25.4, 1e-4);
  // A length of 5 inches becomes 127. The circle's largest x, 15 inches, becomes 381, which holds
  // only if centre and radius were converted once each.
  EXPECT_NEAR(doc.GetItem(1)->GetValue(3), 5 * 25.4, 1e-3);  // line length
  EXPECT_NEAR(doc.GetItem(1)->GetMinCorner().x, 25.4, 1e-4);
  EXPECT_NEAR(doc.GetItem(2)->GetValue(4), 5 * 25.4, 1e-3);  // circle radius
  EXPECT_NEAR(doc.GetItem(2)->GetValue(0), 10 * 25.4, 1e-3);  // centre x
  EXPECT_NEAR(doc.GetItem(2)->GetMaxCorner().x, 15 * 25.4, 1e-3);
}

TEST_F(Document, TransformCornersUnitsAndTolerances) {
  TSolidObj doc;
  // An empty document answers with a usable default box, unlike a bare feature, whose box is
  // inverted.
  EXPECT_EQ(doc.GetMinCorner().x, 0);
  EXPECT_EQ(doc.GetMaxCorner().z, 50);
  Fill(doc);
  // The box is gathered from different features: smallest x 1 from the line, smallest y -2.25 from
  // the point, and largest x 10 + 5 = 15 from the circle.
  EXPECT_NEAR(doc.GetMinCorner().x, 1, 1e-5);
  EXPECT_NEAR(doc.GetMinCorner().y, -2.25, 1e-5);
  EXPECT_NEAR(doc.GetMaxCorner().x, 15, 1e-4);

  doc.Transform(MatrixTranslate(10, 0, 0));
  EXPECT_NEAR(doc.GetItem(0)->GetValue(0), 11.5, 1e-5);
  doc.Transform(MatrixTranslate(0, 1, 0));  // from the current system, not added
  EXPECT_NEAR(doc.GetItem(0)->GetValue(0), 1.5, 1e-5);
  // The second matrix replaces the first: x is back at 1.5 instead of 11.5, and y is -2.25 + 1.
  EXPECT_NEAR(doc.GetItem(0)->GetValue(1), -1.25, 1e-5);

  std::unique_ptr<TSolid> probe(CreateSolid(siLINE, 0));
  probe->Nominal = 5;
  probe->Lower = 4;
  probe->Upper = 6;
  // The tolerances go to the features of the probe's type: the line takes them, the point keeps
  // its nominal of 0. A null probe is accepted.
  doc.SetToleranceByType(probe.get());
  EXPECT_EQ(doc.GetItem(1)->Nominal, 5);
  EXPECT_EQ(doc.GetItem(0)->Nominal, 0);
  doc.SetToleranceByType(nullptr);
}

TEST_F(Document, CopiesAreDeepAndItemsFormat) {
  TSolidObj doc;
  Fill(doc);
  std::unique_ptr<TSolid> copy(doc.Clone());
  auto* other = dynamic_cast<TSolidObj*>(copy.get());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->GetCount(), 3);
  EXPECT_NE(other->GetItem(0), doc.GetItem(0));
  EXPECT_EQ(Dxf(*other), Dxf(doc));
  // Moving the original must leave the copy alone, which shows that the two share no features.
  doc.Transform(MatrixTranslate(1, 0, 0));
  EXPECT_NE(Dxf(*other), Dxf(doc));

  std::string text = "kept";
  // An index past the end leaves the caller's text as it was.
  EXPECT_EQ(doc.FormatItem(5, text), 4);
  EXPECT_EQ(text, "kept");
  doc.FormatItem(0, text);
  // Listed numbers start at 1, so index 0 is shown as "1".
  EXPECT_EQ(text, "1  " + FormatSolidText(doc.GetItem(0)));
}

TEST_F(Document, FailedWritesAreReported) {
  TSolidObj doc;
  Fill(doc);
  std::ostringstream os;
  os.setstate(std::ios::badbit);
  EXPECT_EQ(doc.Save(os), 0);
  std::ostringstream dxf;
  // The DXF writer is tried with failbit and Save with badbit; either state has to be reported as
  // 0.
  dxf.setstate(std::ios::failbit);
  EXPECT_EQ(doc.WriteDxf(dxf), 0);
}

}  // namespace

/*
 * Builds point features where two lines, a line and a circle, or two circles meet. Measure looks
 * for the inputs among the picked features, has the members filled by TakeInputs, and only then
 * computes the point. The Quiet methods return the outcome as a value, and their plain
 * counterparts pass it to ShowConstructionResult. The feature's own coordinates are the first
 * solution; the two constructions with circles also keep the solution list, so that a second
 * solution can be drawn, moved and picked. The helpers at the top hold what the three classes
 * share, child numbering included.
 */
#include "geometry/features/sintersect.h"

#include <GL/gl.h>

#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/construction.h"
#include "geometry/base/solidinputs.h"
#include "geometry/features/primitives.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

using namespace construction;

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// Drops z from both ends, so that an angle taken between two such lines is the one seen in the XY
// plane: a line from (0,0,5) to (3,4,9) becomes (0,0,0) to (3,4,0).
TSLine ProjectedLine(const TSLine& l) {
  return TSLine(TSPoint(l.Start.x, l.Start.y, 0.0f), TSPoint(l.End.x, l.End.y, 0.0f));
}

// The second listed solution, or null when the list holds fewer than two.
TSPoint* SecondSolution(TMapArr<TSPoint>& list) {
  // The result points into the list's own storage, so use it at once and do not keep it across a
  // change to the list.
  return list.GetCount() >= 2 ? &list.GetItems()[1] : nullptr;
}

// The solutions found, in the feature's unit and angle display: done, or
// failed with textId when there are none.
TQuietResult TakeSolutions(TMapArr<TSPoint>& list, const TMapArr<TSPoint>& found,
                           const TSolid& owner, int textId) {
  // The list is replaced before the count is tested, so a failure leaves it empty and no solution
  // of the previous inputs can still be drawn.
  list = found;
  if (list.GetCount() == 0) return TQuietResult::Failed(textId);
  TakeState(list, owner);
  return TQuietResult::Done();
}

// The inputs when constituents are drawn, the point, then the second
// solution where there is one.
void DrawMapParts(TSPoint& self, TSolidMap* map, TSolid& a, TSolid& b, TSPoint* other) {
  if (!map) return;
  if (GetSolidDrawConstituents()) {
    a.DrawMap(map);
    b.DrawMap(map);
  }
  // The qualified name bypasses virtual dispatch. A plain self.DrawMap would reach the
  // construction's override, which calls this helper again without end. TransformParts and
  // SetUnitParts qualify their calls for the same reason.
  self.TSPoint::DrawMap(map);
  if (other) other->DrawMap(map);
}

// Both inputs, the point and the listed solutions (where there is a list).
void TransformParts(TSPoint& self, const TMatrix& m, TSolid& a, TSolid& b,
                    TMapArr<TSPoint>* solutions) {
  a.Transform(m);
  b.Transform(m);
  self.TSPoint::Transform(m);
  if (solutions) TransformAll(*solutions, m);
}

// Converts the inputs and solutions along with the point, so that all of them stay in one unit.
// Only the point's status is returned; the results of the other conversions are dropped.
int SetUnitParts(TSPoint& self, tagLengthUnit unit, short decimalDegrees, TSolid& a, TSolid& b,
                 TMapArr<TSPoint>* solutions) {
  a.SetUnit(unit, decimalDegrees);
  b.SetUnit(unit, decimalDegrees);
  if (solutions) SetUnitAll(*solutions, unit, decimalDegrees);
  return self.TSPoint::SetUnit(unit, decimalDegrees);
}

// Children of a two-input construction: 1 and 2 the inputs, then the
// inputs' own children, first input first, then (where there is one) the
// second solution.
int RegisterInputChild(int i, TSolid& a, TSolid& b, TSPoint* last) {
  // Child 0 of an input is the input itself, hence RegisterChild(0) for numbers 1 and 2. With two
  // children in a and three in b, numbers 3 and 4 go to a, 5 to 7 to b, and 8 or above to the
  // second solution, or give 0 when there is none.
  if (i == 1) return a.RegisterChild(0);
  if (i == 2) return b.RegisterChild(0);
  if (i < 3) return 0;
  int k = i - 2;
  const int na = a.GetChildCount();
  if (k <= na) return a.RegisterChild(k);
  k -= na;
  if (k <= b.GetChildCount()) return b.RegisterChild(k);
  return last ? last->RegisterChild(0) : 0;
}

// The inverse of RegisterInputChild; the two must number alike. With two children in a and three
// in b, the second child of b is 2 + 2 + 2 = 6 and the second solution 3 + 2 + 3 = 8. A result of
// 0 means that p is not a child.
int IndexOfInputChild(const void* p, TSolid& a, TSolid& b, TSPoint* last) {
  if (!p) return 0;
  // The address is compared as a TSolid pointer, because a base part need not start at the same
  // address as the whole object. Callers must therefore pass p converted to TSolid* first.
  if (p == static_cast<const TSolid*>(&a)) return 1;
  if (p == static_cast<const TSolid*>(&b)) return 2;
  const int na = a.GetChildCount();
  const int nb = b.GetChildCount();
  int k = a.IndexOfChild(p);
  if (k > 0) return 2 + k;
  k = b.IndexOfChild(p);
  if (k > 0) return 2 + na + k;
  if (last && p == static_cast<const TSolid*>(last)) return 3 + na + nb;
  return 0;
}

}  // namespace

// ---- TSLinLin ---------------------------------------------------------------

TSLinLin::TSLinLin() : Angle(0.0f, auRAD) {}

// The angle is set before the intersection is tried, so it is there even when the lines do not
// meet. In that case the failure is reported and the coordinates stay as the default construction
// left them.
TSLinLin::TSLinLin(const TSLine& first, const TSLine& second)
    : First(first), Second(second), Angle(AngleBetweenLines(second, first), auRAD) {
  const TMapArr<TSPoint> hit = IntersectLines(First, Second);
  if (hit.GetCount() == 0) {
    FailConstruction(9611, false);
    return;
  }
  // Assigning through TPoint3D copies the coordinates alone; the unit and the other state of this
  // feature are not replaced by those of the solution.
  TPoint3D::operator=(hit.GetItems()[0]);
}

TSLinLin::~TSLinLin() = default;

int TSLinLin::GetType() { return siLINLIN; }

// Looks for the first two lines among the picked features without removing them; either pointer
// may be null. Any result of TakeInputs other than 1 is handed back as it is, and nothing is
// computed.
int TSLinLin::Measure(TSolidInputs& in) {
  TSLine* a = FindSolidMemoryLine(in.Picked(), 0, false);
  TSLine* b = FindSolidMemoryLine(in.Picked(), 1, false);
  const int r = TakeInputs(in, First, Second, a, b, LengthUnit, FRecalled);
  return r == 1 ? CalcIntersection() : r;
}

// Two for each line; a circle counts three, which gives 5 and 6 in the other two constructions.
int TSLinLin::GetInputCount() { return 4; }

bool TSLinLin::SetInputs(const TSLine& first, const TSLine& second) {
  return ShowConstructionResult(SetInputsQuiet(first, second), FRecalled) == 1;
}

TQuietResult TSLinLin::SetInputsQuiet(const TSLine& first, const TSLine& second) {
  First = first;
  Second = second;
  FRecalled = false;
  return CalcIntersectionQuiet();
}

float TSLinLin::ProjectedAngle() const {
  return AngleBetweenLines(ProjectedLine(Second), ProjectedLine(First));
}

int TSLinLin::CalcIntersection() {
  return ShowConstructionResult(CalcIntersectionQuiet(), FRecalled);
}

// On failure the point and the angle keep their previous values, although First and Second may
// already hold new lines. Callers must check the result before they use the point.
TQuietResult TSLinLin::CalcIntersectionQuiet() {
  const TMapArr<TSPoint> hit = IntersectLines(First, Second);
  if (hit.GetCount() == 0) return TQuietResult::Failed(9611);
  TPoint3D::operator=(hit.GetItems()[0]);
  Angle.SetValue(ProjectedAngle());
  return TQuietResult::Done();
}

// Values 0 to 2 are the point's own. The rest come from the size of the angle, its sign dropped:
// the angle, its supplement and the remainder of a full turn. An angle of -60 degrees thus gives
// 60, 120 and 300.
std::string TSLinLin::GetValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  if (i < 3) return TSPoint::GetValueText(i);
  const long double a = std::fabs(static_cast<long double>(Angle.GetValue()));
  const long double shown = i == 3 ? a : i == 4 ? Pi - a : 2.0L * Pi - a;
  std::string line = AngleLine(GetValueName(i), static_cast<float>(shown), DecimalDegrees);
  // The tolerance verdict is added once, after the last angle line, and judges the stored angle
  // with its sign rather than the value shown on that line.
  if (i == 5) line += ToleranceVerdict(Angle.GetValue());
  return line;
}

std::string TSLinLin::GetValueName(int i) {
  switch (i) {
    case 3: return LoadStr(9470);
    case 4: return LoadStr(9471);
    case 5: return LoadStr(9472);
    default: return TSPoint::GetValueName(i);
  }
}

std::string TSLinLin::GetValueFormat(int) { return SharedValueFormat(); }

long double TSLinLin::GetValue(int i) {
  if (i < 3) return TSPoint::GetValue(i);
  // The stored angle is in radians, while the numeric values are given in degrees; GetValueText
  // hands radians to AngleLine instead.
  const float a = static_cast<float>(std::fabs(Angle.GetValue()) * 180.0L / Pi);
  switch (i) {
    case 3: return a;
    case 4: return 180.0f - a;
    case 5: return 360.0f - a;
    default: return 0;
  }
}

int TSLinLin::GetValueCount() { return 6; }

void TSLinLin::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    First.Draw(canvas);
    Second.Draw(canvas);
    TSolidPenSwap magenta(spNormal, SolidPens[spMagenta]);
    // Joins each line's End to the intersection. With a line from 0 to 10 and the intersection at
    // 14, the magenta stroke runs from 10 to 14; with the intersection at 4 it runs from 10 back
    // over the line.
    for (const TSLine* l : {&First, &Second}) {
      // Skips a stroke too short to see. Written as a negated test, it also skips a distance that
      // is not a number, for which every comparison is false.
      if (!((Coords() - l->End.Coords()).Length() > 0.0001f)) continue;
      canvas->SetPen(*SolidPens[spNormal]);
      canvas->MoveTo(l->End.Coords());
      canvas->LineTo(Coords());
      canvas->RestorePen();
    }
  }
  TSPoint::Draw(canvas);
}

void TSLinLin::DrawMap(TSolidMap* map) { DrawMapParts(*this, map, First, Second, nullptr); }

void TSLinLin::DrawGL() {
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    First.DrawGL();
    Second.DrawGL();
    TSolidPenSwap magenta(spNormal, SolidPens[spMagenta]);
    // The colour is set before glBegin, and only vertices follow up to glEnd. Each pair of
    // vertices is one separate segment, so skipping a line must leave out both of its vertices.
    GLPenColor(*SolidPens[spNormal]);
    glBegin(GL_LINES);
    for (const TSLine* l : {&First, &Second}) {
      if (!((Coords() - l->End.Coords()).Length() > 0.0001f)) continue;
      glVertex3fv(AsVertex(l->End.Coords()));
      glVertex3fv(AsVertex(Coords()));
    }
    glEnd();
  }
  // The OpenGL colour stays current after the pen swaps have ended, so it has to be set again or
  // the point would come out in the colour of the constituents.
  GLPenColor(FeaturePen(*this));
  TSPoint::DrawGL();
}

TSolid* TSLinLin::Clone() { return new TSLinLin(*this); }

// The point is written first and its result passed on to SaveParts, which adds the two inputs.
// Load reads the parts in this same order.
int TSLinLin::Save(std::ostream& os) { return SaveParts(os, TSPoint::Save(os), First, Second); }

// Reads into locals, so a failed read leaves the feature unchanged. The stored point is taken as
// it is, while the angle is worked out again from the two lines.
int TSLinLin::Load(std::istream& is) {
  TSPoint point;
  TSLine first, second;
  if (!LoadParts(is, point, first, second)) return 0;
  TSPoint::operator=(point);
  First = first;
  Second = second;
  Angle.SetValue(ProjectedAngle());
  return 1;
}

void TSLinLin::Transform(const TMatrix& m) { TransformParts(*this, m, First, Second, nullptr); }

// The angle is not touched, since a change of length unit does not alter it.
int TSLinLin::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  return SetUnitParts(*this, unit, decimalDegrees, First, Second, nullptr);
}

TPoint3D TSLinLin::GetMaxCorner() { return MaxCornerOf(Coords(), First, Second); }

TPoint3D TSLinLin::GetMinCorner() { return MinCornerOf(Coords(), First, Second); }

// Number 0 is the feature itself; the inputs and their children start at 1.
int TSLinLin::RegisterChild(int i) {
  if (i == 0) return Register();
  return RegisterInputChild(i, First, Second, nullptr);
}

int TSLinLin::IndexOfChild(const void* p) { return IndexOfInputChild(p, First, Second, nullptr); }

int TSLinLin::GetChildCount() { return 2 + First.GetChildCount() + Second.GetChildCount(); }

// Index 1 asks for the second line, so a result other than null means that the memory holds at
// least two. The search removes nothing.
bool TSLinLin::CanBuildFromMemory() { return FindSolidMemoryLine(1, false) != nullptr; }

// ---- TSLinCir ---------------------------------------------------------------

TSLinCir::TSLinCir() : Circle(3), Intersections(2, 0, 2) {}

TSLinCir::~TSLinCir() = default;

int TSLinCir::GetType() { return siLINCIR; }

// Each search uses index 0 because the inputs are of different types: the first circle and the
// first line, in whatever order they were picked.
int TSLinCir::Measure(TSolidInputs& in) {
  TSLeastCircle* circle = FindSolidMemoryLeastCircle(in.Picked(), 0, false);
  TSLine* line = FindSolidMemoryLine(in.Picked(), 0, false);
  const int r = TakeInputs(in, Line, Circle, line, circle, LengthUnit, FRecalled);
  return r == 1 ? CalcIntersection() : r;
}

int TSLinCir::GetInputCount() { return 5; }

bool TSLinCir::SetInputs(const TSLine& line, const TSCircle& circle) {
  return ShowConstructionResult(SetInputsQuiet(line, circle), FRecalled) == 1;
}

TQuietResult TSLinCir::SetInputsQuiet(const TSLine& line, const TSCircle& circle) {
  Line = line;
  // Assigns only the TSCircle part. What TSLeastCircle adds to it keeps its former contents,
  // because the argument is a plain circle.
  static_cast<TSCircle&>(Circle) = circle;
  FRecalled = false;
  return CalcIntersectionQuiet();
}

// Rebuilds the solution list without moving the point, which is what Load needs. With report false
// the status is returned and ShowConstructionResult is not called.
int TSLinCir::Intersect(bool report) {
  const TQuietResult r = IntersectQuiet();
  return report ? ShowConstructionResult(r, FRecalled) : r.Status;
}

TQuietResult TSLinCir::IntersectQuiet() {
  return TakeSolutions(Intersections, IntersectLineCircle(Line, Circle), *this, 9613);
}

int TSLinCir::CalcIntersection() {
  return ShowConstructionResult(CalcIntersectionQuiet(), FRecalled);
}

// Takes the first solution as the point. On failure the coordinates keep their old values, but the
// solution list is already empty.
TQuietResult TSLinCir::CalcIntersectionQuiet() {
  const TQuietResult r = IntersectQuiet();
  if (r.Ok()) TPoint3D::operator=(Intersections.GetItems()[0]);
  return r;
}

void TSLinCir::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    {
      TSolidPenSwap green(spNormal, SolidPens[spGreen]);
      Line.Draw(canvas);
      Circle.Draw(canvas);
    }
    if (TSPoint* other = SecondSolution(Intersections)) other->Draw(canvas);
  }
  TSPoint::Draw(canvas);
}

void TSLinCir::DrawMap(TSolidMap* map) {
  DrawMapParts(*this, map, Line, Circle, SecondSolution(Intersections));
}

void TSLinCir::DrawGL() {
  if (GetSolidDrawConstituents()) {
    {
      TSolidPenSwap green(spNormal, SolidPens[spGreen]);
      Line.DrawGL();
      Circle.DrawGL();
    }
    if (TSPoint* other = SecondSolution(Intersections)) {
      GLPenColor(FeaturePen(*other));
      other->DrawGL();
    }
  }
  GLPenColor(FeaturePen(*this));
  TSPoint::DrawGL();
}

TSolid* TSLinCir::Clone() { return new TSLinCir(*this); }

int TSLinCir::Save(std::ostream& os) { return SaveParts(os, TSPoint::Save(os), Line, Circle); }

// Nothing is assigned until all three parts have been read. The result of Intersect is ignored, so
// a record whose inputs no longer meet still loads, with its stored point and no solutions.
int TSLinCir::Load(std::istream& is) {
  TSPoint point;
  TSLine line;
  TSLeastCircle circle(3);
  if (!LoadParts(is, point, line, circle)) return 0;
  TSPoint::operator=(point);
  Line = line;
  Circle = circle;
  FRecalled = false;
  // The stored point is the result; the solutions are rebuilt for drawing
  // and picking. Reading a document shows no box and empties nothing.
  Intersect(false);
  return 1;
}

// The solutions are moved along with the inputs rather than computed again, so they keep their
// order and the second stays the second.
void TSLinCir::Transform(const TMatrix& m) {
  TransformParts(*this, m, Line, Circle, &Intersections);
}

int TSLinCir::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  return SetUnitParts(*this, unit, decimalDegrees, Line, Circle, &Intersections);
}

TPoint3D TSLinCir::GetMaxCorner() { return MaxCornerOf(Coords(), Line, Circle); }

TPoint3D TSLinCir::GetMinCorner() { return MinCornerOf(Coords(), Line, Circle); }

int TSLinCir::RegisterChild(int i) {
  if (i == 0) return Register();
  const int r = RegisterInputChild(i, Circle, Line, SecondSolution(Intersections));
  return i <= 2 ? r : 0;
}

// The circle comes before the line here and in RegisterChild, making it number 1, whereas Save and
// TakeInputs put the line first. Changing the order in one of the two methods alone would make
// them disagree.
int TSLinCir::IndexOfChild(const void* p) {
  return IndexOfInputChild(p, Circle, Line, SecondSolution(Intersections));
}

int TSLinCir::GetChildCount() { return 2 + Circle.GetChildCount() + Line.GetChildCount(); }

// One circle and one line are enough, so both searches ask for index 0.
bool TSLinCir::CanBuildFromMemory() {
  return FindSolidMemoryLeastCircle(0, false) != nullptr &&
         FindSolidMemoryLine(0, false) != nullptr;
}

// ---- TSCirCir ---------------------------------------------------------------

TSCirCir::TSCirCir() : First(3), Second(3), Intersections(2, 0, 2) {}

TSCirCir::~TSCirCir() = default;

int TSCirCir::GetType() { return siCIRCIR; }

// Both inputs are circles, so the picked features are searched at index 0 and index 1 to get two
// different ones.
int TSCirCir::Measure(TSolidInputs& in) {
  TSLeastCircle* a = FindSolidMemoryLeastCircle(in.Picked(), 0, false);
  TSLeastCircle* b = FindSolidMemoryLeastCircle(in.Picked(), 1, false);
  const int r = TakeInputs(in, First, Second, a, b, LengthUnit, FRecalled);
  return r == 1 ? CalcIntersection() : r;
}

int TSCirCir::GetInputCount() { return 6; }

bool TSCirCir::SetInputs(const TSCircle& first, const TSCircle& second) {
  return ShowConstructionResult(SetInputsQuiet(first, second), FRecalled) == 1;
}

TQuietResult TSCirCir::SetInputsQuiet(const TSCircle& first, const TSCircle& second) {
  // As in TSLinCir, only the circle parts are replaced; the rest of each least-squares circle
  // stays.
  static_cast<TSCircle&>(First) = first;
  static_cast<TSCircle&>(Second) = second;
  FRecalled = false;
  return CalcIntersectionQuiet();
}

int TSCirCir::Intersect(bool report) {
  const TQuietResult r = IntersectQuiet();
  return report ? ShowConstructionResult(r, FRecalled) : r.Status;
}

TQuietResult TSCirCir::IntersectQuiet() {
  return TakeSolutions(Intersections, IntersectCircles(First, Second), *this, 9614);
}

int TSCirCir::CalcIntersection() {
  return ShowConstructionResult(CalcIntersectionQuiet(), FRecalled);
}

// The order in which IntersectCircles lists its solutions decides which one becomes the point; the
// other is reached through SecondSolution.
TQuietResult TSCirCir::CalcIntersectionQuiet() {
  const TQuietResult r = IntersectQuiet();
  if (r.Ok()) TPoint3D::operator=(Intersections.GetItems()[0]);
  return r;
}

void TSCirCir::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    First.Draw(canvas);
    Second.Draw(canvas);
    if (TSPoint* other = SecondSolution(Intersections)) other->Draw(canvas);
  }
  TSPoint::Draw(canvas);
}

void TSCirCir::DrawMap(TSolidMap* map) {
  DrawMapParts(*this, map, First, Second, SecondSolution(Intersections));
}

void TSCirCir::DrawGL() {
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    First.DrawGL();
    Second.DrawGL();
    if (TSPoint* other = SecondSolution(Intersections)) {
      GLPenColor(FeaturePen(*other));
      other->DrawGL();
    }
  }
  GLPenColor(FeaturePen(*this));
  TSPoint::DrawGL();
}

TSolid* TSCirCir::Clone() { return new TSCirCir(*this); }

int TSCirCir::Save(std::ostream& os) { return SaveParts(os, TSPoint::Save(os), First, Second); }

int TSCirCir::Load(std::istream& is) {
  TSPoint point;
  TSLeastCircle first(3), second(3);
  if (!LoadParts(is, point, first, second)) return 0;
  TSPoint::operator=(point);
  First = first;
  Second = second;
  FRecalled = false;
  // Calls Intersect and not CalcIntersection, which would overwrite the stored point with the
  // first solution and lose a point that had been saved from the other one.
  Intersect(false);
  return 1;
}

void TSCirCir::Transform(const TMatrix& m) {
  TransformParts(*this, m, First, Second, &Intersections);
}

int TSCirCir::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  return SetUnitParts(*this, unit, decimalDegrees, First, Second, &Intersections);
}

TPoint3D TSCirCir::GetMaxCorner() { return MaxCornerOf(Coords(), First, Second); }

TPoint3D TSCirCir::GetMinCorner() { return MinCornerOf(Coords(), First, Second); }

int TSCirCir::RegisterChild(int i) {
  if (i == 0) return Register();
  return RegisterInputChild(i, First, Second, SecondSolution(Intersections));
}

int TSCirCir::IndexOfChild(const void* p) {
  return IndexOfInputChild(p, First, Second, SecondSolution(Intersections));
}

int TSCirCir::GetChildCount() { return 2 + First.GetChildCount() + Second.GetChildCount(); }

// A second circle implies a first, so this one search is enough.
bool TSCirCir::CanBuildFromMemory() { return FindSolidMemoryLeastCircle(1, false) != nullptr; }

// ---- registration -----------------------------------------------------------

void RegisterSIntersectSolids(TSolidCreators& types) {
  // The creators ignore their int argument, since the number of inputs is fixed by each class.
  // Every call returns a new, empty construction, ready for Load or Measure.
  types.Set(siCIRCIR, [](int) -> TSolid* { return new TSCirCir(); });
  types.Set(siLINLIN, [](int) -> TSolid* { return new TSLinLin(); });
  types.Set(siLINCIR, [](int) -> TSolid* { return new TSLinCir(); });
}

/*
 * Builds two features from a circle paired with a point or a line: a tangent line, and the
 * circle's near point with its long and short distances. Measure takes the inputs from the feature
 * memory or from the queue, copies them into members and then runs the calculation; SetInputs and
 * Load fill the same members and run the same calculation. The unit must be set before that step,
 * because the constructions run in the feature's LengthUnit. RegisterChild, IndexOfChild and
 * GetChildCount share one numbering of the parts and must be changed together.
 */
#include "geometry/features/stangent.h"

#include <GL/gl.h>

#include <istream>
#include <ostream>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/construction.h"
#include "geometry/base/solidinputs.h"
#include "geometry/features/primitives.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

using namespace construction;

namespace {

// A computed line and every point in it carry the feature's unit, so that
// its record reads back unscaled.
void TakeLineState(TSLine& l, const TSolid& owner) {
  TakeState(l, owner);
  TakeState(l.Start, owner);
  TakeState(l.End, owner);
  TakeState(l.Points, owner);
}

// A fresh part for measuring from the queue, whose points are in the
// feature's unit.
template <class T>
void ResetPart(T& part, T fresh, const TSolid& owner) {
  // The assignment also replaces the part's state with that of the fresh one, so the owner's state
  // has to be taken after it.
  part = fresh;
  TakeState(part, owner);
}

}  // namespace

// ---- TSPointCir -------------------------------------------------------------------

TSPointCir::TSPointCir() : Circle(3), Tangents(2, 0, 2) {}

TSPointCir::~TSPointCir() = default;

int TSPointCir::GetType() { return siPOINTCIR; }

// The status of whichever part fails is passed up unchanged, and the tangents are calculated only
// once both inputs are in place. When both come from the queue, the point is taken first and the
// circle second, so the order of probing matters.
int TSPointCir::Measure(TSolidInputs& in) {
  TSLeastCircle* circle = FindSolidMemoryLeastCircle(in.Picked(), 0, false);
  TSPoint* point = FindSolidMemoryPoint(in.Picked(), 0, false);
  // The circle alone decides this, so a recalled circle with a queued point counts as recalled
  // too.
  FRecalled = circle != nullptr;
  int r = 1;
  if (circle && point) {
    Circle = *circle;
    Point = *point;
  } else if (circle) {
    // A recalled circle pairs only with a single queued point.
    if (in.PointCount() != 1) return 2;
    Circle = *circle;
    ResetPart(Point, TSPoint(), *this);
    r = Point.Measure(in);
  } else {
    ResetPart(Point, TSPoint(), *this);
    r = Point.Measure(in);
    if (r == 1) {
      ResetPart(Circle, TSLeastCircle(3), *this);
      r = Circle.Measure(in);
    }
  }
  if (r != 1) return r;
  return CalcTangent();
}

int TSPointCir::GetInputCount() { return 4; }

// A null input gives false before anything in the feature is changed.
bool TSPointCir::SetInputs(TSPoint* point, TSLeastCircle* circle) {
  if (!point || !circle) return false;
  return ShowConstructionResult(SetInputsQuiet(*point, *circle), FRecalled) == 1;
}

TQuietResult TSPointCir::SetInputsQuiet(const TSPoint& point, const TSCircle& circle) {
  Point = point;
  // The circle's centre, radius and plane; its measured points are not
  // taken.
  static_cast<TSCircle&>(Circle) = circle;
  FRecalled = false;
  return CalcTangentQuiet();
}

// One calculation with two ways of reporting: CalcTangent asks for the box, while Load wants only
// the bare status.
int TSPointCir::Tangent(bool report) {
  const TQuietResult r = CalcTangentQuiet();
  return report ? ShowConstructionResult(r, FRecalled) : r.Status;
}

// Works in a local array and touches the feature only on success, so after a failure the previous
// tangents and the previous line are still there. Load relies on this to keep the stored line.
TQuietResult TSPointCir::CalcTangentQuiet() {
  TMapArr<TSLine> found(2, 0, 2);
  {
    TDefaultUnitScope scope(LengthUnit);
    found = TangentsFromPoint(Point, Circle);
    // Each tangent ends at the given point itself. The construction leaves
    // it at z = 0 of the frame it runs in, and a document is reread in
    // machine coordinates: under a coordinate system with a z offset the
    // reread tangent would get another height and another length.
    const TSPoint to(Point.x, Point.y, Point.z);
    for (int k = 0; k < found.GetCount(); ++k) {
      TSLine& t = found.GetItems()[k];
      // Only the end is replaced; the contact point that the construction found stays the start.
      t = TSLine(t.Start, to);
    }
  }
  // An empty array is how a missing tangent shows itself here. The return has to come before
  // Tangents is assigned.
  if (found.GetCount() == 0) return TQuietResult::Failed(9612);
  for (int k = 0; k < found.GetCount(); ++k) TakeLineState(found.GetItems()[k], *this);
  Tangents = found;
  const TSLine& first = Tangents.GetItems()[0];
  // The feature is itself the first tangent, so item 0 and the inherited line describe the same
  // geometry. This is why the drawing methods take only item 1 from the array.
  AssignGeometry(first);
  return TQuietResult::Done();
}

int TSPointCir::CalcTangent() { return Tangent(true); }

void TSPointCir::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    {
      // The inner block limits the pen swap to the two inputs; the second tangent and the line are
      // drawn after it has ended.
      TSolidPenSwap green(spNormal, SolidPens[spGreen]);
      Point.Draw(canvas);
      Circle.Draw(canvas);
    }
    if (Tangents.GetCount() >= 2) Tangents.GetItems()[1].Draw(canvas);
  }
  TSLine::Draw(canvas);
}

void TSPointCir::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (GetSolidDrawConstituents()) {
    Point.DrawMap(map);
    Circle.DrawMap(map);
  }
  TSLine::DrawMap(map);
  if (Tangents.GetCount() >= 2) Tangents.GetItems()[1].DrawMap(map);
}

void TSPointCir::DrawGL() {
  if (GetSolidDrawConstituents()) {
    {
      TSolidPenSwap green(spNormal, SolidPens[spGreen]);
      // Set inside the swap, so that the pen is looked up while the green one is in place.
      GLPenColor(FeaturePen(Point));
      Point.DrawGL();
      Circle.DrawGL();
    }
    if (Tangents.GetCount() >= 2) Tangents.GetItems()[1].DrawGL();
  }
  TSLine::DrawGL();
}

TSolid* TSPointCir::Clone() { return new TSPointCir(*this); }

// TSLine::Save is evaluated as an argument, so the line record is on the stream before SaveParts
// writes the other two. Load depends on this order.
int TSPointCir::Save(std::ostream& os) {
  return SaveParts(os, TSLine::Save(os), Point, Circle);
}

int TSPointCir::Load(std::istream& is) {
  // Everything is read into locals first, so that a bad record returns before any member has
  // changed.
  TSLine line;
  TSPoint point;
  TSLeastCircle circle(3);
  if (!LoadParts(is, line, point, circle)) return 0;
  AssignGeometry(line);
  // Needed before the tangents are recalculated, since the calculation runs in this unit and hands
  // it to each tangent.
  LengthUnit = line.LengthUnit;
  DecimalDegrees = line.DecimalDegrees;
  Point = point;
  Circle = circle;
  // A failed calculation leaves the array alone, so without this the tangents of the earlier
  // contents would survive beside the newly read line.
  Tangents.Clear();
  FRecalled = false;
  // Reading a document shows no box and empties nothing; without a tangent
  // the stored line stays.
  Tangent(false);
  return 1;
}

// The tangents are moved along with the line rather than recalculated, which keeps their order and
// keeps item 0 equal to the line.
void TSPointCir::Transform(const TMatrix& m) {
  Point.Transform(m);
  Circle.Transform(m);
  TSLine::Transform(m);
  TransformAll(Tangents, m);
}

int TSPointCir::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  Point.SetUnit(unit, decimalDegrees);
  Circle.SetUnit(unit, decimalDegrees);
  SetUnitAll(Tangents, unit, decimalDegrees);
  return TSLine::SetUnit(unit, decimalDegrees);
}

// The second tangent is not passed: it starts on the circle and ends at the point, and both of
// those are.
TPoint3D TSPointCir::GetMaxCorner() { return MaxCornerOf(TSLine::GetMaxCorner(), Point, Circle); }

TPoint3D TSPointCir::GetMinCorner() { return MinCornerOf(TSLine::GetMinCorner(), Point, Circle); }

int TSPointCir::RegisterChild(int i) {
  if (i < 0) return 0;
  if (i == 0) return Register();
  if (i == 1) return Circle.RegisterChild(0);
  if (i == 2) return Point.RegisterChild(0);
  int k = i - 2;
  const int nc = Circle.GetChildCount();
  if (k <= nc) return Circle.RegisterChild(k);
  k -= nc;
  const int np = Point.GetChildCount();
  if (k <= np) return Point.RegisterChild(k);
  k -= np;
  const int nl = TSLine::GetChildCount();
  // The class name is essential: a plain call would be virtual and come straight back to this
  // method.
  if (k <= nl) return TSLine::RegisterChild(k);
  k -= nl;
  for (int j = 0; j < Tangents.GetCount(); ++j) {
    TSLine& t = Tangents.GetItems()[j];
    if (k == 1) return t.RegisterChild(0);
    const int n = t.GetChildCount();
    if (k <= 1 + n) return t.RegisterChild(k - 1);
    k -= 1 + n;
  }
  return 0;
}

// The inverse of RegisterChild, with 0 for a null or unknown pointer. Since p is untyped, each
// part is cast to TSolid before comparing: a part with several bases can have a TSolid address
// other than its own, so p must have been a TSolid pointer.
int TSPointCir::IndexOfChild(const void* p) {
  if (!p) return 0;
  if (p == static_cast<const TSolid*>(&Circle)) return 1;
  if (p == static_cast<const TSolid*>(&Point)) return 2;
  int base = 2;
  int k = Circle.IndexOfChild(p);
  if (k > 0) return base + k;
  base += Circle.GetChildCount();
  k = Point.IndexOfChild(p);
  if (k > 0) return base + k;
  base += Point.GetChildCount();
  k = TSLine::IndexOfChild(p);
  if (k > 0) return base + k;
  base += TSLine::GetChildCount();
  for (int j = 0; j < Tangents.GetCount(); ++j) {
    TSLine& t = Tangents.GetItems()[j];
    if (p == static_cast<const TSolid*>(&t)) return base + 1;
    k = t.IndexOfChild(p);
    if (k > 0) return base + 1 + k;
    base += 1 + t.GetChildCount();
  }
  return 0;
}

// The feature itself, index 0, is not counted. With the sizes used as an example in RegisterChild
// this gives 2 + 1 + 0 + 2 + 2 * 3 = 11, the index of the second tangent's last child.
int TSPointCir::GetChildCount() {
  int n = 2 + Circle.GetChildCount() + Point.GetChildCount() + TSLine::GetChildCount();
  for (int j = 0; j < Tangents.GetCount(); ++j) n += 1 + Tangents.GetItems()[j].GetChildCount();
  return n;
}

// Mirrors the two routes in Measure that start from a recalled circle, including the demand for
// exactly one queued point when no point is recalled.
bool TSPointCir::CanBuildFromMemory() {
  if (!FindSolidMemoryLeastCircle(0, false)) return false;
  return FindSolidMemoryPoint(0, false) != nullptr || SessionInputs().PointCount() == 1;
}

// ---- TSLinCir1 ------------------------------------------------------------------

TSLinCir1::TSLinCir1() : Circle(3), Crossings(10, 0, 10) {}

TSLinCir1::~TSLinCir1() = default;

int TSLinCir1::GetType() { return siLINCIR1; }

int TSLinCir1::Measure(TSolidInputs& in) {
  // The circle stays in the feature memory: a construction that then fails
  // must not lose what the operator picked.
  TSLeastCircle* circle = FindSolidMemoryLeastCircle(in.Picked(), 0, false);
  TSLine* line = FindSolidMemoryLine(in.Picked(), 0, false);
  // Both must be recalled. If one is missing, the other is ignored and both are measured from the
  // queue, the line first.
  FRecalled = circle && line;
  int r = 1;
  if (FRecalled) {
    Circle = *circle;
    Line = *line;
  } else {
    ResetPart(Line, TSLine(), *this);
    r = Line.Measure(in);
    if (r == 1) {
      ResetPart(Circle, TSLeastCircle(3), *this);
      r = Circle.Measure(in);
    }
  }
  if (r != 1) return r;
  if (CalcNearPoint() == 1) return 1;
  // Only a recalled line can lack a length here.
  return FailConstruction(9610, FRecalled);
}

int TSLinCir1::GetInputCount() { return 5; }

bool TSLinCir1::SetInputs(TSLine* line, TSLeastCircle* circle) {
  if (!line || !circle) return false;
  Line = *line;
  static_cast<TSCircle&>(Circle) = *circle;
  FRecalled = false;
  return CalcNearPoint() == 1;
}

// CalcFootPoint works from Point and Line and leaves the perpendicular in FootLine, so the centre
// has to be copied first and the crossings come last. For a centre at (0, 0), radius 3 and the
// line y = 10, the foot is (0, 10), the crossings are (0, -3) and (0, 3), and the own point
// becomes (0, 3).
int TSLinCir1::CalcNearPoint() {
  TDefaultUnitScope scope(LengthUnit);
  Point = Circle.Centre;
  const int r = CalcFootPoint();
  Crossings = IntersectLineCircle(FootLine, Circle);
  for (int k = 0; k < Crossings.GetCount(); ++k) TakeState(Crossings.GetItems()[k], *this);
  // The second crossing lies towards the line. A centre on the line has
  // none, and the point stays the centre.
  if (Crossings.GetCount() >= 2) TPoint3D::operator=(Crossings.GetItems()[1].Coords());
  // The foot alone decides the status; the number of crossings has no influence on it.
  return r;
}

std::string TSLinCir1::GetValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  if (i < 5) return TSMidPLin::GetValueText(i);
  // The angle is not the last value here, so it carries no word.
  if (i == 5) return AngleLine(GetValueName(i), Angle.GetValue(), DecimalDegrees);
  return BaseValueText(i);
}

std::string TSLinCir1::GetValueName(int i) {
  switch (i) {
    case 6: return LoadStr(9490);
    case 7: return LoadStr(9491);
    default: return TSMidPLin::GetValueName(i);
  }
}

std::string TSLinCir1::GetValueFormat(int i) {
  return i >= 6 ? SharedValueFormat() : TSMidPLin::GetValueFormat(i);
}

long double TSLinCir1::GetValue(int i) {
  switch (i) {
    // With V = 10 and radius 3 the two values are 13 and 7. Nothing clamps the second: a line that
    // cuts the circle, say V = 2, gives 5 and -1.
    case 6: return static_cast<float>(V + Circle.Radius);
    case 7: return static_cast<float>(V - Circle.Radius);
    default: return TSMidPLin::GetValue(i);
  }
}

// The base class's six values plus two. The indices 6 and 7 in the methods above rest on that six.
int TSLinCir1::GetValueCount() { return 8; }

void TSLinCir1::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    Line.Draw(canvas);
    Circle.Draw(canvas);
  }
  TSMidPLin::Draw(canvas);
  for (int k = 0; k < Crossings.GetCount(); ++k) Crossings.GetItems()[k].Draw(canvas);
}

void TSLinCir1::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (GetSolidDrawConstituents()) {
    Line.DrawMap(map);
    Circle.DrawMap(map);
  }
  TSMidPLin::DrawMap(map);
  for (int k = 0; k < Crossings.GetCount(); ++k) Crossings.GetItems()[k].DrawMap(map);
}

void TSLinCir1::DrawGL() {
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    Line.DrawGL();
    Circle.DrawGL();
  }
  TSMidPLin::DrawGL();
  for (int k = 0; k < Crossings.GetCount(); ++k) {
    GLPenColor(FeaturePen(Crossings.GetItems()[k]));
    Crossings.GetItems()[k].DrawGL();
  }
}

TSolid* TSLinCir1::Clone() { return new TSLinCir1(*this); }

// The distances and crossings are not written by this class; Load gets them back by calculating.
int TSLinCir1::Save(std::ostream& os) {
  return SaveParts(os, TSPoint::Save(os), Line, Circle);
}

int TSLinCir1::Load(std::istream& is) {
  TSPoint own;
  TSLine line;
  TSLeastCircle circle(3);
  if (!LoadParts(is, own, line, circle)) return 0;
  TPoint3D::operator=(own.Coords());
  // The unit must be in place before CalcNearPoint, which calculates in it and gives it to the
  // crossings.
  LengthUnit = own.LengthUnit;
  DecimalDegrees = own.DecimalDegrees;
  Line = line;
  Circle = circle;
  FRecalled = false;
  // Everything else is rebuilt as a calculation builds it; no box.
  CalcNearPoint();
  // The status of the calculation is not looked at, so a record whose line has no length still
  // loads.
  return 1;
}

// Line, Point and FootLine are inherited, so they are left to the base call; only the members
// added here are handled directly.
void TSLinCir1::Transform(const TMatrix& m) {
  Circle.Transform(m);
  TSMidPLin::Transform(m);
  TransformAll(Crossings, m);
}

int TSLinCir1::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  Circle.SetUnit(unit, decimalDegrees);
  SetUnitAll(Crossings, unit, decimalDegrees);
  return TSMidPLin::SetUnit(unit, decimalDegrees);
}

TPoint3D TSLinCir1::GetMaxCorner() { return MaxCornerOf(Coords(), Line, Circle); }

TPoint3D TSLinCir1::GetMinCorner() { return MinCornerOf(Coords(), Line, Circle); }

// Same scheme as in TSPointCir, but a crossing takes a single index and its own children are not
// numbered. If the circle has 1 child, the base part 4 and there are two crossings, index 7 leaves
// k = 6, then 5, then 1, which is the first crossing.
int TSLinCir1::RegisterChild(int i) {
  if (i < 0) return 0;
  if (i == 0) return Register();
  if (i == 1) return Circle.RegisterChild(0);
  int k = i - 1;
  const int nc = Circle.GetChildCount();
  if (k <= nc) return Circle.RegisterChild(k);
  k -= nc;
  const int nm = TSMidPLin::GetChildCount();
  if (k <= nm) return TSMidPLin::RegisterChild(k);
  k -= nm;
  if (k <= Crossings.GetCount()) return Crossings.GetItems()[k - 1].RegisterChild(0);
  return 0;
}

int TSLinCir1::IndexOfChild(const void* p) {
  if (!p) return 0;
  if (p == static_cast<const TSolid*>(&Circle)) return 1;
  int base = 1;
  int k = Circle.IndexOfChild(p);
  if (k > 0) return base + k;
  base += Circle.GetChildCount();
  k = TSMidPLin::IndexOfChild(p);
  if (k > 0) return base + k;
  base += TSMidPLin::GetChildCount();
  for (int j = 0; j < Crossings.GetCount(); ++j)
    if (p == static_cast<const TSolid*>(&Crossings.GetItems()[j])) return base + 1 + j;
  return 0;
}

int TSLinCir1::GetChildCount() {
  return 1 + Circle.GetChildCount() + TSMidPLin::GetChildCount() + Crossings.GetCount();
}

// Queued points do not help here, because Measure uses the memory only when it supplies both
// inputs.
bool TSLinCir1::CanBuildFromMemory() {
  return FindSolidMemoryLeastCircle(0, false) != nullptr &&
         FindSolidMemoryLine(0, false) != nullptr;
}

// ---- registration -------------------------------------------------------------

void RegisterSTangentSolids(TSolidCreators& types) {
  // Both creators ignore their int argument and return a new, empty feature, ready for Measure or
  // Load.
  types.Set(siPOINTCIR, [](int) -> TSolid* { return new TSPointCir(); });
  types.Set(siLINCIR1, [](int) -> TSolid* { return new TSLinCir1(); });
}

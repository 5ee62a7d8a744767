/*
 * Builds two points from other geometry: one halfway between two points, one halfway between a
 * point and its perpendicular foot on a line. Both classes inherit TSPoint; the inherited
 * coordinates are the result, while the inputs sit in members. Measure fills the inputs and then
 * runs CalcMidpoint or CalcFootPoint, whereas Load keeps the stored coordinates and recomputes
 * what derives from them. Distances, helper lines and foot are stored, not worked out on reading,
 * so a change to the inputs has to be followed by the calculation. RegisterChild and IndexOfChild
 * share one numbering and must be changed together.
 */
#include "geometry/features/smidpoint.h"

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

// z is ignored: (3, 4, 9) and (0, 0, 0) are 5 apart. The operands are widened before the
// subtraction, so rounding to float happens once, on the result.
float XYDistance(const TPoint3D& a, const TPoint3D& b) {
  const long double dx = static_cast<long double>(a.x) - b.x;
  const long double dy = static_cast<long double>(a.y) - b.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float ToDegrees(float radians) {
  return static_cast<float>(radians * 180.0L / std::numbers::pi_v<long double>);
}

}  // namespace

// ---- TSMidPP ----------------------------------------------------------------

TSMidPP::TSMidPP() : Distance(0.0f) {}

TSMidPP::~TSMidPP() = default;

int TSMidPP::GetType() { return siMIDPP; }

// First takes its input before Second, so the order of picking decides which is which. If Second
// fails, First already holds the new point while the midpoint and Distance are still the old ones.
int TSMidPP::Measure(TSolidInputs& in) {
  // Queued points are in the feature's unit.
  First.LengthUnit = Second.LengthUnit = LengthUnit;
  int r = First.Measure(in);
  if (r != 1) return r;
  r = Second.Measure(in);
  if (r != 1) return r;
  return CalcMidpoint();
}

int TSMidPP::GetInputCount() { return 2; }

int TSMidPP::CalcMidpoint() {
  // The qualified assignment replaces the coordinates alone and leaves the feature's other fields
  // as they were. For (0, 0, 0) and (6, 8, 0) the midpoint becomes (3, 4, 0) and Distance 10.
  TPoint3D::operator=((First.Coords() + Second.Coords()) / 2.0f);
  Distance = (Second.Coords() - First.Coords()).Length();
  return 1;
}

// Rows 0 to 2 are the point's own coordinates; row 3 is the distance, and the tolerance verdict is
// attached there.
std::string TSMidPP::GetValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  if (i < 3) return TSPoint::GetValueText(i);
  return BaseValueText(i) + ToleranceVerdict(Distance);
}

std::string TSMidPP::GetValueName(int i) {
  if (i == 3) return LoadStr(9500);
  return TSPoint::GetValueName(i);
}

std::string TSMidPP::GetValueFormat(int) { return SharedValueFormat(); }

long double TSMidPP::GetValue(int i) {
  if (i == 3) return Distance;
  return TSPoint::GetValue(i);
}

int TSMidPP::GetValueCount() { return 4; }

void TSMidPP::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (GetSolidDrawConstituents()) {
    First.DrawMap(map);
    Second.DrawMap(map);
  }
  TSPoint::DrawMap(map);
}

TSolid* TSMidPP::Clone() { return new TSMidPP(*this); }

int TSMidPP::Save(std::ostream& os) {
  return SaveParts(os, TSPoint::Save(os), First, Second);
}

int TSMidPP::Load(std::istream& is) {
  TSPoint mid, first, second;
  // Reading goes into locals, so a failure returns before a member has been touched.
  if (!LoadParts(is, mid, first, second)) return 0;
  TSPoint::operator=(mid);
  First = first;
  Second = second;
  // The stored midpoint stays; only the distance is derived.
  Distance = (Second.Coords() - First.Coords()).Length();
  return 1;
}

void TSMidPP::Transform(const TMatrix& m) {
  First.Transform(m);
  Second.Transform(m);
  TSPoint::Transform(m);
}

int TSMidPP::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // The factor must be taken while LengthUnit still names the old unit; the base call at the end
  // switches it. Distance is a plain float that the base knows nothing about.
  const long double k = UnitFactor(LengthUnit, unit);
  Distance = static_cast<float>(Distance * k);
  First.SetUnit(unit, decimalDegrees);
  Second.SetUnit(unit, decimalDegrees);
  return TSPoint::SetUnit(unit, decimalDegrees);
}

TPoint3D TSMidPP::GetMaxCorner() { return MaxCornerOf(Coords(), First, Second); }

TPoint3D TSMidPP::GetMinCorner() { return MinCornerOf(Coords(), First, Second); }

int TSMidPP::RegisterChild(int i) {
  switch (i) {
    case 0: return Register();
    case 1: return First.RegisterChild(0);
    case 2: return Second.RegisterChild(0);
    default: return 0;
  }
}

int TSMidPP::IndexOfChild(const void* p) {
  // The cast matters: p has to be the address of the TSolid part, which need not equal the address
  // of the whole point when a class has several bases.
  if (p == static_cast<const TSolid*>(&First)) return 1;
  if (p == static_cast<const TSolid*>(&Second)) return 2;
  return 0;
}

int TSMidPP::GetChildCount() { return 2; }

// Index 1 is the second point, so a single remembered point is not enough.
bool TSMidPP::CanBuildFromMemory() { return FindSolidMemoryPoint(1, false) != nullptr; }

// ---- TSMidPLin --------------------------------------------------------------

TSMidPLin::TSMidPLin() : H(0.0f), V(0.0f), Angle(0.0f, auRAD) {}

TSMidPLin::TSMidPLin(const TSPoint& point, const TSLine& line)
    : Point(point), Line(line), H(0.0f), V(0.0f), Angle(0.0f, auRAD) {
  // The status is dropped here. A caller that has to tell a zero-length line from a usable one
  // must call CalcFootPoint itself.
  CalcFootPoint();
}

TSMidPLin::~TSMidPLin() = default;

int TSMidPLin::GetType() { return siMIDPLIN; }

int TSMidPLin::Measure(TSolidInputs& in) {
  TSLine* line = FindSolidMemoryLine(in.Picked(), 0, false);
  TSPoint* point = FindSolidMemoryPoint(in.Picked(), 0, false);
  bool recalled = false;
  const int r = TakeInputs(in, Point, Line, point, line, LengthUnit, recalled);
  if (r != 1) return r;
  // On status 2 the members already hold the degenerate result, with the foot on the line's start;
  // the status is what marks it as a failure.
  if (CalcFootPoint() == 1) return 1;
  return FailConstruction(9610, recalled);
}

// One for the point and two for the ends of the line.
int TSMidPLin::GetInputCount() { return 3; }

int TSMidPLin::CalcFootPoint() {
  const TPoint3D s = Line.Start.Coords();
  const TPoint3D v = Line.End.Coords() - s;
  const TPoint3D w = Point.Coords() - s;
  // Squared 3D length; the limit of 1e-20 below corresponds to a length of 1e-10. The negated
  // comparison also sends a NaN to the degenerate branch, which a plain "less than" would let
  // through to the division.
  const long double vv = DotProduct(v, v);
  // Same zero test as the line's own form.
  const bool degenerate = !(vv >= 1e-20L);
  // Position of the foot as a fraction of the line: 0 at the start, 1 at the end. It is not
  // clamped, so the foot may lie beyond either end. With S (0, 0, 0), E (10, 0, 0) and P (3, 4,
  // 0), t is 30 / 100 = 0.3, the foot (3, 0, 0), this feature's point (3, 2, 0), V 4 and H 3.
  const float t = degenerate ? 0.0f : static_cast<float>(DotProduct(v, w) / vv);
  // A new point: the feature state of a new point, in the feature's unit.
  Foot = TSPoint(s + v * t);
  Foot.LengthUnit = LengthUnit;
  TPoint3D::operator=((Foot.Coords() + Point.Coords()) / 2.0f);
  DeriveFromFoot();
  return degenerate ? 2 : 1;
}

void TSMidPLin::DeriveFromFoot() {
  // Point, Line and Foot must be final before this runs, and StartLine must be rebuilt before the
  // angle is taken from it. V and H are measured in XY although the foot was found in 3D: for a
  // line from (0, 0, 0) to (3, 0, 4) with the foot at its end, H is 3, not 5.
  StartLine = TSLine(Line.Start, Point);
  FootLine = TSLine(Foot, Point);
  V = XYDistance(Point.Coords(), Foot.Coords());
  H = XYDistance(Line.Start.Coords(), Foot.Coords());
  const TPoint3D dir = Line.End.Coords() - Line.Start.Coords();
  // A line without a direction has no angle to the point.
  Angle.SetValue(DotProduct(dir, dir) >= 1e-20L ? AngleBetweenLines(StartLine, Line) : 0.0f);
}

std::string TSMidPLin::GetValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  if (i < 3) return TSPoint::GetValueText(i);
  if (i < 5) return BaseValueText(i);
  // The angle is the last row and carries the verdict; V and H are shown without one.
  return AngleLine(GetValueName(i), Angle.GetValue(), DecimalDegrees) +
         ToleranceVerdict(Angle.GetValue());
}

std::string TSMidPLin::GetValueName(int i) {
  switch (i) {
    case 3: return LoadStr(9480);
    case 4: return LoadStr(9481);
    case 5: return LoadStr(9482);
    default: return TSPoint::GetValueName(i);
  }
}

std::string TSMidPLin::GetValueFormat(int) { return SharedValueFormat(); }

long double TSMidPLin::GetValue(int i) {
  switch (i) {
    case 3: return V;
    case 4: return H;
    case 5: {
      // Angle is stored signed and in radians; callers of GetValue get degrees with negative
      // angles moved up a full turn, so -30 is returned as 330.
      float deg = ToDegrees(Angle.GetValue());
      if (deg < 0.0f) deg += 360.0f;
      return deg;
    }
    default: return TSPoint::GetValue(i);
  }
}

int TSMidPLin::GetValueCount() { return 6; }

void TSMidPLin::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    {
      // The inner braces end the blue swap before the green one starts. The green swap ends with
      // the outer block, so the feature's own point is drawn with the normal pen again.
      TSolidPenSwap blue(spNormal, SolidPens[spBlue]);
      FootLine.Draw(canvas);
    }
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    StartLine.Draw(canvas);
    Line.Draw(canvas);
    Point.Draw(canvas);
  }
  TSPoint::Draw(canvas);
}

void TSMidPLin::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (GetSolidDrawConstituents()) {
    StartLine.DrawMap(map);
    FootLine.DrawMap(map);
    Line.DrawMap(map);
    Point.DrawMap(map);
    Foot.DrawMap(map);
  }
  TSPoint::DrawMap(map);
}

void TSMidPLin::DrawGL() {
  if (GetSolidDrawConstituents()) {
    {
      TSolidPenSwap blue(spNormal, SolidPens[spBlue]);
      FootLine.DrawGL();
    }
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    StartLine.DrawGL();
    Line.DrawGL();
    GLPenColor(FeaturePen(Point));
    Point.DrawGL();
  }
  // The colour has to be set again here, because the constituents drawn above may have left a
  // different one.
  GLPenColor(FeaturePen(*this));
  TSPoint::DrawGL();
}

TSolid* TSMidPLin::Clone() { return new TSMidPLin(*this); }

int TSMidPLin::Save(std::ostream& os) {
  // The order is the file format and must match Load. StartLine, FootLine, V, H and the angle are
  // not written, since DeriveFromFoot can rebuild them.
  if (TSPoint::Save(os) != 1 || Point.Save(os) != 1 || Line.Save(os) != 1 ||
      Foot.Save(os) != 1)
    return 0;
  return os ? 1 : 0;
}

int TSMidPLin::Load(std::istream& is) {
  TSPoint mid, point, foot;
  TSLine line;
  if (mid.Load(is) != 1 || point.Load(is) != 1 || line.Load(is) != 1 || foot.Load(is) != 1)
    return 0;
  // The parts may have been recorded in different units. They are brought to the midpoint's unit
  // before DeriveFromFoot mixes their coordinates.
  ToUnitOf(point, mid);
  ToUnitOf(line, mid);
  ToUnitOf(foot, mid);
  TSPoint::operator=(mid);
  Point = point;
  Line = line;
  Foot = foot;
  DeriveFromFoot();
  return 1;
}

void TSMidPLin::Transform(const TMatrix& m) {
  Point.Transform(m);
  Foot.Transform(m);
  Line.Transform(m);
  StartLine.Transform(m);
  FootLine.Transform(m);
  TSPoint::Transform(m);
}

int TSMidPLin::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // Taken before the base call changes LengthUnit. The angle needs no conversion.
  const long double k = UnitFactor(LengthUnit, unit);
  V = static_cast<float>(V * k);
  H = static_cast<float>(H * k);
  Point.SetUnit(unit, decimalDegrees);
  Foot.SetUnit(unit, decimalDegrees);
  Line.SetUnit(unit, decimalDegrees);
  StartLine.SetUnit(unit, decimalDegrees);
  FootLine.SetUnit(unit, decimalDegrees);
  return TSPoint::SetUnit(unit, decimalDegrees);
}

TPoint3D TSMidPLin::GetMaxCorner() { return MaxCornerOf(Coords(), Point, Line); }

TPoint3D TSMidPLin::GetMinCorner() { return MinCornerOf(Coords(), Point, Line); }

int TSMidPLin::RegisterChild(int i) {
  switch (i) {
    case 0: return Register();
    case 1: return Point.RegisterChild(0);
    case 2: return Foot.RegisterChild(0);
    case 3: return Line.RegisterChild(0);
    case 4: return StartLine.RegisterChild(0);
    case 5: return FootLine.RegisterChild(0);
    default: break;
  }
  // Without this test a negative i would satisfy k <= n below and be passed on to Line.
  if (i < 0) return 0;
  // Numbers from 6 on belong to the children of the three lines, one line after another. If each
  // line had two children, i = 8 would give k = 3, skip Line's two and ask StartLine for its child
  // 1.
  int k = i - 5;
  for (TSLine* l : {&Line, &StartLine, &FootLine}) {
    const int n = l->GetChildCount();
    if (k <= n) return l->RegisterChild(k);
    k -= n;
  }
  return 0;
}

int TSMidPLin::IndexOfChild(const void* p) {
  if (!p) return 0;
  if (p == static_cast<const TSolid*>(&Point)) return 1;
  if (p == static_cast<const TSolid*>(&Foot)) return 2;
  if (p == static_cast<const TSolid*>(&Line)) return 3;
  if (p == static_cast<const TSolid*>(&StartLine)) return 4;
  if (p == static_cast<const TSolid*>(&FootLine)) return 5;
  // Inverse of the numbering in RegisterChild: the lines must be visited in the same order, and
  // base grows by the children of those already passed. Direct members were tested first, so they
  // keep 1 to 5.
  int base = 5;
  for (TSLine* l : {&Line, &StartLine, &FootLine}) {
    const int k = l->IndexOfChild(p);
    if (k > 0) return base + k;
    base += l->GetChildCount();
  }
  return 0;
}

int TSMidPLin::GetChildCount() {
  return 5 + Line.GetChildCount() + StartLine.GetChildCount() + FootLine.GetChildCount();
}

bool TSMidPLin::CanBuildFromMemory() {
  return FindSolidMemoryLine(0, false) != nullptr && FindSolidMemoryPoint(0, false) != nullptr;
}

// ---- registration -----------------------------------------------------------

void RegisterSMidpointSolids(TSolidCreators& types) {
  types.Set(siMIDPP, [](int) -> TSolid* { return new TSMidPP(); });
  types.Set(siMIDPLIN, [](int) -> TSolid* { return new TSMidPLin(); });
}

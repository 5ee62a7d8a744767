#include "geometry/features/sbisector.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <istream>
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

// The most circles a record may list: what a 16-bit count holds.
constexpr int MaxRecordCircles = 32767;
// The least a circle record takes: centre record, radius, point count.
constexpr int MinCircleRecordBytes = PointRecordBytes + 4 + 2;

// A point computed by the feature: the state of a new point in the
// feature's unit, so that its record reads back unscaled.
TSPoint OwnPoint(const TPoint3D& p, const TSolid& owner) {
  TSPoint q(p);
  TakeState(q, owner);
  return q;
}

// End points closer than this in x and y count as one (z is not compared).
bool SameInXY(const TPoint3D& a, const TPoint3D& b) {
  return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f;
}

// The same zero test as the line's own form.
bool HasLength(const TSLine& l) { return (l.End.Coords() - l.Start.Coords()).Length() >= 1e-10f; }

// Vectors in double for the bisector of two lines that meet: their
// meeting point lies far off when they are nearly parallel, and in floats
// the carrier through it would lose its place between the lines.
struct TVec {
  double x, y, z;
  TVec operator+(const TVec& b) const { return {x + b.x, y + b.y, z + b.z}; }
  TVec operator-(const TVec& b) const { return {x - b.x, y - b.y, z - b.z}; }
  TVec operator*(double s) const { return {x * s, y * s, z * s}; }
};

TVec Vec(const TPoint3D& p) { return {p.x, p.y, p.z}; }
double Dot(const TVec& a, const TVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVec Cross(const TVec& a, const TVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TVec Unit(const TVec& a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0.0 ? a * (1.0 / n) : TVec{0.0, 0.0, 0.0};
}
TPoint3D ToPoint(const TVec& v) {
  return TPoint3D(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// The point of the line a + s*u nearest to the line b + t*v (where they
// meet, their meeting point); false when the two are parallel.
bool NearestOnFirst(const TVec& a, const TVec& u, const TVec& b, const TVec& v, TVec& at) {
  const TVec n = Cross(u, v);
  const double nn = Dot(n, n);
  if (!(nn > 0.0)) return false;
  at = a + u * (Dot(Cross(b - a, v), n) / nn);
  return true;
}

// Where the carrier x + s*d (d of unit length) meets the line from a to b.
// When it runs parallel to that line, or so nearly that float inputs cannot
// tell, there is no crossing to speak of: the point of the carrier nearest
// to the middle of a and b.
TPoint3D CarrierMeets(const TVec& x, const TVec& d, const TPoint3D& a, const TPoint3D& b) {
  const TVec w = Vec(b) - Vec(a);
  const TVec n = Cross(d, Unit(w));
  TVec at{0.0, 0.0, 0.0};
  if (Dot(n, n) > 1e-14 && NearestOnFirst(x, d, Vec(a), w, at)) return ToPoint(at);
  const TVec mid = (Vec(a) + Vec(b)) * 0.5;
  return ToPoint(x + d * Dot(mid - x, d));
}

// Lines measured from the queue get their two points as their list; a
// recalled line keeps the list it was built from.
void ListEndPoints(TSLine& l) {
  if (l.Points.GetCount() > 0) return;
  l.Points.Add(l.Start);
  l.Points.Add(l.End);
}

}  // namespace

// ---- TSLinLinMid --------------------------------------------------------------

TSLinLinMid::TSLinLinMid() = default;

TSLinLinMid::~TSLinLinMid() = default;

int TSLinLinMid::GetType() { return siLINLINMID; }

int TSLinLinMid::Measure(TSolidInputs& in) {
  TSLine* a = FindSolidMemoryLine(in.Picked(), 0, false);
  TSLine* b = FindSolidMemoryLine(in.Picked(), 1, false);
  FRecalled = a && b;
  if (FRecalled) {
    // Only the line part of whatever the operator picked.
    First = *a;
    Second = *b;
  } else {
    First = TSLine();
    Second = TSLine();
    // The queued points are in the feature's unit.
    for (TSLine* l : {&First, &Second}) {
      l->LengthUnit = l->Start.LengthUnit = l->End.LengthUnit = LengthUnit;
      l->DecimalDegrees = DecimalDegrees;
    }
    for (TSPoint* p : {&First.Start, &First.End, &Second.Start, &Second.End}) {
      const int r = p->Measure(in);
      if (r != 1) return r;
    }
  }
  for (TSLine* l : {&First, &Second}) {
    ListEndPoints(*l);
    if (!HasLength(*l)) return FailConstruction(9610, FRecalled);
    l->UpdateForm();
  }
  CalcMidLine();
  Points.Clear();
  Points.Add(Start);
  Points.Add(End);
  if (!HasLength(*this)) return FailConstruction(9610, FRecalled);
  return UpdateForm();
}

int TSLinLinMid::GetInputCount() { return 4; }

void TSLinLinMid::CalcMidLine() {
  const TSPoint& p1 = First.Start;
  const TSPoint& p2 = First.End;
  const TSPoint& q1 = Second.Start;
  const TSPoint& q2 = Second.End;
  const TSPoint* v = nullptr;
  const TSPoint* f1 = nullptr;
  const TSPoint* f2 = nullptr;
  if (SameInXY(p1, q1)) {
    v = &p1, f1 = &p2, f2 = &q2;
  } else if (SameInXY(p2, q2)) {
    v = &p2, f1 = &p1, f2 = &q1;
  } else if (SameInXY(p1, q2)) {
    v = &p1, f1 = &p2, f2 = &q1;
  } else if (SameInXY(p2, q1)) {
    v = &p2, f1 = &p1, f2 = &q2;
  }
  if (v) {
    // A point on the first line as far from the vertex as the second line
    // is long: with the far end of the second line it makes an isosceles
    // triangle, whose base's middle lies on the bisector.
    Start = *v;
    const TPoint3D a =
        v->Coords() + Normalize(f1->Coords() - v->Coords()) * (q2.Coords() - q1.Coords()).Length();
    End = OwnPoint((a + f2->Coords()) / 2.0f, *this);
    return;
  }
  // The meeting point is only judged here; it is found again below in
  // double.
  const bool parallel = IntersectLines(First, Second).GetCount() == 0;
  const TVec u1 = Unit(Vec(p2.Coords()) - Vec(p1.Coords()));
  const TVec u2 = Unit(Vec(q2.Coords()) - Vec(q1.Coords()));
  // The directions the lines are drawn in pick which bisector is meant.
  const TVec d = Unit(u1 + u2);
  TVec x{0.0, 0.0, 0.0};
  if (parallel || Dot(d, d) == 0.0 ||
      !NearestOnFirst(Vec(p1.Coords()), u1, Vec(q1.Coords()), u2, x)) {
    // The centre line, joining the middles of the start points and of the
    // end points.
    Start = OwnPoint((p1.Coords() + q1.Coords()) / 2.0f, *this);
    End = OwnPoint((p2.Coords() + q2.Coords()) / 2.0f, *this);
    return;
  }
  Start = OwnPoint(CarrierMeets(x, d, p1.Coords(), q1.Coords()), *this);
  End = OwnPoint(CarrierMeets(x, d, p2.Coords(), q2.Coords()), *this);
}

void TSLinLinMid::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    First.Draw(canvas);
    Second.Draw(canvas);
  }
  TSLine::Draw(canvas);
}

void TSLinLinMid::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (GetSolidDrawConstituents()) {
    First.DrawMap(map);
    Second.DrawMap(map);
  }
  TSLine::DrawMap(map);
}

void TSLinLinMid::DrawGL() {
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    First.DrawGL();
    Second.DrawGL();
  }
  TSLine::DrawGL();
}

TSolid* TSLinLinMid::Clone() { return new TSLinLinMid(*this); }

int TSLinLinMid::Save(std::ostream& os) { return SaveParts(os, TSLine::Save(os), First, Second); }

int TSLinLinMid::Load(std::istream& is) {
  TSLine result, first, second;
  if (!LoadParts(is, result, first, second)) return 0;
  AssignGeometry(result);
  LengthUnit = result.LengthUnit;
  DecimalDegrees = result.DecimalDegrees;
  First = first;
  Second = second;
  FRecalled = false;
  return 1;
}

void TSLinLinMid::Transform(const TMatrix& m) {
  First.Transform(m);
  Second.Transform(m);
  TSLine::Transform(m);
}

int TSLinLinMid::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  First.SetUnit(unit, decimalDegrees);
  Second.SetUnit(unit, decimalDegrees);
  return TSLine::SetUnit(unit, decimalDegrees);
}

TPoint3D TSLinLinMid::GetMaxCorner() { return MaxCornerOf(TSLine::GetMaxCorner(), First, Second); }

TPoint3D TSLinLinMid::GetMinCorner() { return MinCornerOf(TSLine::GetMinCorner(), First, Second); }

int TSLinLinMid::RegisterChild(int i) {
  if (i == 0) return Register();
  if (i == 1) return First.RegisterChild(0);
  if (i == 2) return Second.RegisterChild(0);
  if (i < 0) return 0;
  int k = i - 2;
  const int n1 = First.GetChildCount();
  if (k <= n1) return First.RegisterChild(k);
  k -= n1;
  const int n2 = Second.GetChildCount();
  if (k <= n2) return Second.RegisterChild(k);
  k -= n2;
  // The result's own end points come last.
  return TSLine::RegisterChild(k);
}

int TSLinLinMid::IndexOfChild(const void* p) {
  if (!p) return 0;
  if (p == static_cast<const TSolid*>(&First)) return 1;
  if (p == static_cast<const TSolid*>(&Second)) return 2;
  const int n1 = First.GetChildCount();
  const int n2 = Second.GetChildCount();
  int k = First.IndexOfChild(p);
  if (k > 0) return 2 + k;
  k = Second.IndexOfChild(p);
  if (k > 0) return 2 + n1 + k;
  k = TSLine::IndexOfChild(p);
  if (k > 0) return 2 + n1 + n2 + k;
  return 0;
}

int TSLinLinMid::GetChildCount() {
  return 2 + First.GetChildCount() + Second.GetChildCount() + TSLine::GetChildCount();
}

bool TSLinLinMid::CanBuildFromMemory() { return FindSolidMemoryLine(1, false) != nullptr; }

// ---- TSCirCirL ------------------------------------------------------------------

TSCirCirL::TSCirCirL() : Circles(2, 0, 2), LongDistance(0.0f), ShortDistance(0.0f) {}

TSCirCirL::~TSCirCirL() = default;

int TSCirCirL::GetType() { return siCIRCIRL; }

int TSCirCirL::Measure(TSolidInputs& in) {
  Circles.Clear();
  TSLeastCircle* a = FindSolidMemoryLeastCircle(in.Picked(), 0, false);
  TSLeastCircle* b = FindSolidMemoryLeastCircle(in.Picked(), 1, false);
  if (a && b) {
    Circles.Add(*a);
    Circles.Add(*b);
  } else {
    for (int k = 0; k < 2; ++k) {
      TSLeastCircle c(SolidMinInputs[smiCircle]);
      // The queued points are in the feature's unit.
      c.LengthUnit = LengthUnit;
      c.DecimalDegrees = DecimalDegrees;
      if (c.Measure(in) == 1) Circles.Add(c);
    }
  }
  if (Circles.GetCount() < 2) return 2;
  CalcDistances();
  return 1;
}

int TSCirCirL::GetInputCount() { return 2 * SolidMinInputs[smiCircle]; }

int TSCirCirL::CalcDistances() {
  if (Circles.GetCount() < 2) return 0;
  TSLeastCircle& c1 = Circles.GetItems()[0];
  TSLeastCircle& c2 = Circles.GetItems()[1];
  // Coincident centres give a line without length and no error.
  AssignGeometry(TSLine(c1.Centre, c2.Centre));
  const float d = Length;
  LongDistance = c1.Radius + d + c2.Radius;
  ShortDistance = d - c1.Radius - c2.Radius;
  return 1;
}

std::string TSCirCirL::GetValueText(int i) {
  const int n = TSLine::GetValueCount();
  if (i < n) return TSLine::GetValueText(i);
  if (i >= GetValueCount()) return std::string();
  std::string line = BaseValueText(i);
  if (i == GetValueCount() - 1) line += ToleranceVerdict(Length);
  return line;
}

std::string TSCirCirL::GetValueName(int i) {
  const int n = TSLine::GetValueCount();
  if (i == n) return LoadStr(9460);
  if (i == n + 1) return LoadStr(9461);
  return TSLine::GetValueName(i);
}

std::string TSCirCirL::GetValueFormat(int i) {
  if (i >= TSLine::GetValueCount()) return SharedValueFormat();
  return TSLine::GetValueFormat(i);
}

long double TSCirCirL::GetValue(int i) {
  const int n = TSLine::GetValueCount();
  if (i == n) return LongDistance;
  if (i == n + 1) return ShortDistance;
  return TSLine::GetValue(i);
}

int TSCirCirL::GetValueCount() { return TSLine::GetValueCount() + 2; }

void TSCirCirL::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    for (int k = 0; k < Circles.GetCount(); ++k) Circles.GetItems()[k].Draw(canvas);
  }
  TSLine::Draw(canvas);
}

void TSCirCirL::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (GetSolidDrawConstituents())
    for (int k = 0; k < Circles.GetCount(); ++k) Circles.GetItems()[k].DrawMap(map);
  TSLine::DrawMap(map);
}

void TSCirCirL::DrawGL() {
  if (GetSolidDrawConstituents()) {
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    for (int k = 0; k < Circles.GetCount(); ++k) Circles.GetItems()[k].DrawGL();
  }
  TSLine::DrawGL();
}

TSolid* TSCirCirL::Clone() { return new TSCirCirL(*this); }

int TSCirCirL::Save(std::ostream& os) {
  const int n = Circles.GetCount();
  if (n > MaxRecordCircles) return 0;
  if (TSLine::Save(os) != 1) return 0;
  RecWriteI16(os, n);
  for (int k = 0; k < n; ++k)
    if (Circles.GetItems()[k].Save(os) != 1) return 0;
  return os ? 1 : 0;
}

int TSCirCirL::Load(std::istream& is) {
  TSLine line;
  int16_t stored = 0;
  if (line.Load(is) != 1 || !RecReadI16(is, stored)) return 0;
  const int n = static_cast<uint16_t>(stored);
  // Only two circles make the line; fewer is a damaged record.
  if (n < 2 || !RecCountFits(is, n, MinCircleRecordBytes, MaxRecordCircles)) return 0;
  TMapArr<TSLeastCircle> circles(2, 0, 2);
  for (int k = 0; k < n; ++k) {
    TSLeastCircle c(3);
    if (c.Load(is) != 1) return 0;
    ToUnitOf(c, line);
    if (circles.Add(c) == 0) return 0;
  }
  AssignGeometry(line);
  LengthUnit = line.LengthUnit;
  DecimalDegrees = line.DecimalDegrees;
  Circles = circles;
  CalcDistances();
  return 1;
}

void TSCirCirL::Transform(const TMatrix& m) {
  TSLine::Transform(m);
  TransformAll(Circles, m);
}

int TSCirCirL::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  const long double f = UnitFactor(LengthUnit, unit);
  SetUnitAll(Circles, unit, decimalDegrees);
  LongDistance = static_cast<float>(LongDistance * f);
  ShortDistance = static_cast<float>(ShortDistance * f);
  return TSLine::SetUnit(unit, decimalDegrees);
}

TPoint3D TSCirCirL::GetMaxCorner() {
  TPoint3D m = TSLine::GetMaxCorner();
  for (int k = 0; k < Circles.GetCount(); ++k)
    m = MaxPoint(m, Circles.GetItems()[k].GetMaxCorner());
  return m;
}

TPoint3D TSCirCirL::GetMinCorner() {
  TPoint3D m = TSLine::GetMinCorner();
  for (int k = 0; k < Circles.GetCount(); ++k)
    m = MinPoint(m, Circles.GetItems()[k].GetMinCorner());
  return m;
}

int TSCirCirL::RegisterChild(int i) {
  if (i <= 2) return TSLine::RegisterChild(i);
  int k = i - 2;
  for (int j = 0; j < Circles.GetCount(); ++j) {
    TSLeastCircle& c = Circles.GetItems()[j];
    if (k == 1) return c.RegisterChild(0);
    const int n = c.GetChildCount();
    if (k <= 1 + n) return c.RegisterChild(k - 1);
    k -= 1 + n;
  }
  return 0;
}

int TSCirCirL::IndexOfChild(const void* p) {
  if (!p) return 0;
  const int own = TSLine::IndexOfChild(p);
  if (own > 0) return own;
  int base = 2;
  for (int j = 0; j < Circles.GetCount(); ++j) {
    TSLeastCircle& c = Circles.GetItems()[j];
    if (p == static_cast<const TSolid*>(&c)) return base + 1;
    const int k = c.IndexOfChild(p);
    if (k > 0) return base + 1 + k;
    base += 1 + c.GetChildCount();
  }
  return 0;
}

int TSCirCirL::GetChildCount() {
  int n = 2 + Circles.GetCount();
  for (int j = 0; j < Circles.GetCount(); ++j) n += Circles.GetItems()[j].GetChildCount();
  return n;
}

bool TSCirCirL::CanBuildFromMemory() { return FindSolidMemoryLeastCircle(1, false) != nullptr; }

// ---- registration -------------------------------------------------------------

void RegisterSBisectorSolids(TSolidCreators& types) {
  types.Set(siCIRCIRL, [](int) -> TSolid* { return new TSCirCirL(); });
  types.Set(siLINLINMID, [](int) -> TSolid* { return new TSLinLinMid(); });
}

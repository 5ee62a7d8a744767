#include "geometry/features/srectangle.h"

#include <GL/gl.h>

#include <cmath>
#include <istream>
#include <ostream>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/construction.h"
#include "geometry/features/primitives.h"
#include "geometry/base/quietresult.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

using namespace construction;

namespace {

constexpr int RectanglePoints = 5;
constexpr int MaxRecordPoints = 32767;  // what the 16-bit count holds
// Values of the centre feature that the rectangle reports first.
constexpr int CentreValues = 6;

bool Degenerate(const TSLine& l) { return !(l.Length >= 1e-10f); }

bool Finite(const TPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A side is usable when its length and both ends are finite numbers: points
// far beyond the float range square to infinity, and a rectangle built on
// them would report it as its size.
bool Usable(const TSLine& l) {
  return !Degenerate(l) && std::isfinite(l.Length) && Finite(l.Start) && Finite(l.End);
}

// The perpendicular from p onto line, for a line whose perpendicular through
// p cannot be built from its form: the form (b, -a, c) with a = b and c
// near 0 is the line x = y, for which the form constructor places both of
// its points at (1, 1). Built from two points instead, the rest as
// PerpendicularLine does it.
TSLine PerpendicularFromPoints(const TSLine& line, const TSPoint& p) {
  const float a = line.A;
  const float b = line.B;
  const TSLine perp(TSPoint(p.x, p.y, 0.0f), TSPoint(p.x + a, p.y + b, 0.0f));
  const TMapArr<TSPoint> hit = IntersectLines(perp, line);
  if (hit.GetCount() == 0) return perp;
  TSPoint foot = hit.GetItems()[0];
  foot.z = p.z;
  const float fx = foot.x - p.x;
  const float fy = foot.y - p.y;
  if (fx * fx + fy * fy > GeomEpsilon) return TSLine(foot, p);
  TSPoint q(foot.x + 1.0f, 0.0f, p.z);
  q.y = (b * q.x - b * p.x + a * p.y) / a;
  return TSLine(foot, q);
}

TSLine Perpendicular(const TSLine& line, const TSPoint& p) {
  const float a = line.A;
  const float b = line.B;
  const float c = b * p.x - a * p.y;
  const float e = GeomEpsilon;
  if (std::fabs(b) > e && std::fabs(a) > e && std::fabs(c) < e && a / b == 1.0f &&
      b / a == 1.0f)
    return PerpendicularFromPoints(line, p);
  return PerpendicularLine(line, p);
}

}  // namespace

TSRectangle::TSRectangle() : Sides(4, 0, 4), Inputs(3, 0, 3), Width(0), Height(0) {}

TSRectangle::~TSRectangle() = default;

int TSRectangle::GetType() { return siRECTANGLE; }

int TSRectangle::Measure(TSolidInputs& in) {
  Inputs.Clear();
  int r = 2;
  // All five pops are made before the result is judged.
  for (int k = 0; k < RectanglePoints; ++k) {
    TSPoint p;
    // The queued points are in the rectangle's unit.
    p.LengthUnit = LengthUnit;
    p.DecimalDegrees = DecimalDegrees;
    r = p.Measure(in);
    if (r == 1) Inputs.Add(p);
  }
  if (r == 1)
    r = CalcRectangle();
  else
    MarkFailed();
  if (r != 1) ShowQuietResult(TQuietResult::Failed(qtPointFit));
  return r;
}

int TSRectangle::GetInputCount() { return RectanglePoints; }

void TSRectangle::MarkFailed() {
  Sides.Clear();
  Width = Height = 0;
  Centre = TSLinLin();
  Centre.LengthUnit = LengthUnit;
  Centre.DecimalDegrees = DecimalDegrees;
  Failed = true;
}

int TSRectangle::CalcRectangle() {
  // Built aside and taken only when whole, so a failure never leaves
  // values of one attempt beside those of another.
  const int r = BuildRectangle();
  if (r != 1) MarkFailed();
  return r;
}

int TSRectangle::BuildRectangle() {
  // Every part built here carries the rectangle's unit.
  TDefaultUnitScope unit(LengthUnit);
  if (Inputs.GetCount() < RectanglePoints) return 2;
  const TSPoint* p = Inputs.GetItems();
  for (int k = 0; k < RectanglePoints; ++k)
    if (!Finite(p[k])) return 2;
  const TSLine l0(p[0], p[1]);
  if (!Usable(l0)) return 2;
  // Each line runs from its foot on the previous one to the probed point.
  const TSLine l1 = Perpendicular(l0, p[2]);
  const TSLine l2 = Perpendicular(l1, p[3]);
  const TSLine l3 = Perpendicular(l2, p[4]);
  const TSLine l4 = Perpendicular(l3, p[0]);
  // The corners are the feet: c1 on the first side and the second, and so
  // on around; c4 lies on the fourth side and on the first.
  const TSPoint& c1 = l1.Start;
  const TSPoint& c2 = l2.Start;
  const TSPoint& c3 = l3.Start;
  const TSPoint& c4 = l4.Start;
  const TSPoint* corners[4] = {&c1, &c2, &c3, &c4};
  // S1 = c4 to c1, S2 = c1 to c2, S3 = c2 to c3, S4 = c3 to c4.
  TMapArr<TSLine> sides(4, 0, 4);
  for (int k = 0; k < 4; ++k) {
    const TSLine side(*corners[(k + 3) % 4], *corners[k]);
    if (!Usable(side)) return 2;
    sides.Add(side);
  }
  const TSLine d1(c1, c3);
  const TSLine d2(c2, c4);
  // Diagonals too short for the intersection are a degenerate rectangle,
  // not the intersection's error.
  if (!Usable(d1) || !Usable(d2) || IntersectLines(d1, d2).GetCount() == 0) return 2;
  TSLinLin centre(d1, d2);
  if (!Finite(centre) || !std::isfinite(centre.Angle.GetValue())) return 2;
  const float width = sides.GetItems()[0].Length;
  const float height = sides.GetItems()[1].Length;
  if (!std::isfinite(width * height)) return 2;
  centre.DecimalDegrees = DecimalDegrees;
  Sides = sides;
  Width = width;
  Height = height;
  Centre = centre;
  Failed = false;
  return 1;
}

std::string TSRectangle::GetValueText(int i) {
  const int n = GetValueCount();
  if (i < 0 || i >= n) return std::string();
  if (i < CentreValues) {
    // The angles follow the rectangle's display, also right after a
    // calculation (the document sets the rectangle's, not the centre's).
    Centre.DecimalDegrees = DecimalDegrees;
    return Centre.GetValueText(i);
  }
  std::string line = BaseValueText(i);
  if (i == n - 1) line += ToleranceVerdict(Width);
  return line;
}

std::string TSRectangle::GetValueName(int i) {
  if (i < CentreValues) return Centre.GetValueName(i);
  switch (i) {
    case 6: return LoadStr(9520);
    case 7: return LoadStr(9521);
    case 8: return LoadStr(9522);
    default: return std::string();
  }
}

std::string TSRectangle::GetValueFormat(int i) {
  if (i >= 0 && i < CentreValues) return Centre.GetValueFormat(i);
  return SharedValueFormat();
}

long double TSRectangle::GetValue(int i) {
  if (i >= 0 && i < CentreValues) return Centre.GetValue(i);
  switch (i) {
    case 6: return Width;
    case 7: return Height;
    case 8: return Width * Height;
    default: return 0;
  }
}

int TSRectangle::GetValueCount() { return Failed ? 0 : 9; }

void TSRectangle::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  if (Failed) {
    // Only what was probed: a failed rectangle has no centre to show.
    TSolidPenSwap green(spNormal, SolidPens[spGreen]);
    for (int k = 0; k < Inputs.GetCount(); ++k) Inputs.GetItems()[k].Draw(canvas);
    return;
  }
  Centre.State = State;
  if (GetSolidDrawConstituents()) {
    {
      TSolidPenSwap blue(spNormal, SolidPens[spBlue]);
      for (int k = 0; k < Sides.GetCount(); ++k) Sides.GetItems()[k].Draw(canvas);
    }
    {
      TSolidPenSwap green(spNormal, SolidPens[spGreen]);
      for (int k = 0; k < Inputs.GetCount(); ++k) Inputs.GetItems()[k].Draw(canvas);
    }
    Centre.Draw(canvas);
  }
  Centre.TSPoint::Draw(canvas);
}

void TSRectangle::DrawMap(TSolidMap* map) {
  if (!map) return;
  if (Failed) {
    for (int k = 0; k < Inputs.GetCount(); ++k) Inputs.GetItems()[k].DrawMap(map);
    return;
  }
  if (GetSolidDrawConstituents()) {
    for (int k = 0; k < Sides.GetCount(); ++k) Sides.GetItems()[k].DrawMap(map);
    for (int k = 0; k < Inputs.GetCount(); ++k) Inputs.GetItems()[k].DrawMap(map);
    Centre.DrawMap(map);
    return;
  }
  Centre.TSPoint::DrawMap(map);
}

void TSRectangle::DrawGL() {
  if (Failed) {
    for (int k = 0; k < Inputs.GetCount(); ++k) {
      GLPenColor(FeaturePen(Inputs.GetItems()[k]));
      Inputs.GetItems()[k].DrawGL();
    }
    return;
  }
  Centre.State = State;
  if (GetSolidDrawConstituents()) {
    {
      TSolidPenSwap blue(spNormal, SolidPens[spBlue]);
      for (int k = 0; k < Sides.GetCount(); ++k) Sides.GetItems()[k].DrawGL();
    }
    {
      TSolidPenSwap green(spNormal, SolidPens[spGreen]);
      for (int k = 0; k < Inputs.GetCount(); ++k) {
        GLPenColor(FeaturePen(Inputs.GetItems()[k]));
        Inputs.GetItems()[k].DrawGL();
      }
    }
    Centre.DrawGL();
  }
  GLPenColor(FeaturePen(Centre));
  Centre.TSPoint::DrawGL();
}

TSolid* TSRectangle::Clone() { return new TSRectangle(*this); }

int TSRectangle::Save(std::ostream& os) {
  const int n = Inputs.GetCount();
  if (n > MaxRecordPoints) return 0;
  TSolid::Save(os);
  RecWriteI16(os, n);
  for (int k = 0; k < n; ++k)
    if (Inputs.GetItems()[k].Save(os) != 1) return 0;
  return os ? 1 : 0;
}

int TSRectangle::Load(std::istream& is) {
  TSolid header;
  int16_t n = 0;
  if (header.Load(is) != 1 || !RecReadI16(is, n)) return 0;
  // Fewer than five points cannot be a rectangle that was ever calculated.
  if (n < RectanglePoints || !RecCountFits(is, n, PointRecordBytes, MaxRecordPoints)) return 0;
  TMapArr<TSPoint> read(3, 0, 3);
  for (int k = 0; k < n; ++k) {
    TSPoint p;
    if (p.Load(is) != 1) return 0;
    ToUnitOf(p, header);
    if (read.Add(p) == 0) return 0;
  }
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  Inputs = read;
  // Stored points that no longer make a rectangle are kept, the rectangle
  // marked failed, without a message.
  CalcRectangle();
  return 1;
}

void TSRectangle::Transform(const TMatrix& m) {
  Centre.Transform(m);
  for (int k = 0; k < Inputs.GetCount(); ++k) Inputs.GetItems()[k].Transform(m);
  for (int k = 0; k < Sides.GetCount(); ++k) Sides.GetItems()[k].Transform(m);
}

int TSRectangle::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  const long double f = UnitFactor(LengthUnit, unit);
  for (int k = 0; k < Inputs.GetCount(); ++k) Inputs.GetItems()[k].SetUnit(unit, decimalDegrees);
  for (int k = 0; k < Sides.GetCount(); ++k) Sides.GetItems()[k].SetUnit(unit, decimalDegrees);
  Centre.SetUnit(unit, decimalDegrees);
  Width = static_cast<float>(Width * f);
  Height = static_cast<float>(Height * f);
  return TSolid::SetUnit(unit, decimalDegrees);
}

int TSRectangle::WriteDxf(std::ostream& os) {
  // No centre, no entity.
  return Failed ? 0 : Centre.TSPoint::WriteDxf(os);
}

TPoint3D TSRectangle::GetMaxCorner() {
  if (!Failed) return Centre.GetMaxCorner();
  TPoint3D m = TSolid::GetMaxCorner();
  for (int k = 0; k < Inputs.GetCount(); ++k) m = MaxPoint(m, Inputs.GetItems()[k]);
  return m;
}

TPoint3D TSRectangle::GetMinCorner() {
  if (!Failed) return Centre.GetMinCorner();
  TPoint3D m = TSolid::GetMinCorner();
  for (int k = 0; k < Inputs.GetCount(); ++k) m = MinPoint(m, Inputs.GetItems()[k]);
  return m;
}

int TSRectangle::RegisterChild(int i) {
  if (i < 0) return 0;
  // The rectangle offers itself as its centre point; a failed one has none.
  if (i == 0) return Failed ? 0 : Centre.TSPoint::Register();
  const int n = Inputs.GetCount();
  if (i <= n) return Inputs.GetItems()[i - 1].RegisterChild(0);
  if (i == n + 1) return Centre.RegisterChild(0);
  int k = i - n - 1;
  const int nc = Centre.GetChildCount();
  if (k <= nc) return Centre.RegisterChild(k);
  k -= nc;
  for (int s = 0; s < Sides.GetCount(); ++s) {
    TSLine& side = Sides.GetItems()[s];
    if (k == 1) return side.RegisterChild(0);
    --k;
    if (k <= side.GetChildCount()) return side.RegisterChild(k);
    k -= side.GetChildCount();
  }
  return 0;
}

int TSRectangle::IndexOfChild(const void* p) {
  if (!p) return 0;
  const int n = Inputs.GetCount();
  for (int k = 0; k < n; ++k)
    if (p == static_cast<const TSolid*>(&Inputs.GetItems()[k])) return k + 1;
  if (p == static_cast<const TSolid*>(&Centre)) return n + 1;
  int before = n + 1;
  const int kc = Centre.IndexOfChild(p);
  if (kc > 0) return before + kc;
  before += Centre.GetChildCount();
  for (int s = 0; s < Sides.GetCount(); ++s) {
    TSLine& side = Sides.GetItems()[s];
    if (p == static_cast<const TSolid*>(&side)) return before + 1;
    const int ks = side.IndexOfChild(p);
    if (ks > 0) return before + 1 + ks;
    before += 1 + side.GetChildCount();
  }
  return 0;
}

int TSRectangle::GetChildCount() { return 2; }

bool TSRectangle::DrawNumber(TWorldCanvas* canvas, int number) {
  if (!Failed) DrawSolidNumber(canvas, &Centre, number);
  return true;
}

void RegisterSRectangleSolids(TSolidCreators& types) {
  types.Set(siRECTANGLE, [](int) -> TSolid* { return new TSRectangle(); });
}

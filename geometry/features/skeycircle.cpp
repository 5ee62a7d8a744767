/*
 * Keeps a circle as centre, radius and plane normal, and derives the rest from them. D, E, F and
 * Plane are derived, so code that changes the centre, radius or normal has to run UpdateForm
 * before they are read; UpdateImplicit is enough while the normal stays. Canvas, map and OpenGL
 * drawing share one polygon from Vertices, which reads Plane. Measuring, saving and loading pass
 * the centre to its own point code and add the radius.
 */
#include "geometry/features/skeycircle.h"

#include <GL/gl.h>

#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>

#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/dxf.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

namespace {
TMatrix Identity4x4() {
  TMatrix m(4, 4);
  m.Identity();
  return m;
}
}  // namespace

TSCircle::TSCircle()
    : Radius(0), D(0), E(0), F(0), Normal(0, 0, 1), Plane(Identity4x4()) {}

// Multiplies out (x - cx)^2 + (y - cy)^2 = r^2: centre (3, 4) with radius 5 gives D = -6, E = -8,
// F = 0. The work is in long double because F can be a small difference of large squares.
void TSCircle::UpdateImplicit() {
  const long double cx = Centre.x, cy = Centre.y, r = Radius;
  D = static_cast<float>(-2 * cx);
  E = static_cast<float>(-2 * cy);
  F = static_cast<float>(cx * cx + cy * cy - r * r);
}

int TSCircle::UpdateForm() {
  UpdateImplicit();
  // A normal within 0.00001 of +Z in each component counts as flat and gets the identity. (0, 0,
  // -1) does not: its z - 1 is -2, so it takes the rotation.
  if (std::fabs(Normal.x) > 0.00001f || std::fabs(Normal.y) > 0.00001f ||
      std::fabs(Normal.z - 1.0f) > 0.00001f) {
    TPoint3D axis(0, 0, 1);
    const float angle = SignedAngle(Normal, TPoint3D(0, 0, 1), &axis);
    Plane = MatrixRotateAxis(axis, angle);
  } else {
    Plane = Identity4x4();
  }
  return 1;
}

// Turns (px, py) by one fixed step per vertex, so sine and cosine are computed once. The polygon
// is built around the origin, rotated by Plane, and only then moved to the centre; otherwise the
// rotation would swing the centre too.
std::vector<TPoint3D> TSCircle::Vertices() const {
  const int n = CircleSegments;
  const double phi = 2.0 * std::numbers::pi / n;
  const double c = std::cos(phi), s = std::sin(phi);
  std::vector<TPoint3D> v;
  v.reserve(static_cast<size_t>(n) + 2);
  double px = Radius, py = 0.0;
  // Gives n + 2 vertices: number n falls back on 0 and number n + 1 on 1, up to rounding. Draw
  // starts at 0 and DrawGL at 1, and both outlines close.
  for (int k = 0; k <= n + 1; ++k) {
    v.push_back(TransformPoint(TPoint3D(static_cast<float>(px), static_cast<float>(py), 0),
                               Plane) +
                Centre.Coords());
    const double nx = px * c - py * s;
    py = px * s + py * c;
    px = nx;
  }
  return v;
}

int TSCircle::GetType() { return siCIRCLE; }

int TSCircle::Measure(TSolidInputs& in) {
  Centre.LengthUnit = LengthUnit;  // the queued point is in the circle's unit
  const int r = Centre.Measure(in);
  // No radius is asked for unless a centre was obtained; the centre's code is returned either way.
  if (r == 1) PromptNumber(&Radius, "Radius");
  UpdateForm();
  return r;
}

int TSCircle::GetInputCount() { return 2; }

std::string TSCircle::GetValueText(int i) {
  const int n = GetValueCount();
  if (i < 0 || i >= n) return std::string();
  if (i < 3) return Centre.GetValueText(i);
  std::string line = BaseValueText(i);
  // The verdict is appended to the last row, the area, but judges the diameter.
  if (i == n - 1) line += ToleranceVerdict(2.0L * Radius);
  return line;
}

std::string TSCircle::GetValueName(int i) {
  switch (i) {
    case 0:
    case 1:
    case 2: return Centre.GetValueName(i);
    case 3: return LoadStr(9445);
    case 4: return LoadStr(9446);
    case 5: return LoadStr(9447);
    default: return std::string();
  }
}

std::string TSCircle::GetValueFormat(int) { return SharedValueFormat(); }

long double TSCircle::GetValue(int i) {
  switch (i) {
    case 0:
    case 1:
    case 2: return Centre.GetValue(i);
    case 3: return 2.0L * Radius;
    case 4: return Radius;
    case 5: return static_cast<long double>(Radius) * Radius * std::numbers::pi_v<long double>;
    default: return 0;
  }
}

int TSCircle::GetValueCount() { return 6; }

void TSCircle::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  const std::vector<TPoint3D> v = Vertices();
  canvas->SetPen(FeaturePen(*this));
  canvas->MoveTo(v[0]);
  for (size_t k = 1; k < v.size(); ++k) canvas->LineTo(v[k]);
  canvas->RestorePen();
  Centre.Draw(canvas);
}

void TSCircle::DrawMap(TSolidMap* map) {
  if (!map) return;
  for (const TPoint3D& p : Vertices()) map->MarkPoint(p.x, p.y, p.z, this);
  TSolidMap::TPartsOf parts(map, this);
  Centre.DrawMap(map);
}

void TSCircle::DrawGL() {
  const std::vector<TPoint3D> v = Vertices();
  GLPenColor(FeaturePen(*this));
  glBegin(GL_LINE_STRIP);
  for (size_t k = 1; k < v.size(); ++k) glVertex3fv(AsVertex(v[k]));
  glEnd();
  Centre.DrawGL();
}

TSolid* TSCircle::Clone() { return new TSCircle(*this); }

int TSCircle::Save(std::ostream& os) {
  if (Centre.Save(os) != 1) return 0;
  RecWriteF32(os, Radius);
  return os ? 1 : 0;
}

bool TSCircle::ReadCircleRecord(std::istream& is, TSPoint& centre, float& radius) {
  return centre.Load(is) == 1 && RecReadF32(is, radius);
}

int TSCircle::Load(std::istream& is) {
  TSPoint centre;
  float radius = 0;
  if (!ReadCircleRecord(is, centre, radius)) return 0;
  Centre = centre;
  Radius = radius;
  // The radius was stored in the unit of the centre's record.
  LengthUnit = centre.LengthUnit;
  DecimalDegrees = centre.DecimalDegrees;
  UpdateImplicit();
  return 1;
}

void TSCircle::Transform(const TMatrix& m) { Centre.Transform(m); }

int TSCircle::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // Taken while LengthUnit still names the old unit. With f = 0.1 a radius of 25 becomes 2.5; D, E
  // and F are then rebuilt from the converted values.
  const long double f = UnitFactor(LengthUnit, unit);
  if (f != 1.0L) Radius = static_cast<float>(Radius * f);
  Centre.SetUnit(unit, decimalDegrees);
  UpdateImplicit();
  return TSolid::SetUnit(unit, decimalDegrees);
}

int TSCircle::WriteDxf(std::ostream& os) {
  DxfGroup(os, "  0", "CIRCLE");
  DxfGroup(os, "  8", "0");
  DxfGroup(os, " 10", Centre.x);
  DxfGroup(os, " 20", Centre.y);
  DxfGroup(os, " 30", Centre.z);
  DxfGroup(os, " 40", Radius);
  return 1;
}

// Every point of the circle is Radius away from the centre, so this cube holds it at any tilt.
TPoint3D TSCircle::GetMaxCorner() { return Centre.Coords() + TPoint3D(Radius, Radius, Radius); }

TPoint3D TSCircle::GetMinCorner() {
  return Centre.Coords() + TPoint3D(-Radius, -Radius, -Radius);
}

int TSCircle::RegisterChild(int i) {
  switch (i) {
    case 0: return Register();
    case 1: return Centre.RegisterChild(0);
    default: return 0;
  }
}

int TSCircle::IndexOfChild(const void* p) {
  // Compares addresses of the TSolid part, so p must have been a TSolid pointer before it became
  // void. The 1 matches RegisterChild's numbering.
  return p == static_cast<const TSolid*>(&Centre) ? 1 : 0;
}

int TSCircle::GetChildCount() { return 1; }

bool TSCircle::CanBuildFromMemory() { return FindSolidMemoryCircle(0, false) != nullptr; }

TSCircle* FindSolidMemoryCircle(int n, bool remove) {
  return FindSolidMemory<TSCircle>(n, remove);
}

TSCircle* FindSolidMemoryCircle(TSolidGroup& memory, int n, bool remove) {
  return FindSolidMemory<TSCircle>(memory, n, remove);
}

void RegisterSKeyCircleSolids(TSolidCreators& types) {
  types.Set(siCIRCLE, [](int) -> TSolid* { return new TSCircle(); });
}

/*
 * Implements a single measured point as a feature: taking it from the input queue, reporting and
 * drawing it, storing it, converting its unit and finding it again in the feature memory.
 * Coordinates live in the TPoint3D base, unit and display settings in the TSolid base, and the
 * methods keep the two consistent. TSPoint1 adds polar values, computed from the coordinates on
 * request rather than stored. Composite features hold plain TSPoint members and can fill a list of
 * them with TakeQueuedPoints.
 */
#include "geometry/features/spoint.h"

#include <GL/gl.h>

#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/dxf.h"
#include "geometry/base/solidinputs.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"

// The pen table is read on each call, so replacing its spNormal entry recolours unselected
// features while selected ones keep theirs.
const mTPen& FeaturePen(const TSolid& s) {
  return *SolidPens[s.State ? spSelected : spNormal];
}

// ---- TSPoint ----------------------------------------------------------------

int TSPoint::GetType() { return siPOINT; }

int TSPoint::Measure(TSolidInputs& in) { return in.TakePoint(&x, &y, &z); }

int TSPoint::GetInputCount() { return 1; }

std::string TSPoint::GetValueText(int i) {
  if (i < 0) return std::string();
  return BaseValueText(i);
}

std::string TSPoint::GetValueName(int i) {
  switch (i) {
    case 0: return "X ";
    case 1: return "Y ";
    case 2: return "Z ";
    default: return std::string();
  }
}

std::string TSPoint::GetValueFormat(int) { return SharedValueFormat(); }

long double TSPoint::GetValue(int i) {
  switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: return 0;
  }
}

int TSPoint::GetValueCount() { return 3; }

void TSPoint::Draw(TWorldCanvas* canvas) {
  if (!canvas || !GetSolidDrawMark()) return;
  canvas->SetPen(FeaturePen(*this));
  TPoint p(0, 0);
  // The arms are added after the conversion to screen coordinates, so the cross keeps its size at
  // any zoom.
  canvas->ToScreen(Coords(), p);
  canvas->MoveTo(p.x - 3, p.y);
  canvas->LineTo(p.x + 3, p.y);
  canvas->MoveTo(p.x, p.y - 3);
  canvas->LineTo(p.x, p.y + 3);
  canvas->RestorePen();
}

void TSPoint::DrawMap(TSolidMap* map) {
  if (!map || !GetSolidDrawMark()) return;
  map->MarkSquare(Coords(), 5, this);
}

// Sets no colour, so the caller chooses it first, as TSRectangle::DrawGL does with GLPenColor.
void TSPoint::DrawGL() {
  glPointSize(4);
  glBegin(GL_POINTS);
  glVertex3fv(AsVertex(Coords()));
  glEnd();
}

TSolid* TSPoint::Clone() { return new TSPoint(*this); }

int TSPoint::Save(std::ostream& os) {
  TSolid::Save(os);
  RecWriteF32(os, x);
  RecWriteF32(os, y);
  RecWriteF32(os, z);
  return os ? 1 : 0;
}

int TSPoint::Load(std::istream& is) {
  TSolid header;
  float v[3];
  if (header.Load(is) != 1) return 0;
  for (float& c : v)
    if (!RecReadF32(is, c)) return 0;
  // The coordinates are in the stored unit and are not converted here, so the unit must be taken
  // over together with them.
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  x = v[0], y = v[1], z = v[2];
  return 1;
}

void TSPoint::Transform(const TMatrix& m) { TPoint3D::operator=(TransformPoint(Coords(), m)); }

int TSPoint::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // The factor depends on the unit still held, so it is computed before the base class receives
  // the new one. With a factor of 0.1, x = 25 becomes 2.5; a factor of 1 skips the needless
  // rounding.
  const long double f = UnitFactor(LengthUnit, unit);
  if (f != 1.0L) {
    x = static_cast<float>(x * f);
    y = static_cast<float>(y * f);
    z = static_cast<float>(z * f);
  }
  return TSolid::SetUnit(unit, decimalDegrees);
}

int TSPoint::WriteDxf(std::ostream& os) {
  DxfGroup(os, "  0", "POINT");
  DxfGroup(os, "  8", "0");
  DxfGroup(os, " 10", x);
  DxfGroup(os, " 20", y);
  DxfGroup(os, " 30", z);
  return 1;
}

TPoint3D TSPoint::GetMaxCorner() { return Coords(); }

TPoint3D TSPoint::GetMinCorner() { return Coords(); }

// The index is ignored: a point has no children, and composites pass 0 to register the point
// itself.
int TSPoint::RegisterChild(int) { return AddPointToSolidMemory(x, y, z, this); }

int TSPoint::Register() { return AddPointToSolidMemory(x, y, z, this); }

int TSPoint::IndexOfChild(const void*) { return 0; }

int TSPoint::GetChildCount() { return 0; }

// Only looks: with remove false the point stays in the memory for the measurement.
bool TSPoint::CanBuildFromMemory() { return FindSolidMemoryPoint(0, false) != nullptr; }

// ---- TSPoint1 -----------------------------------------------------------------

std::string TSPoint1::GetValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  if (i <= 3) return BaseValueText(i);
  // The angles: the name directly followed by the angle text.
  char buf[64] = "";
  // GetValue gives degrees but TAngle is built from radians, so 90 goes back to about 1.5708 here.
  const float radians =
      static_cast<float>(GetValue(i) * (std::numbers::pi_v<long double> / 180.0L));
  TAngle(radians, auRAD).ToText(buf, 3, DecimalDegrees ? auDEG : auDEG60);
  return GetValueName(i) + buf;
}

std::string TSPoint1::GetValueName(int i) {
  switch (i) {
    case 3: return "R ";
    case 4: return "A ";
    case 5: return "T ";
    default: return TSPoint::GetValueName(i);
  }
}

long double TSPoint1::GetValue(int i) {
  constexpr long double toDeg = 180.0L / std::numbers::pi_v<long double>;
  switch (i) {
    // ToSpherical packs radius, azimuth and polar angle into x, y and z, the angles in radians.
    // The point (3, 4, 0) gives R 5 and T 90.
    case 3: return ToSpherical(Coords()).x;
    case 4: return ToSpherical(Coords()).y * toDeg;
    case 5: return ToSpherical(Coords()).z * toDeg;
    default: return TSPoint::GetValue(i);
  }
}

int TSPoint1::GetValueCount() { return 6; }

// Without this override a copy would be a plain TSPoint and lose the polar values.
TSolid* TSPoint1::Clone() { return new TSPoint1(*this); }

TSPoint* FindSolidMemoryPoint(int n, bool remove) { return FindSolidMemory<TSPoint>(n, remove); }

TSPoint* FindSolidMemoryPoint(TSolidGroup& memory, int n, bool remove) {
  return FindSolidMemory<TSPoint>(memory, n, remove);
}

bool TSPoint::DrawNumber(TWorldCanvas* canvas, int number) {
  canvas->TextOut(static_cast<const TPoint3D&>(*this), std::to_string(number).c_str());
  return true;
}

void RegisterSPointSolids(TSolidCreators& types) {
  types.Set(siPOINT, [](int) -> TSolid* { return new TSPoint1(); });
}

// Points taken before a failure stay in the list, which is not cleared first: with count 5 and
// three points queued, three are added and the fourth attempt's result is returned.
int TakeQueuedPoints(TMapArr<TSPoint>& list, int count, const TSolid& owner, TSolidInputs& in) {
  for (int i = 0; i < count; ++i) {
    TSPoint p;
    // The queued points are in the owner's unit.
    p.LengthUnit = owner.LengthUnit;
    p.DecimalDegrees = owner.DecimalDegrees;
    const int r = p.Measure(in);
    if (r != 1) return r;
    list.Add(p);
  }
  return 1;
}

/*
 * Turns a fitted circle into an arc by adding a start angle, a running direction and a sweep. The
 * base class fits centre and radius first; CalcAngles then derives the rest from the points and
 * that centre, so it has to run again after a measurement, load or transform. Polyline samples the
 * result, and the canvas, map and OpenGL drawing share those vertices, while the DXF output is
 * written from the angles themselves. Values 0 to 5 are the circle's; the arc supplies its own
 * length and sweep as 6 and 7.
 */
#include "geometry/features/sarc.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/draw/pens.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/dxf.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

namespace {
constexpr float TwoPi = 6.283185307179586f;
constexpr double DegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr int ArcSteps = 250;
constexpr int MaxRecordPoints = 32767;
}  // namespace

TSArc::TSArc(int count) : TSLeastCircle(count), Angles(3, 0, 1), Direction(1), Sweep(0.0f) {}

float TSArc::WrapAngle(float a) {
  // Infinity would keep one of the loops below running for ever, since adding or subtracting a
  // turn leaves it unchanged; NaN would pass through both.
  if (!std::isfinite(a)) return 0.0f;
  while (a < 0) a += TwoPi;
  while (a > TwoPi) a -= TwoPi;
  return a;
}

void TSArc::CalcAngles() {
  Angles.Clear();
  const TSPoint* items = Points.GetItems();
  const int n = Points.GetCount();
  for (int k = 0; k < n; ++k) {
    const TPoint3D d = items[k].Coords() - Centre.Coords();
    Angles.Add(std::atan2(d.y, d.x));
  }
  const float* a = Angles.GetItems();
  if (n >= 3) {
    const float a2 = WrapAngle(a[2] - a[0]);
    const float a1 = WrapAngle(a[1] - a[0]);
    // Both angles are taken counter-clockwise from the first point, so the second point comes
    // before the third only when the arc runs that way. Points at 0, 1 and 2 rad give 1 and 2:
    // counter-clockwise, sweep 2. Points at 0, -1 and -2 give about 5.28 and 4.28: clockwise,
    // sweep 2 pi - 4.28 = 2. Equal angles count as clockwise.
    if (a2 - a1 > 0) {
      Direction = 1;
      Sweep.SetValue(WrapAngle(a[n - 1] - a[0]));
    } else {
      Direction = 0;
      Sweep.SetValue(TwoPi - WrapAngle(a[n - 1] - a[0]));
    }
    return;
  }
  Direction = 1;
  // Points at 3 and -3 rad differ by -6, which wraps to about 0.28: counter-clockwise across pi.
  Sweep.SetValue(n == 2 ? WrapAngle(a[1] - a[0]) : 0.0f);
}

std::vector<TPoint3D> TSArc::Polyline() const {
  std::vector<TPoint3D> v;
  v.reserve(ArcSteps + 1);
  const float sweep = Sweep.GetValue();
  const float step = Direction == 1 ? sweep / ArcSteps : -sweep / ArcSteps;
  float t = Angles.GetCount() > 0 ? Angles.GetItems()[0] : 0.0f;
  // Both ends are included, so the list is never empty and the drawing methods can take its front.
  for (int i = 0; i <= ArcSteps; ++i) {
    v.emplace_back(Centre.x + Radius * std::cos(t), Centre.y + Radius * std::sin(t), Centre.z);
    t += step;
  }
  return v;
}

int TSArc::GetType() { return siARC; }

int TSArc::Measure(TSolidInputs& in) {
  const int r = TSLeastCircle::Measure(in);
  if (r == 1) CalcAngles();
  return r;
}

int TSArc::GetInputCount() { return SolidMinInputs[smiArc]; }

std::string TSArc::GetValueText(int i) {
  if (i < 0 || i >= GetValueCount()) return std::string();
  if (i < 3) return Centre.GetValueText(i);
  if (i < 7) return BaseValueText(i);
  char buf[64] = "";
  Sweep.ToText(buf, 3, DecimalDegrees ? auDEG : auDEG60);
  return GetValueName(i) + buf + ToleranceVerdict(Sweep.GetValue());
}

std::string TSArc::GetValueName(int i) {
  switch (i) {
    case 6: return LoadStr(9530);
    case 7: return LoadStr(9531);
    default: return i >= 0 && i < 6 ? TSCircle::GetValueName(i) : std::string();
  }
}

std::string TSArc::GetValueFormat(int i) {
  return i >= 0 && i < 6 ? TSCircle::GetValueFormat(i) : SharedValueFormat();
}

long double TSArc::GetValue(int i) {
  switch (i) {
    // Radians times radius: a sweep of 1.5 on radius 10 gives 15.
    case 6: return std::fabs(static_cast<long double>(Sweep.GetValue()) * Radius);
    case 7: return static_cast<long double>(Sweep.GetValue()) * 180.0L / 3.14159265358979323846L;
    default: return i >= 0 && i < 6 ? TSCircle::GetValue(i) : 0;
  }
}

int TSArc::GetValueCount() { return 8; }

void TSArc::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  {
    TSolidPenSwap swap(spNormal, SolidPens[spGreen]);
    TSPoint* items = Points.GetItems();
    for (int k = 0; k < Points.GetCount(); ++k) items[k].TSPoint::Draw(canvas);
  }
  canvas->SetPen(FeaturePen(*this));
  const std::vector<TPoint3D> v = Polyline();
  canvas->MoveTo(v.front());
  for (const TPoint3D& p : v) canvas->LineTo(p);
  Centre.Draw(canvas);
  canvas->RestorePen();
}

void TSArc::DrawMap(TSolidMap* map) {
  if (!map) return;
  const std::vector<TPoint3D> v = Polyline();
  map->MarkPoint(v.front().x, v.front().y, v.front().z, this);
  for (const TPoint3D& p : v) map->MarkPoint(p.x, p.y, p.z, this);
  TSolidMap::TPartsOf parts(map, this);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) items[k].DrawMap(map);
  Centre.DrawMap(map);
}

void TSArc::DrawGL() {
  {
    TSolidPenSwap swap(spNormal, SolidPens[spGreen]);
    GLPenColor(*SolidPens[spGreen]);
    TSPoint* items = Points.GetItems();
    for (int k = 0; k < Points.GetCount(); ++k) items[k].TSPoint::DrawGL();
  }
  GLPenColor(FeaturePen(*this));
  const std::vector<TPoint3D> v = Polyline();
  glBegin(GL_LINE_STRIP);
  for (const TPoint3D& p : v) glVertex3fv(AsVertex(p));
  glEnd();
  Centre.DrawGL();
}

TSolid* TSArc::Clone() { return new TSArc(*this); }

int TSArc::Load(std::istream& is) {
  if (TSLeastCircle::Load(is) != 1) return 0;
  CalcAngles();
  return 1;
}

void TSArc::Transform(const TMatrix& m) {
  TSLeastCircle::Transform(m);
  // A rotation changes the polar angles and a mirroring the direction, so both are found again
  // from the transformed points.
  CalcAngles();
}

int TSArc::WriteDxf(std::ostream& os) {
  const int n = Angles.GetCount();
  const float* a = Angles.GetItems();
  const float first = n > 0 ? a[0] : 0.0f;
  const float last = n > 0 ? a[n - 1] : 0.0f;
  // The entity always runs counter-clockwise from its start to its end.
  const double start = (Direction == 1 ? first : last) * DegreesPerRadian;
  // A clockwise arc swaps its ends: one from 0 to -2 rad is written from -114.6 to 0 degrees, the
  // same curve run the other way.
  const double end = (Direction == 1 ? last : first) * DegreesPerRadian;
  DxfGroup(os, "  0", "ARC");
  DxfGroup(os, "  8", "0");
  DxfGroup(os, " 10", Centre.x);
  DxfGroup(os, " 20", Centre.y);
  DxfGroup(os, " 30", Centre.z);
  DxfGroup(os, " 40", Radius);
  DxfGroup(os, " 50", static_cast<float>(start));
  DxfGroup(os, " 51", static_cast<float>(end));
  return os ? 1 : 0;
}

TPoint3D TSArc::GetMaxCorner() {
  TPoint3D m(-1e20f, -1e20f, -1e20f);
  const TSPoint* items = Points.GetItems();
  // With no counted points the seed of -1e20 comes back unchanged.
  for (int k = 0; k < CountedPoints(); ++k) m = MaxPoint(m, items[k].Coords());
  return m;
}

TPoint3D TSArc::GetMinCorner() {
  TPoint3D m(1e20f, 1e20f, 1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) m = MinPoint(m, items[k].Coords());
  return m;
}

void RegisterSArcSolids(TSolidCreators& types) {
  types.Set(siARC, [](int n) -> TSolid* {
    return new TSArc(n <= 0 ? 3 : std::min(n, MaxRecordPoints));
  });
}

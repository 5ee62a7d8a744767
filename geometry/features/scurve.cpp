/*
 * Turns measured points into an interpolated curve, a straight line or a closed outline, and
 * derives length, area, centroid and straightness from them. Points, Kind, Smooth and Segments are
 * the source; Fit derives the rest, and measuring, loading, adding a point and changing the kind
 * all lead to it. Two points are handled as a plain TSLine. Kind and smoothness also exist as
 * shared settings, which new curves can read and SetKind writes. A record holds the unit header,
 * the points, kind and smoothness, so a loaded curve is fitted afresh.
 */
#include "geometry/features/scurve.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/features/curvenum.h"
#include "geometry/base/dxf.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

namespace {
constexpr int MaxRecordPoints = 32767;  // what the 16-bit count holds

short ClampCount(int n) { return static_cast<short>(std::clamp(n, 0, MaxRecordPoints)); }

// The factory's count: the number of queued points, or 5 when there are none.
int FactoryCount(int n) { return n > 0 ? std::min(n, MaxRecordPoints) : 5; }

// V of the point-to-line construction: the distance in the XY plane from p
// to its foot on the line through s and e. In double throughout: a foot
// rounded to float a metre from the origin is off by tens of nanometres,
// as much as the straightness being measured.
double FootDistance(const TPoint3D& p, const TPoint3D& s, const TPoint3D& e) {
  const double vx = double(e.x) - s.x, vy = double(e.y) - s.y, vz = double(e.z) - s.z;
  const double wx = double(p.x) - s.x, wy = double(p.y) - s.y, wz = double(p.z) - s.z;
  const double vv = vx * vx + vy * vy + vz * vz;
  const double t = vv > 0 ? (vx * wx + vy * wy + vz * wz) / vv : 0.0;
  // Only x and y count from here, though t came from all three axes. For s (0, 0, 0), e (10, 0, 0)
  // and p (4, 3, 7), t is 0.4 and the result is 3; the height 7 does not enter.
  const double dx = wx - t * vx, dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

// The side of p seen along the chord from s to e (from +z): the sign of its
// signed distance, positive to the right. The angle between chord and point
// cannot tell: it rounds to 0 for points close to a long chord.
bool RightOfChord(const TPoint3D& p, const TPoint3D& s, const TPoint3D& e) {
  const double vx = double(e.x) - s.x, vy = double(e.y) - s.y;
  const double wx = double(p.x) - s.x, wy = double(p.y) - s.y;
  // With s (0, 0), e (10, 0) and p (4, -3) the value is 30, so p is on the right. A point exactly
  // on the chord gives 0 and counts as right too.
  return wx * vy - wy * vx >= 0;
}
}  // namespace

// ---- TSBSpline ------------------------------------------------------------------

TSBSpline::TSBSpline(int count, int useGiven, int kind, int smooth, int segments)
    : TSLine(),
      TSLeast(ClampCount(count)),
      CurvePoints(10, 0, 10),
      Area(0),
      Centroid(0, 0, 0),
      PosOffset(0),
      NegOffset(0),
      MaxOffset(0),
      MinOffset(0) {
  Segments = static_cast<short>(segments);
  if (useGiven) {
    Kind = static_cast<short>(kind);
    Smooth = static_cast<short>(smooth);
  } else {
    // The kind and smooth arguments are ignored on this branch, and the settings in force at this
    // moment are kept in the curve.
    Kind = static_cast<short>(GetSplineKind());
    Smooth = static_cast<short>(GetSplineSmooth());
  }
}

// The coordinates are already in the curve's unit, so the unit is only written onto the new point;
// calling SetUnit instead could convert them.
TSPoint TSBSpline::OwnPoint(const TPoint3D& p) const {
  TSPoint s(p);
  s.LengthUnit = LengthUnit;
  s.DecimalDegrees = DecimalDegrees;
  return s;
}

void TSBSpline::EndsForm() {
  const float a = A, b = B, c = C;
  ComputeForm();
  // Ends that coincide give no direction, so the coefficients from before are put back. The
  // negated comparison also catches a length that is not a number.
  if (!((End.Coords() - Start.Coords()).Length() >= 1e-10f)) {
    A = a;
    B = b;
    C = c;
  }
}

int TSBSpline::Fit() { return ShowLineResult(FitQuiet()); }

TQuietResult TSBSpline::FitQuiet() {
  const int n = Points.GetCount();
  if (n <= 1) return TQuietResult::Failed(0);
  const TSPoint* items = Points.GetItems();
  if (n == 2) {
    Start = items[0];
    End = items[1];
    return UpdateFormQuiet();
  }
  CurvePoints.Clear();
  int r;
  {
    // InterpolatePoints is not passed kind or smoothness, so the curve's own are put in force
    // around the call; the block keeps the scope from lasting through the rest of the fit.
    TSplineSettingsScope settings(Kind, Smooth);
    r = InterpolatePoints(Points, Segments + 1, CurvePoints);
  }
  const int m = CurvePoints.GetCount();
  if (r == 0 || m == 0) return TQuietResult::Failed(0);
  const TPoint3D* c = CurvePoints.GetItems();
  Start = OwnPoint(c[0]);
  long double length = 0;
  // Length follows the curve chord by chord: (0, 0), (3, 4), (6, 0) give 10, although the ends are
  // only 6 apart.
  for (int j = 1; j < m; ++j) length += (c[j] - c[j - 1]).Length();
  End = OwnPoint(c[m - 1]);
  // The ends of a closed curve coincide: no "two equal points" here.
  EndsForm();
  Length = static_cast<float>(length);
  CalcArea();
  // Comes after Start and End are set, because the offsets are measured from the line between
  // them.
  if (IsStraight()) CalcOffsets();
  return TQuietResult::Done();
}

int TSBSpline::TakePoints(TSolidInputs& in) { return TakeQueuedPoints(Points, Count, *this, in); }

int TSBSpline::GetType() { return siBSPLINE; }

int TSBSpline::Measure(TSolidInputs& in) {
  const int r = TakePoints(in);
  return r == 1 ? Fit() : r;
}

int TSBSpline::GetInputCount() { return SolidMinInputs[smiLine]; }

std::string TSBSpline::GetValueText(int i) {
  const int n = GetValueCount();
  if (i < 0 || i >= n) return std::string();
  std::string line = IsStraight() && i < 3 ? TSLine::GetValueText(i) : BaseValueText(i);
  if (i == n - 1) line += ToleranceVerdict(Length);
  return line;
}

std::string TSBSpline::GetValueName(int i) {
  // A straight curve and a bent one both have eight rows, but the rows mean different things, so
  // names, formats and values must branch on IsStraight alike.
  if (IsStraight()) {
    switch (i) {
      case 5: return LoadStr(9532);
      case 6: return LoadStr(9533);
      case 7: return LoadStr(9534);
      default: return i >= 0 && i < 5 ? TSLine::GetValueName(i) : std::string();
    }
  }
  switch (i) {
    case 0: return LoadStr(9540);
    case 1: return LoadStr(9541);
    case 2: return LoadStr(9542);
    case 3: return SplineKindName(Kind);
    case 4: return LoadStr(9544);
    case 5: return LoadStr(9545);
    case 6: return LoadStr(9546);
    case 7: return LoadStr(9547);
    default: return std::string();
  }
}

std::string TSBSpline::GetValueFormat(int i) {
  if (IsStraight()) return SharedValueFormat();
  switch (i) {
    case 0: return "%.0f";
    case 2: return "%.0f%%";
    case 3: return "%.0f";
    case 4: return "%lf";
    case 5:
    case 6:
    case 7: return "%f";
    default: return SharedValueFormat();
  }
}

long double TSBSpline::GetValue(int i) {
  if (IsStraight()) {
    switch (i) {
      case 5: return static_cast<long double>(PosOffset) + NegOffset;
      case 6: return MinOffset;
      case 7: return MaxOffset;
      default: return i >= 0 && i < 5 ? TSLine::GetValue(i) : 0;
    }
  }
  switch (i) {
    case 0: return Points.GetCount();
    case 1: return Length;
    case 2: return Smooth;
    case 3: return Kind;
    case 4: return Area;
    case 5: return Centroid.x;
    case 6: return Centroid.y;
    case 7: return Centroid.z;
    default: return 0;
  }
}

int TSBSpline::GetValueCount() { return 8; }

void TSBSpline::Draw(TWorldCanvas* canvas) {
  const int n = Points.GetCount();
  if (!canvas || n == 0) return;
  if (n == 2) {
    TSLine::Draw(canvas);
    return;
  }
  canvas->SetPen(*SolidPens[spConstruction]);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k) items[k].Draw(canvas);
  canvas->RestorePen();
  if (IsStraight()) {
    TSLine::Draw(canvas);
    return;
  }
  canvas->SetPen(FeaturePen(*this));
  const int m = CurvePoints.GetCount();
  if (m < 2) return;
  const TPoint3D* c = CurvePoints.GetItems();
  canvas->MoveTo(c[0]);
  for (int j = 1; j < m; ++j) canvas->LineTo(c[j]);
  canvas->RestorePen();
  TSolidPenSwap swap(spNormal, SolidPens[spBlue]);
  Start.Draw(canvas);
  End.Draw(canvas);
  Centroid.Draw(canvas);
}

void TSBSpline::DrawMap(TSolidMap* map) {
  const int n = Points.GetCount();
  if (!map || n == 0) return;
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k) items[k].DrawMap(map);
  const int m = CurvePoints.GetCount();
  if (m < 2) return;
  const TPoint3D* c = CurvePoints.GetItems();
  for (int j = 0; j + 1 < m; ++j) {
    const TPoint3D d = c[j + 1] - c[j];
    map->MarkPoint(c[j].x, c[j].y, c[j].z, this);
    // Marks about each tenth of the segment, so the curve is marked between its points too. The
    // added steps of 0.1f may end slightly above 1; the far end is still marked, by the next
    // segment's first mark or by End.
    for (float t = 0.0f; t <= 1.0f; t += 0.1f) {
      const TPoint3D p = c[j] + t * d;
      map->MarkPoint(p.x, p.y, p.z, this);
    }
  }
  Start.DrawMap(map);
  End.DrawMap(map);
  Centroid.DrawMap(map);
}

void TSBSpline::DrawGL() {
  const int n = Points.GetCount();
  if (n == 0) return;
  if (n == 2) {
    TSLine::DrawGL();
    return;
  }
  GLPenColor(*SolidPens[spConstruction]);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k) items[k].DrawGL();
  if (IsStraight()) {
    TSLine::DrawGL();
    return;
  }
  GLPenColor(FeaturePen(*this));
  const int m = CurvePoints.GetCount();
  if (m < 2) return;
  const TPoint3D* c = CurvePoints.GetItems();
  glBegin(GL_LINE_STRIP);
  for (int j = 0; j < m; ++j) glVertex3fv(AsVertex(c[j]));
  glEnd();
  TSolidPenSwap swap(spNormal, SolidPens[spBlue]);
  Start.DrawGL();
  End.DrawGL();
  Centroid.DrawGL();
}

TSolid* TSBSpline::Clone() { return new TSBSpline(*this); }

// Callers must first refuse more than MaxRecordPoints points, or the cast to short would lose the
// count. Write errors are not looked at here; a failed stream stays failed, so the callers test it
// once at the end.
void TSBSpline::WriteCurveRecord(std::ostream& os) {
  const int n = Points.GetCount();
  Count = static_cast<short>(n);
  TSolid::Save(os);
  RecWriteI16(os, Count);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k) items[k].Save(os);
  RecWriteI16(os, Kind);
  RecWriteI16(os, Smooth);
}

int TSBSpline::Save(std::ostream& os) {
  if (Points.GetCount() > MaxRecordPoints) return 0;
  WriteCurveRecord(os);
  return os ? 1 : 0;
}

// Fills only the caller's objects, so false leaves the curve itself alone, though points may then
// hold part of the record.
bool TSBSpline::ReadCurveRecord(std::istream& is, TSolid& header, TMapArr<TSPoint>& points,
                                int16_t& kind, int16_t& smooth) {
  int16_t n = 0;
  if (header.Load(is) != 1 || !RecReadI16(is, n)) return false;
  // Points, then the two 16-bit settings.
  if (!RecCountFits(is, n, PointRecordBytes, MaxRecordPoints)) return false;
  for (int k = 0; k < n; ++k) {
    TSPoint p;
    if (p.Load(is) != 1) return false;
    // Every part in the curve's unit, so that converting the curve
    // converts each part once and correctly.
    p.SetUnit(header.LengthUnit, p.DecimalDegrees);
    if (points.Add(p) == 0) return false;
  }
  return RecReadI16(is, kind) && RecReadI16(is, smooth);
}

void TSBSpline::TakeRecord(const TSolid& header, const TMapArr<TSPoint>& points, int kind,
                           int smooth) {
  // The unit comes first because the fit at the end labels Start, End and Centroid with it through
  // OwnPoint.
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  Points = points;
  Count = static_cast<short>(points.GetCount());
  CurvePoints.Clear();
  // CalcArea leaves the centroid alone when the curve has three points or fewer, so its unit is
  // set here.
  Centroid.SetUnit(LengthUnit, DecimalDegrees);
  SetKind(kind, smooth);
}

int TSBSpline::Load(std::istream& is) {
  TSolid header;
  TMapArr<TSPoint> points(10, 0, 10);
  int16_t kind = 0, smooth = 0;
  if (!ReadCurveRecord(is, header, points, kind, smooth)) return 0;
  // The result of the fit is not passed on: a complete record counts as loaded even when its
  // points cannot be fitted.
  TakeRecord(header, points, kind, smooth);
  return 1;
}

void TSBSpline::Transform(const TMatrix& m) {
  if (Points.GetCount() == 2) {
    TSLine::Transform(m);
    return;
  }
  // Measured points, start and end.
  TSLine::Transform(m);
  TPoint3D* c = CurvePoints.GetItems();
  for (int j = 0; j < CurvePoints.GetCount(); ++j) c[j] = TransformPoint(c[j], m);
  // The centroid is a point of the curve's own: it moves with it.
  Centroid.Transform(m);
}

int TSBSpline::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  Centroid.SetUnit(unit, decimalDegrees);
  if (Points.GetCount() == 2) return TSLine::SetUnit(unit, decimalDegrees);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) items[k].SetUnit(unit, decimalDegrees);
  const int r = TSLine::SetUnit(unit, decimalDegrees);
  // CurvePoints are bare coordinates without a unit, so they are rebuilt from the converted
  // points. This must follow the base call, because OwnPoint copies LengthUnit.
  Fit();
  return r;
}

int TSBSpline::WriteDxf(std::ostream& os) {
  const int m = CurvePoints.GetCount();
  if (Points.GetCount() == 2) return TSLine::WriteDxf(os);
  if (m < 2) return 0;
  if (m == 2 || IsStraight()) return TSLine::WriteDxf(os);
  const TPoint3D* c = CurvePoints.GetItems();
  // One LINE for each pair of neighbours, so 201 curve points give 200 of them.
  for (int j = 0; j + 1 < m; ++j) {
    DxfGroup(os, "  0", "LINE");
    DxfGroup(os, "  8", "0");
    DxfGroup(os, " 10", c[j].x);
    DxfGroup(os, " 20", c[j].y);
    DxfGroup(os, " 30", c[j].z);
    DxfGroup(os, " 11", c[j + 1].x);
    DxfGroup(os, " 21", c[j + 1].y);
    DxfGroup(os, " 31", c[j + 1].z);
  }
  return os ? 1 : 0;
}

// Spans the measured points, not the interpolated curve between them.
TPoint3D TSBSpline::GetMaxCorner() {
  TPoint3D m(-1e20f, -1e20f, -1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) m = MaxPoint(m, items[k].Coords());
  return m;
}

TPoint3D TSBSpline::GetMinCorner() {
  TPoint3D m(1e20f, 1e20f, 1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) m = MinPoint(m, items[k].Coords());
  return m;
}

int TSBSpline::RegisterChild(int i) {
  const int n = Points.GetCount();
  if (n < 2 || i < 0) return 0;
  TSPoint* items = Points.GetItems();
  if (i == 0) {
    int r = 0;
    for (int k = 0; k < n; ++k) r = items[k].RegisterChild(0);
    return r;
  }
  if (i <= n) return items[i - 1].RegisterChild(0);
  if (i == n + 1) return Start.RegisterChild(0);
  if (i == n + 2) return End.RegisterChild(0);
  // With five points, 6 is Start, 7 is End, and 8 and everything above is Centroid; IndexOfChild
  // uses the same numbers.
  return Centroid.RegisterChild(0);
}

int TSBSpline::IndexOfChild(const void* p) {
  const int n = Points.GetCount();
  if (n < 2 || !p) return 0;
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k)
    if (p == static_cast<const TSolid*>(&items[k])) return k + 1;
  if (p == static_cast<const TSolid*>(&Start)) return n + 1;
  if (p == static_cast<const TSolid*>(&End)) return n + 2;
  if (p == static_cast<const TSolid*>(&Centroid)) return n + 3;
  return 0;
}

int TSBSpline::GetChildCount() { return Points.GetCount() + 3; }

int TSBSpline::AddPoint(TSPoint p) {
  Points.Add(p);
  // The status of the fit is dropped; the caller gets the new number of points.
  Fit();
  return Points.GetCount();
}

int TSBSpline::SetKind(int kind, int smooth) {
  // Values past either end wrap round to the other: 110 becomes 0 and -10 becomes 100.
  if (smooth > 100) smooth = 0;
  if (smooth < 0) smooth = 100;
  SetSplineKind(kind);
  SetSplineSmooth(smooth);
  // Read back instead of copied from the arguments, so the curve holds what the settings accepted.
  // The settings stay changed for curves made later.
  Kind = static_cast<short>(GetSplineKind());
  Smooth = static_cast<short>(GetSplineSmooth());
  return Fit();
}

double TSBSpline::CalcArea() {
  Area = 0;
  const int m = CurvePoints.GetCount();
  if (m <= 3) return 0;
  const TPoint3D* p = CurvePoints.GetItems();
  double sx = 0, sy = 0, sz = 0;
  // The mean of the curve points, in which a repeated closing point counts twice: the square (0,
  // 0), (2, 0), (2, 2), (0, 2), (0, 0) gives (0.8, 0.8).
  for (int j = 0; j < m; ++j) sx += p[j].x, sy += p[j].y, sz += p[j].z;
  const TPoint3D c(static_cast<float>(sx / m), static_cast<float>(sy / m),
                   static_cast<float>(sz / m));
  Centroid = OwnPoint(c);
  // Adds the triangles between the mean and each pair of neighbours, all as positive areas; for
  // that square 0.8 + 1.2 + 1.2 + 0.8 = 4. No triangle joins the last point to the first.
  for (int j = 0; j + 1 < m; ++j) Area += 0.5 * CrossProduct(p[j] - c, p[j + 1] - c).Length();
  return Area;
}

void TSBSpline::CalcOffsets() {
  PosOffset = NegOffset = MaxOffset = 0;
  MinOffset = 1e20f;
  const int n = Points.GetCount();
  if (n <= 2) return;
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k) {
    const TPoint3D& p = items[k].Coords();
    // Each distance counts for one side and for the overall range. Distances of 0.02 right, 0.03
    // left and 0.01 right give PosOffset 0.02, NegOffset 0.03, MaxOffset 0.03 and MinOffset 0.01;
    // GetValue adds the two sides to a band width of 0.05.
    const float d = static_cast<float>(FootDistance(p, Start.Coords(), End.Coords()));
    if (RightOfChord(p, Start.Coords(), End.Coords()))
      PosOffset = std::max(PosOffset, d);
    else
      NegOffset = std::max(NegOffset, d);
    MaxOffset = std::max(MaxOffset, d);
    MinOffset = std::min(MinOffset, d);
  }
}

// ---- TSLeastLine ------------------------------------------------------------------

int TSLeastLine::GetType() { return siLEASTLINE; }

void TSLeastLine::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  TSLine::Draw(canvas);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) items[k].Draw(canvas);
  canvas->RestorePen();
}

void TSLeastLine::DrawMap(TSolidMap* map) {
  if (!map) return;
  TSLine::DrawMap(map);
  TSolidMap::TPartsOf parts(map, this);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) items[k].DrawMap(map);
}

void TSLeastLine::DrawGL() {
  TSLine::DrawGL();
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) items[k].DrawGL();
}

TSolid* TSLeastLine::Clone() { return new TSLeastLine(*this); }

int TSLeastLine::RegisterChild(int i) {
  if (Points.GetCount() < 2) return 0;
  // Registers the line itself, where the base class registers all its points for 0; the other
  // numbers are the same.
  if (i == 0) return Register();
  return TSBSpline::RegisterChild(i);
}

TSLeastLine* FindSolidMemoryLeastLine(int n, bool remove) {
  return FindSolidMemory<TSLeastLine>(n, remove);
}

TSLeastLine* FindSolidMemoryLeastLine(TSolidGroup& memory, int n, bool remove) {
  return FindSolidMemory<TSLeastLine>(memory, n, remove);
}

// ---- TSBSplineRect ------------------------------------------------------------------

int TSBSplineRect::GetType() { return siBSPLINERECT; }

int TSBSplineRect::Measure(TSolidInputs& in) {
  // The setting is copied at measuring time and saved with the outline, so changing it later does
  // not alter this one.
  UnitArea = GetSplineUnitArea();
  const int r = TakePoints(in);
  if (r != 1) return r;
  const int n = Points.GetCount();
  if (n >= 1) {
    // A copy, not a reference: Add may move the array to new memory while it still reads this
    // point.
    const TSPoint first = Points.GetItems()[0];
    const TSPoint& last = Points.GetItems()[n - 1];
    // An outline must end where it starts. Four corners become five points; a last point exactly
    // equal to the first is left as it is.
    if (first.x != last.x || first.y != last.y || first.z != last.z) {
      Points.Add(first);
      Count = ClampCount(Points.GetCount());
    }
  }
  return Fit();
}

std::string TSBSplineRect::GetValueText(int i) {
  const int n = GetValueCount();
  if (i < 0 || i >= n) return std::string();
  std::string line = BaseValueText(i);
  if (i == n - 1) line += ToleranceVerdict(Length);
  return line;
}

std::string TSBSplineRect::GetValueName(int i) {
  const int base = TSBSpline::GetValueCount();
  if (i == base) return LoadStr(11000);
  if (i == base + 1) return LoadStr(11001);
  return TSBSpline::GetValueName(i);
}

std::string TSBSplineRect::GetValueFormat(int i) {
  const int base = TSBSpline::GetValueCount();
  if (i == base || i == base + 1) return SharedValueFormat();
  return TSBSpline::GetValueFormat(i);
}

long double TSBSplineRect::GetValue(int i) {
  const int base = TSBSpline::GetValueCount();
  if (i == base) return UnitArea;
  // The number of unit areas in the outline: an Area of 50 with a UnitArea of 2 gives 25. A unit
  // area of practically zero cannot serve as a divisor, so the plain area is returned then.
  if (i == base + 1) return std::fabs(UnitArea) > GeomEpsilon ? Area / UnitArea : Area;
  return TSBSpline::GetValue(i);
}

int TSBSplineRect::GetValueCount() { return TSBSpline::GetValueCount() + 2; }

TSolid* TSBSplineRect::Clone() { return new TSBSplineRect(*this); }

int TSBSplineRect::Save(std::ostream& os) {
  if (Points.GetCount() > MaxRecordPoints) return 0;
  WriteCurveRecord(os);
  RecWriteF32(os, UnitArea);
  return os ? 1 : 0;
}

int TSBSplineRect::Load(std::istream& is) {
  TSolid header;
  TMapArr<TSPoint> points(10, 0, 10);
  int16_t kind = 0, smooth = 0;
  float unitArea = 0;
  // UnitArea comes after the shared record and is read before TakeRecord, so a record cut off just
  // there changes nothing.
  if (!ReadCurveRecord(is, header, points, kind, smooth) || !RecReadF32(is, unitArea)) return 0;
  TakeRecord(header, points, kind, smooth);
  UnitArea = unitArea;
  return 1;
}

double TSBSplineRect::CalcArea() {
  Area = 0;
  const int m = CurvePoints.GetCount();
  if (m <= 3) return 0;
  const TPoint3D* p = CurvePoints.GetItems();
  double sx = 0, sy = 0, sz = 0;
  for (int j = 0; j < m; ++j) sx += p[j].x, sy += p[j].y, sz += p[j].z;
  const double cx = sx / m, cy = sy / m, cz = sz / m;
  Centroid = OwnPoint(TPoint3D(static_cast<float>(cx), static_cast<float>(cy),
                               static_cast<float>(cz)));
  // The signed areas of the fan about the centroid, closing pair included,
  // summed as vectors: the polygon's area in its own plane, for any simple
  // outline.
  double ax = 0, ay = 0, az = 0;
  for (int j = 0; j < m; ++j) {
    const TPoint3D& a = p[j];
    const TPoint3D& b = p[(j + 1) % m];
    const double ux = a.x - cx, uy = a.y - cy, uz = a.z - cz;
    const double vx = b.x - cx, vy = b.y - cy, vz = b.z - cz;
    ax += uy * vz - uz * vy;
    ay += uz * vx - ux * vz;
    az += ux * vy - uy * vx;
  }
  // For the corners (0, 0), (2, 0), (2, 2), (0, 2) each pair adds 2 to az, the sum is 8 and the
  // area 4. Parts with the opposite sense cancel, which the base class's sum of lengths cannot do.
  Area = 0.5 * std::sqrt(ax * ax + ay * ay + az * az);
  return Area;
}

// ---- the factory ----------------------------------------------------------------------

void RegisterSCurveSolids(TSolidCreators& types) {
  // The 0 makes the constructor read the current settings, so 4 and 10 have no effect here; 200 is
  // the number of segments.
  types.Set(siBSPLINE,
                    [](int n) -> TSolid* { return new TSBSpline(FactoryCount(n), 0, 4, 10, 200); });
  types.Set(siLEASTLINE,
                    [](int n) -> TSolid* { return new TSLeastLine(FactoryCount(n), 200); });
  types.Set(siBSPLINERECT, [](int n) -> TSolid* {
    return new TSBSplineRect(FactoryCount(n), 0, 4, 10, 200);
  });
}

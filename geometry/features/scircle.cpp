/*
 * Fits circles and spheres to measured points and keeps each result together with the points it
 * came from. Measuring or loading fills Points; the fit then works on a copy and changes centre,
 * radius and normal only when it has succeeded. CalcRadiusRange comes after that, because it
 * measures the points against the new centre and, for a circle, the new normal. The sphere shares
 * the circle's points, record and child handling but has its own fit and radius range. Count says
 * how many points to take from the queue and is brought in line with Points before a record is
 * written.
 */
#include "geometry/features/scircle.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "core/maths/fits.h"
#include "core/draw/pens.h"
#include "core/maths/transform.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

namespace {
constexpr int MaxRecordPoints = 32767;  // what the 16-bit count holds

// Returns a copy, so the circle fit can turn the coordinates in place while the measured points
// stay as they were taken.
TMapArr<TPoint3D> CoordsOf(const TMapArr<TSPoint>& points) {
  TMapArr<TPoint3D> out(3, 0, 3);
  const TSPoint* items = points.GetItems();
  for (int k = 0; k < points.GetCount(); ++k) out.Add(items[k].Coords());
  return out;
}

TMatrix Identity4x4() {
  TMatrix m(4, 4);
  m.Identity();
  return m;
}

// Counts of the factory: the number of queued points, a default for none,
// never more than a record can hold.
int FittedCount(int n, int none) {
  if (n <= 0) return none;
  return std::min(n, MaxRecordPoints);
}
}  // namespace

// Compares axis by axis, not by distance: two points that are each just under GeomEpsilon apart in
// x, y and z still count as equal.
bool PointsDiffer(const TPoint3D& a, const TPoint3D& b) {
  if (std::fabs(a.x - b.x) > GeomEpsilon) return true;
  if (std::fabs(a.y - b.y) > GeomEpsilon) return true;
  return std::fabs(a.z - b.z) > GeomEpsilon;
}

// ---- TSLeastCircle ------------------------------------------------------------

TSLeastCircle::TSLeastCircle(int count)
    : TSCircle(),
      TSLeast(static_cast<short>(std::clamp(count, 0, MaxRecordPoints))),
      Points(count > 0 ? std::min(count, MaxRecordPoints) : 3, 0, 3),
      MaxRadius(-1e20f),
      MinRadius(1e20f) {}

// Count and Points can disagree: Count is set before any point has arrived, and points can be
// appended without touching it. The smaller number wins, so indexes stay inside the array; Count 5
// with three points gives 3.
int TSLeastCircle::CountedPoints() const {
  return std::clamp(static_cast<int>(Count), 0, Points.GetCount());
}

int TSLeastCircle::Fit() { return ShowQuietResult(FitQuiet()); }

TQuietResult TSLeastCircle::FitQuiet() {
  TMapArr<TPoint3D> pts = CoordsOf(Points);
  const int n = pts.GetCount();
  TPoint3D* p = pts.GetItems();
  // The centre's height is a mean over every point: summed in double, as a
  // float running total drifts by micrometres over a thousand points.
  double zsum = 0;
  for (int k = 0; k < n; ++k) zsum += p[k].z;

  // Everything goes into locals first: a failed fit changes nothing.
  TPoint3D normal = Normal;
  TMatrix turn;
  bool turned = false;
  float a = 0, b = 0, c = 0, d = 0;
  // Without a fitted plane the points are taken as they lie in XY and the old normal is kept.
  if (FitPlaneLeastSquares(pts, a, b, c, d)) {
    normal = Normalize(TPoint3D(a, b, c));
    if (PointsDiffer(normal, TPoint3D(0, 0, 1))) {
      // The angle to +Z from its sine and cosine in double: the arc cosine
      // of a float dot product is 0 for every tilt below about 3.5e-4 rad.
      const double nx = normal.x, ny = normal.y, nz = normal.z;
      const double sine = std::sqrt(nx * nx + ny * ny);
      // For the unit normal (0.6, 0, 0.8) the sine is 0.6, the angle 0.6435 rad and the axis (0,
      // 1, 0).
      const float angle = static_cast<float>(std::atan2(sine, nz));
      // The axis Z x normal, or any horizontal one for a normal along -Z.
      const TPoint3D axis = sine > 0 ? TPoint3D(static_cast<float>(-ny / sine),
                                                static_cast<float>(nx / sine), 0)
                                     : TPoint3D(1, 0, 0);
      turn = MatrixRotateAxis(axis, -angle);  // the normal onto +Z
      // The sum starts again because the centre's height is now needed in the turned frame.
      zsum = 0;
      for (int k = 0; k < n; ++k) {
        p[k] = TransformPoint(p[k], turn);
        zsum += p[k].z;
      }
      turned = true;
    }
  }
  float cx = 0, cy = 0, r = 0;
  bool ok = FitCircleLeastSquares(pts, cx, cy, r) == 1;
  TPoint3D centre(cx, cy, n > 0 ? static_cast<float>(zsum / n) : 0.0f);
  // The centre was found in the turned frame and goes back through the inverse; ok is handed over
  // again here, so a turn that cannot be inverted fails the whole fit.
  if (ok && turned) {
    const TMatrix back = InverseOf(turn, &ok);
    centre = TransformPoint(centre, back);
  }
  if (!ok) return TQuietResult::Failed(qtCircleFit);
  Normal = normal;
  Centre = centre;
  Radius = r;
  CalcRadiusRange();
  return TQuietResult{UpdateForm(), 0};
}

int TSLeastCircle::TakePoints(TSolidInputs& in) { return TakeQueuedPoints(Points, Count, *this, in); }

int TSLeastCircle::GetType() { return siLEASTCIRCLE; }

int TSLeastCircle::Measure(TSolidInputs& in) {
  const int r = TakePoints(in);
  return r == 1 ? Fit() : r;
}

int TSLeastCircle::GetInputCount() { return SolidMinInputs[smiCircle]; }

std::string TSLeastCircle::GetValueName(int i) {
  switch (i) {
    case 6: return LoadStr(9511);
    case 7: return LoadStr(9512);
    case 8: return LoadStr(9513);
    case 9: return LoadStr(9514);
    default: return TSCircle::GetValueName(i);
  }
}

std::string TSLeastCircle::GetValueFormat(int i) {
  return i == 6 ? std::string("%.0f") : SharedValueFormat();
}

long double TSLeastCircle::GetValue(int i) {
  switch (i) {
    case 6: return Points.GetCount();
    case 7: return GetMaxRadius();
    case 8: return GetMinRadius();
    case 9: return static_cast<long double>(GetMaxRadius()) - GetMinRadius();
    default: return i < 6 ? TSCircle::GetValue(i) : 0;
  }
}

int TSLeastCircle::GetValueCount() { return 10; }

void TSLeastCircle::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  {
    TSolidPenSwap swap(spNormal, SolidPens[spGreen]);
    TSPoint* items = Points.GetItems();
    for (int k = 0; k < Points.GetCount(); ++k) items[k].TSPoint::Draw(canvas);
  }
  TSCircle::Draw(canvas);
}

void TSLeastCircle::DrawMap(TSolidMap* map) {
  if (!map) return;
  TSCircle::DrawMap(map);
  TSolidMap::TPartsOf parts(map, this);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) items[k].DrawMap(map);
}

void TSLeastCircle::DrawGL() {
  GLPenColor(*SolidPens[spGreen]);
  glBegin(GL_POINTS);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) glVertex3fv(AsVertex(items[k].Coords()));
  glEnd();
  TSCircle::DrawGL();
}

TSolid* TSLeastCircle::Clone() { return new TSLeastCircle(*this); }

int TSLeastCircle::Save(std::ostream& os) {
  const int n = Points.GetCount();
  if (n > MaxRecordPoints) return 0;
  // Renewed from the array first, since LoadRecord reads exactly as many point records as this
  // field says.
  Count = static_cast<short>(n);
  if (TSCircle::Save(os) != 1) return 0;
  RecWriteI16(os, Count);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k)
    if (items[k].Save(os) != 1) return 0;
  return os ? 1 : 0;
}

// Reads everything into locals and touches the members only after the last point has been read, so
// each return of false leaves the circle as it was.
bool TSLeastCircle::LoadRecord(std::istream& is) {
  TSPoint centre;
  float radius = 0;
  int16_t count = 0;
  if (!ReadCircleRecord(is, centre, radius) || !RecReadI16(is, count)) return false;
  if (!RecCountFits(is, count, PointRecordBytes, MaxRecordPoints)) return false;
  TMapArr<TSPoint> points(count > 0 ? count : 3, 0, 3);
  for (int k = 0; k < count; ++k) {
    TSPoint p;
    if (p.Load(is) != 1) return false;
    // Every part in the circle's unit, so that one conversion of the
    // circle converts every part once and correctly.
    p.SetUnit(centre.LengthUnit, p.DecimalDegrees);
    if (points.Add(p) == 0) return false;
  }
  // A circle record has no header of its own: its unit is its centre's.
  LengthUnit = centre.LengthUnit;
  DecimalDegrees = centre.DecimalDegrees;
  Centre = centre;
  Radius = radius;
  // The record gives back only centre and radius, so the circle starts parallel to XY; a refit in
  // Load finds the tilt again from the points.
  Normal = TPoint3D(0, 0, 1);
  Plane = Identity4x4();
  UpdateImplicit();
  Count = count;
  Points = points;
  return true;
}

int TSLeastCircle::Load(std::istream& is) {
  if (!LoadRecord(is)) return 0;
  // Constructions store their input circles without the measured points:
  // with nothing to refit, the stored circle stands, and no box is shown
  // while a document is read.
  if (CountedPoints() >= 3) Fit();
  // Also needed when Fit was skipped or failed: the range would otherwise still belong to the data
  // from before the load.
  CalcRadiusRange();
  return 1;
}

void TSLeastCircle::Transform(const TMatrix& m) {
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) items[k].Transform(m);
  TSCircle::Transform(m);
}

int TSLeastCircle::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // Taken while LengthUnit still holds the old unit, ahead of the base call at the end. Going to a
  // unit ten times as large, a MaxRadius of 50 becomes 5.
  const long double f = UnitFactor(LengthUnit, unit);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) items[k].SetUnit(unit, decimalDegrees);
  if (f != 1.0L) {
    MaxRadius = static_cast<float>(MaxRadius * f);
    MinRadius = static_cast<float>(MinRadius * f);
  }
  return TSCircle::SetUnit(unit, decimalDegrees);
}

TPoint3D TSLeastCircle::GetMaxCorner() {
  TPoint3D m(-1e20f, -1e20f, -1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) m = MaxPoint(m, items[k].Coords());
  // The radius is added along all three axes whatever the tilt, so the box may be larger than the
  // circle: centre z 5 and radius 2 reach up to 7 even for a flat circle.
  return MaxPoint(m, Centre.Coords() + TPoint3D(Radius, Radius, Radius));
}

TPoint3D TSLeastCircle::GetMinCorner() {
  TPoint3D m(1e20f, 1e20f, 1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < CountedPoints(); ++k) m = MinPoint(m, items[k].Coords());
  return MinPoint(m, Centre.Coords() + TPoint3D(-Radius, -Radius, -Radius));
}

int TSLeastCircle::RegisterChild(int i) {
  if (i == 0) return Register();
  if (i == 1) return TSCircle::RegisterChild(1);
  // Point k of the array is child k + 2, the same numbering IndexOfChild returns.
  if (i >= 2 && i - 2 < Points.GetCount()) return Points.GetItems()[i - 2].RegisterChild(0);
  return 0;
}

int TSLeastCircle::IndexOfChild(const void* p) {
  const int k = TSCircle::IndexOfChild(p);
  if (k) return k;
  Count = static_cast<short>(std::min(Points.GetCount(), MaxRecordPoints));
  const TSPoint* items = Points.GetItems();
  // The comparison is made on TSolid addresses, because a base part need not start at the same
  // address as the whole object.
  for (int j = 0; j < Points.GetCount(); ++j)
    if (p == static_cast<const TSolid*>(&items[j])) return 2 + j;
  return 0;
}

int TSLeastCircle::GetChildCount() { return 1 + Points.GetCount(); }

float TSLeastCircle::GetMaxRadius() { return MaxRadius; }

float TSLeastCircle::GetMinRadius() { return MinRadius; }

void TSLeastCircle::CalcRadiusRange() {
  // In the circle's plane: the part of each point's offset along the normal
  // is taken off, so a true circle in a tilted plane has no roundness error.
  // For the normal (0, 0, 1) this is the distance in the XY projection.
  const TPoint3D n = Normal;
  float max = -1e20f, min = 1e20f;
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) {
    const long double vx = static_cast<long double>(items[k].x) - Centre.x;
    const long double vy = static_cast<long double>(items[k].y) - Centre.y;
    const long double vz = static_cast<long double>(items[k].z) - Centre.z;
    // Normal must have unit length for this to be the offset along it. With centre (0, 0, 0),
    // normal (0, 0, 1) and a point (3, 4, 2), along is 2, what remains is (3, 4, 0) and the
    // distance is 5.
    const long double along = vx * n.x + vy * n.y + vz * n.z;
    const long double wx = vx - along * n.x, wy = vy - along * n.y, wz = vz - along * n.z;
    const float d = static_cast<float>(std::sqrt(wx * wx + wy * wy + wz * wz));
    if (d > max) max = d;
    if (!(d >= min)) min = d;
  }
  MaxRadius = max;
  MinRadius = min;
}

// ---- TSCircleP3 ---------------------------------------------------------------

int TSCircleP3::GetType() { return siCIRCLEP3; }

int TSCircleP3::GetInputCount() { return 3; }

// Ends before the point count and radius range that the base class offers at 6 to 9.
int TSCircleP3::GetValueCount() { return 6; }

TSolid* TSCircleP3::Clone() { return new TSCircleP3(*this); }

// ---- TSSphere -----------------------------------------------------------------

int TSSphere::Fit() { return ShowQuietResult(FitQuiet()); }

TQuietResult TSSphere::FitQuiet() {
  const TMapArr<TPoint3D> pts = CoordsOf(Points);
  float cx = 0, cy = 0, cz = 0, r = 0;
  // A sphere has no plane, so the points are fitted without turning, and Normal stays untouched.
  if (FitSphereLeastSquares(pts, cx, cy, cz, r) != 1) return TQuietResult::Failed(qtSphereFit);
  Centre = TPoint3D(cx, cy, cz);
  Radius = r;
  CalcRadiusRange();
  return TQuietResult{UpdateForm(), 0};
}

int TSSphere::GetType() { return siSPHERE; }

// Fit is not virtual, so the inherited Measure would fit a circle; repeating it here reaches the
// sphere's own Fit.
int TSSphere::Measure(TSolidInputs& in) {
  const int r = TakePoints(in);
  return r == 1 ? Fit() : r;
}

int TSSphere::GetInputCount() { return SolidMinInputs[smiSphere]; }

void TSSphere::DrawGL() {
  GLPenColor(*SolidPens[spGreen]);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) items[k].TSPoint::DrawGL();
  GLPenColor(*SolidPens[spBlue]);
  Centre.DrawGL();
  GLPenColor(FeaturePen(*this));
  GLUquadric* q = gluNewQuadric();
  // Leaves before the matrix is moved, so the shift below is always undone by its opposite.
  if (!q) return;
  glTranslatef(Centre.x, Centre.y, Centre.z);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricNormals(q, GLU_SMOOTH);
  gluSphere(q, Radius, 25, 25);
  glTranslatef(-Centre.x, -Centre.y, -Centre.z);
  gluDeleteQuadric(q);
}

TSolid* TSSphere::Clone() { return new TSSphere(*this); }

int TSSphere::Load(std::istream& is) {
  if (!LoadRecord(is)) return 0;
  // A stored sphere is refitted as the sphere it is.
  Fit();
  // Run again because a failed Fit leaves the range of the former sphere, while centre and radius
  // are already the stored ones.
  CalcRadiusRange();
  return 1;
}

void TSSphere::CalcRadiusRange() {
  float max = -1e20f, min = 1e20f;
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) {
    const float d = (items[k].Coords() - Centre.Coords()).Length();
    if (d > max) max = d;
    if (!(d >= min)) min = d;
  }
  MaxRadius = max;
  MinRadius = min;
}

// ---- the factory --------------------------------------------------------------

TSLeastCircle* FindSolidMemoryLeastCircle(int n, bool remove) {
  return FindSolidMemory<TSLeastCircle>(n, remove);
}

TSLeastCircle* FindSolidMemoryLeastCircle(TSolidGroup& memory, int n, bool remove) {
  return FindSolidMemory<TSLeastCircle>(memory, n, remove);
}

bool TSLeastCircle::DrawNumber(TWorldCanvas* canvas, int number) {
  // The canvas must be given; with fewer than two points nothing is written and the answer is
  // still true.
  if (Points.GetCount() > 1) canvas->TextOut(Points.At(1), std::to_string(number).c_str());
  return true;
}

void RegisterSCircleSolids(TSolidCreators& types) {
  // The defaults 3 and 4 are the fewest points that determine a circle and a sphere; siCIRCLEP3
  // ignores the count.
  types.Set(siLEASTCIRCLE,
                    [](int n) -> TSolid* { return new TSLeastCircle(FittedCount(n, 3)); });
  types.Set(siCIRCLEP3, [](int) -> TSolid* { return new TSCircleP3(); });
  types.Set(siSPHERE, [](int n) -> TSolid* { return new TSSphere(FittedCount(n, 4)); });
}

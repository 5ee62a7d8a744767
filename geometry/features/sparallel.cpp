/*
 * Compares two least-squares lines: how far apart they lie, their angle, and how far that angle is
 * from a right angle. TakeLines gets both lines from the picked features or from queued points,
 * and CalcParallel measures the points of each line against the other. TSIILineAng extends this
 * with a reference line through the centre of the second line's points, turned by a given angle
 * from the first, and measures the second line's points against it. Its CalcInclination runs
 * CalcParallel first, so the base results are current as well. Results are stored, and loading
 * recomputes them from the two lines.
 */
#include "geometry/features/sparallel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <istream>
#include <ostream>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/construction.h"
#include "geometry/base/solidinputs.h"
#include "geometry/features/primitives.h"
#include "geometry/features/smidpoint.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

using namespace construction;

namespace {

// Segments of the curve of each line.
constexpr int LineSegments = 200;

// The minimum point count is the same table entry GetInputCount doubles, so the announced number
// of inputs and the lines built from them agree.
TSLeastLine NewLine() { return TSLeastLine(SolidMinInputs[smiLine], LineSegments); }

// Largest, smallest and summed XY distance of points from a line.
struct TDistances {
  // Starting values are reversed on purpose: the first distance added replaces both. They would
  // survive if no point were added, so callers check the point counts beforehand.
  float Largest = -1e20f;
  float Smallest = 1e20f;
  long double Sum = 0;
};

// The distance of each point from the line, as the point-to-line
// construction measures it (V, in the XY plane).
void AddDistances(const TMapArr<TSPoint>& points, const TSLine& line, TDistances& d) {
  // One probe serves the whole loop, as CalcFootPoint recomputes its results for every new Point.
  // Totals are added to d and not reset, which lets a caller combine several passes.
  TSMidPLin probe;
  // Only the ends of the line matter; a copy of its whole point list per
  // point would make the run quadratic.
  probe.Line = TSLine(line.Start, line.End);
  const TSPoint* items = points.GetItems();
  for (int k = 0; k < points.GetCount(); ++k) {
    probe.Point = items[k];
    // The status is not needed: for a line of zero length the foot is its start, and V becomes the
    // distance to that point.
    probe.CalcFootPoint();
    const float v = probe.V;
    d.Sum += v;
    d.Largest = std::max(d.Largest, v);
    d.Smallest = std::min(d.Smallest, v);
  }
}

std::string LengthText(float v) { return FormatValue("%.5f", v); }

// Children numbered after the members: the first member's, then the next
// member's, and so on.
int RegisterMemberChild(int k, std::initializer_list<TSolid*> members) {
  // k counts from 1; 0 would register the first member itself. With members of 2 and 4 children, k
  // = 5 passes the first two and becomes child 3 of the second member.
  for (TSolid* m : members) {
    const int n = m->GetChildCount();
    if (k <= n) return m->RegisterChild(k);
    k -= n;
  }
  return 0;
}

// Reverse of RegisterMemberChild, valid just when both get the members in the same order. 0 means
// not found.
int IndexOfMemberChild(const void* p, std::initializer_list<TSolid*> members) {
  int before = 0;
  for (TSolid* m : members) {
    const int k = m->IndexOfChild(p);
    if (k > 0) return before + k;
    before += m->GetChildCount();
  }
  return 0;
}

}  // namespace

// ---- TSIILine -----------------------------------------------------------------

TSIILine::TSIILine()
    : First(NewLine()),
      Second(NewLine()),
      Mean(0),
      Largest(0),
      Smallest(0),
      Parallelism(0.0f, auRAD),
      Perpendicularity(0.0f, auRAD) {}

TSIILine::~TSIILine() = default;

int TSIILine::GetType() { return siIILINE; }

int TSIILine::TakeLines(TSolidInputs& in) {
  // The lines are copied and stay in the picked features. Both must be there: with a single picked
  // line, the two are measured from the queue instead.
  TSLeastLine* a = FindSolidMemoryLeastLine(in.Picked(), 0, false);
  TSLeastLine* b = FindSolidMemoryLeastLine(in.Picked(), 1, false);
  if (a && b) {
    First = *a;
    Second = *b;
    return 1;
  }
  // Fresh lines, so points from an earlier measurement do not join the new ones. This also resets
  // their unit and angle format, which is why those are set afterwards.
  First = NewLine();
  Second = NewLine();
  // The queued points are in the feature's unit.
  First.LengthUnit = Second.LengthUnit = LengthUnit;
  First.DecimalDegrees = Second.DecimalDegrees = DecimalDegrees;
  int r = First.Measure(in);
  if (r == 1) r = Second.Measure(in);
  return r;
}

int TSIILine::Measure(TSolidInputs& in) {
  const int r = TakeLines(in);
  return r == 1 ? CalcParallel() : r;
}

// Counts queued points for two lines; a pair of picked lines needs none of them.
int TSIILine::GetInputCount() { return 2 * SolidMinInputs[smiLine]; }

// The lines are copied before the check on their points. When one has fewer than two, the result
// is false and the new lines stand beside the previous results.
bool TSIILine::SetLines(TSLeastLine* first, TSLeastLine* second) {
  if (!first || !second) return false;
  First = *first;
  Second = *second;
  return CalcParallel() == 1;
}

int TSIILine::CalcParallel() {
  const int n1 = First.Points.GetCount();
  const int n2 = Second.Points.GetCount();
  // Returns before any result is changed; it also keeps the division for the mean away from zero.
  if (n1 < 2 || n2 < 2) return 2;
  TDistances d;
  // Both directions go into one total. Take First from (0, 0) to (10, 0) and Second from (0, 2) to
  // (10, 4), each through its own two points: Second's points are 2 and 4 from First, First's are
  // about 1.96 and 3.92 from Second. Largest is then 4, Smallest 1.96 and Mean 11.88 / 4, about
  // 2.97.
  AddDistances(Second.Points, First, d);
  AddDistances(First.Points, Second, d);
  Mean = static_cast<float>(d.Sum / (n1 + n2));
  Largest = d.Largest;
  Smallest = d.Smallest;
  // The angle of the two lines as the intersection construction gives it.
  // Lines that are exactly parallel have an angle as well (0, or pi for
  // opposite senses); they are no error, so nothing is shown and neither the
  // queue nor the recalled lines are dropped.
  Parallelism.SetValue(AngleBetweenLines(Second, First));
  // Deviation from a right angle in radians. The inner absolute value makes the sense of rotation
  // irrelevant: 1.5 and -1.5 both give about 0.071, while 0 and pi both give pi / 2.
  Perpendicularity.SetValue(static_cast<float>(
      std::fabs(std::fabs(static_cast<double>(Parallelism.GetValue())) - 1.5707963267948966)));
  return 1;
}

// The value the tolerance verdict is based on; TSIILineAng answers with MeanOffset.
long double TSIILine::MainQuantity() { return Mean; }

std::string TSIILine::PlainValueText(int i) {
  switch (i) {
    case 0: return GetValueName(0) + LengthText(Mean);
    case 1: return GetValueName(1) + LengthText(Largest);
    case 2: return GetValueName(2) + LengthText(Smallest);
    case 3: return AngleLine(GetValueName(3), Parallelism.GetValue(), DecimalDegrees);
    case 4: return AngleLine(GetValueName(4), Perpendicularity.GetValue(), DecimalDegrees);
    default: return std::string();
  }
}

std::string TSIILine::GetValueText(int i) {
  const int n = GetValueCount();
  if (i < 0 || i >= n) return std::string();
  std::string line = PlainValueText(i);
  // The verdict goes on the last row, whichever that is: row 4 for the five values here, row 8 for
  // the nine of TSIILineAng.
  if (i == n - 1) line += ToleranceVerdict(MainQuantity());
  return line;
}

std::string TSIILine::GetValueName(int i) {
  switch (i) {
    case 0: return LoadStr(9535);
    case 1: return LoadStr(9536);
    case 2: return LoadStr(9537);
    case 3: return LoadStr(9538);
    case 4: return LoadStr(9539);
    default: return std::string();
  }
}

std::string TSIILine::GetValueFormat(int) { return SharedValueFormat(); }

// The two angles are returned in radians, as stored.
long double TSIILine::GetValue(int i) {
  switch (i) {
    case 0: return Mean;
    case 1: return Largest;
    case 2: return Smallest;
    case 3: return Parallelism.GetValue();
    case 4: return Perpendicularity.GetValue();
    default: return 0;
  }
}

int TSIILine::GetValueCount() { return 5; }

void TSIILine::Draw(TWorldCanvas* canvas) {
  // The feature has no shape besides its two lines, so with constituents switched off nothing is
  // drawn.
  if (!canvas || !GetSolidDrawConstituents()) return;
  // The lines are copies with a State of their own; without this they would not follow the state
  // of the feature.
  First.State = Second.State = State;
  First.Draw(canvas);
  Second.Draw(canvas);
}

void TSIILine::DrawMap(TSolidMap* map) {
  if (!map || !GetSolidDrawConstituents()) return;
  First.DrawMap(map);
  Second.DrawMap(map);
}

void TSIILine::DrawGL() {
  if (!GetSolidDrawConstituents()) return;
  First.State = Second.State = State;
  First.DrawGL();
  Second.DrawGL();
}

TSolid* TSIILine::Clone() { return new TSIILine(*this); }

int TSIILine::Save(std::ostream& os) {
  return SaveParts(os, TSolid::Save(os), First, Second);
}

bool TSIILine::ReadLines(std::istream& is, TSolid& header, TSLeastLine& first,
                         TSLeastLine& second) {
  // Same sequence as in Save. The caller passes locals, so a false result leaves the feature as it
  // was.
  if (header.Load(is) != 1 || first.Load(is) != 1 || second.Load(is) != 1) return false;
  // Each line needs two points to measure anything against.
  if (first.Points.GetCount() < 2 || second.Points.GetCount() < 2) return false;
  // Conversion waits until the header is known, because its unit is the one both lines are brought
  // to.
  ToUnitOf(first, header);
  ToUnitOf(second, header);
  return true;
}

int TSIILine::Load(std::istream& is) {
  TSolid header;
  TSLeastLine first = NewLine(), second = NewLine();
  if (!ReadLines(is, header, first, second)) return 0;
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  First = first;
  Second = second;
  // The status can be ignored: ReadLines has already refused lines with fewer than two points, the
  // one case CalcParallel rejects.
  CalcParallel();
  return 1;
}

void TSIILine::Transform(const TMatrix& m) {
  First.Transform(m);
  Second.Transform(m);
}

int TSIILine::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // Must precede the base call, which changes LengthUnit. The three distances are scaled here; the
  // angles do not depend on the unit.
  const long double f = UnitFactor(LengthUnit, unit);
  First.SetUnit(unit, decimalDegrees);
  Second.SetUnit(unit, decimalDegrees);
  Mean = static_cast<float>(Mean * f);
  Largest = static_cast<float>(Largest * f);
  Smallest = static_cast<float>(Smallest * f);
  return TSolid::SetUnit(unit, decimalDegrees);
}

TPoint3D TSIILine::GetMaxCorner() {
  const TPoint3D m = MaxPoint(TPoint3D(-1e20f, -1e20f, -1e20f), First.GetMaxCorner());
  return MaxPoint(m, Second.GetMaxCorner());
}

TPoint3D TSIILine::GetMinCorner() {
  const TPoint3D m = MinPoint(TPoint3D(1e20f, 1e20f, 1e20f), First.GetMinCorner());
  return MinPoint(m, Second.GetMinCorner());
}

int TSIILine::RegisterChild(int i) {
  switch (i) {
    case 0: return Register();
    case 1: return First.RegisterChild(0);
    case 2: return Second.RegisterChild(0);
    // Numbers above 2 continue into the lines' own children. If First has two, i = 3 is its child
    // 1 and i = 5 is child 1 of Second.
    default: return i > 2 ? RegisterMemberChild(i - 2, {&First, &Second}) : 0;
  }
}

int TSIILine::IndexOfChild(const void* p) {
  if (!p) return 0;
  if (p == static_cast<const TSolid*>(&First)) return 1;
  if (p == static_cast<const TSolid*>(&Second)) return 2;
  const int k = IndexOfMemberChild(p, {&First, &Second});
  return k > 0 ? 2 + k : 0;
}

int TSIILine::GetChildCount() { return First.GetChildCount() + Second.GetChildCount() + 2; }

// Index 1 asks for a second least-squares line, since both are needed.
bool TSIILine::CanBuildFromMemory() { return FindSolidMemoryLeastLine(1, false) != nullptr; }

// ---- TSIILineAng ----------------------------------------------------------------

TSIILineAng::TSIILineAng()
    : MeanOffset(0), LargestOffset(0), SmallestOffset(0), Tilt(0.0f, auRAD) {}

TSIILineAng::~TSIILineAng() = default;

int TSIILineAng::GetType() { return siIILINEANG; }

int TSIILineAng::Measure(TSolidInputs& in) {
  const int r = TakeLines(in);
  // Has to be set before CalcInclination, which turns the reference line by it. It is stored even
  // if the lines could not be taken.
  Tilt.SetValue(GetInputAngle());
  return r == 1 ? CalcInclination() : r;
}

bool TSIILineAng::SetLines(TSLeastLine* first, TSLeastLine* second) {
  if (!first || !second) return false;
  First = *first;
  Second = *second;
  // Uses the Tilt already held by the feature, unlike Measure, which fetches a new one.
  return CalcInclination() == 1;
}

int TSIILineAng::CalcInclination() {
  const int n1 = First.Points.GetCount();
  const int n2 = Second.Points.GetCount();
  if (n1 < 2 || n2 < 2) return 2;
  // Refreshes the five base values, which are shown together with the offsets.
  const int r = CalcParallel();
  if (r != 1) return r;
  const TSPoint* items = Second.Points.GetItems();
  long double sx = 0, sy = 0, sz = 0;
  // Summed in long double, so that many large coordinates lose little before the division by n2.
  for (int k = 0; k < n2; ++k) sx += items[k].x, sy += items[k].y, sz += items[k].z;
  const TPoint3D g(static_cast<float>(sx / n2), static_cast<float>(sy / n2),
                   static_cast<float>(sz / n2));
  // First's full start-to-end vector, turned about Z. It is laid off to both sides of the centre,
  // making the reference line twice as long as First. With First from (0, 0) to (10, 0), no tilt
  // and Second's points (0, 2) and (10, 4), the centre is (5, 3), the line runs from (-5, 3) to
  // (15, 3), and both offsets are 1.
  const TPoint3D d =
      TransformPoint(First.End.Coords() - First.Start.Coords(), MatrixRotateZ(Tilt.GetValue()));
  {
    // The reference line and its ends are lengths of this feature.
    TDefaultUnitScope unit(LengthUnit);
    Reference = TSLine(TSPoint(g - d), TSPoint(g + d));
  }
  TDistances off;
  // Just Second's points are measured, hence the division by n2 and not by the total of both
  // lines.
  AddDistances(Second.Points, Reference, off);
  MeanOffset = static_cast<float>(off.Sum / n2);
  LargestOffset = off.Largest;
  SmallestOffset = off.Smallest;
  return 1;
}

long double TSIILineAng::MainQuantity() { return MeanOffset; }

std::string TSIILineAng::PlainValueText(int i) {
  switch (i) {
    case 5: return AngleLine(GetValueName(5), Tilt.GetValue(), DecimalDegrees);
    case 6: return GetValueName(6) + LengthText(MeanOffset);
    // Smallest comes before largest here, the reverse of rows 1 and 2. Text, name and value
    // functions must keep to the same order.
    case 7: return GetValueName(7) + LengthText(SmallestOffset);
    case 8: return GetValueName(8) + LengthText(LargestOffset);
    default: return TSIILine::PlainValueText(i);
  }
}

std::string TSIILineAng::GetValueName(int i) {
  switch (i) {
    case 5: return LoadStr(11010);
    case 6: return LoadStr(11011);
    case 7: return LoadStr(11012);
    case 8: return LoadStr(11013);
    default: return TSIILine::GetValueName(i);
  }
}

long double TSIILineAng::GetValue(int i) {
  switch (i) {
    case 5: return Tilt.GetValue();
    case 6: return MeanOffset;
    case 7: return SmallestOffset;
    case 8: return LargestOffset;
    default: return TSIILine::GetValue(i);
  }
}

int TSIILineAng::GetValueCount() { return 9; }

void TSIILineAng::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  TSIILine::Draw(canvas);
  // Drawn even when constituents are off, as that switch is tested inside the base call and ends
  // just that.
  Reference.Draw(canvas);
}

void TSIILineAng::DrawMap(TSolidMap* map) {
  if (!map) return;
  TSIILine::DrawMap(map);
  Reference.DrawMap(map);
}

void TSIILineAng::DrawGL() {
  TSIILine::DrawGL();
  Reference.DrawGL();
}

TSolid* TSIILineAng::Clone() { return new TSIILineAng(*this); }

int TSIILineAng::Load(std::istream& is) {
  TSolid header;
  TSLeastLine first = NewLine(), second = NewLine();
  if (!ReadLines(is, header, first, second)) return 0;
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  First = first;
  Second = second;
  // The record holds a header and two lines but no angle, so the reference line is rebuilt
  // parallel to First.
  Tilt.SetValue(0.0f);
  CalcInclination();
  return 1;
}

void TSIILineAng::Transform(const TMatrix& m) {
  TSIILine::Transform(m);
  Reference.Transform(m);
}

int TSIILineAng::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // Read before the base call at the end, for the same reason as there; Reference is converted
  // along with the offsets measured from it.
  const long double f = UnitFactor(LengthUnit, unit);
  MeanOffset = static_cast<float>(MeanOffset * f);
  LargestOffset = static_cast<float>(LargestOffset * f);
  SmallestOffset = static_cast<float>(SmallestOffset * f);
  Reference.SetUnit(unit, decimalDegrees);
  return TSIILine::SetUnit(unit, decimalDegrees);
}

int TSIILineAng::RegisterChild(int i) {
  switch (i) {
    case 0: return Register();
    case 1: return First.RegisterChild(0);
    case 2: return Second.RegisterChild(0);
    case 3: return Reference.RegisterChild(0);
    // Reference takes number 3, so nested children start at 4 here and not at 3 as in the base.
    // IndexOfChild uses the same shift.
    default: return i > 3 ? RegisterMemberChild(i - 3, {&First, &Second, &Reference}) : 0;
  }
}

int TSIILineAng::IndexOfChild(const void* p) {
  if (!p) return 0;
  if (p == static_cast<const TSolid*>(&First)) return 1;
  if (p == static_cast<const TSolid*>(&Second)) return 2;
  if (p == static_cast<const TSolid*>(&Reference)) return 3;
  const int k = IndexOfMemberChild(p, {&First, &Second, &Reference});
  return k > 0 ? 3 + k : 0;
}

// One more than the numbered elements, as the count has always been.
int TSIILineAng::GetChildCount() { return First.GetChildCount() + Second.GetChildCount() + 6; }

// The number is drawn twice, at the start of the first line and the end of the second.
bool TSIILine::DrawNumber(TWorldCanvas* canvas, int number) {
  DrawSolidNumber(canvas, &First.Start, number);
  DrawSolidNumber(canvas, &Second.End, number);
  return true;
}

// The creators ignore their int argument; the caller owns the new feature.
void RegisterSParallelSolids(TSolidCreators& types) {
  types.Set(siIILINE, [](int) -> TSolid* { return new TSIILine(); });
  types.Set(siIILINEANG, [](int) -> TSolid* { return new TSIILineAng(); });
}

/*
 * Keeps a straight line as two end points and derives its length, its XY length and the XY
 * equation A*x + B*y = C from them. Points holds separate copies of the measured points: the first
 * equals Start and the last equals End, and whatever moves or converts the ends must do the same
 * to the copies, because Save writes Points and Load takes the ends back from it. ComputeForm does
 * the arithmetic; UpdateFormQuiet guards it against coinciding ends, and UpdateForm adds the
 * message.
 */
#include "geometry/features/sline.h"

#include <GL/gl.h>

#include <cmath>
#include <istream>
#include <ostream>
#include <vector>

#include "core/maths/matrix.h"
#include "core/draw/pens.h"
#include "core/draw/worldcanvas.h"
#include "geometry/base/dxf.h"
#include "geometry/base/solidcreators.h"
#include "geometry/base/solidmap.h"
#include "platform/strings/strings.h"

namespace {
// The largest count a 16-bit count field holds.
constexpr int MaxRecordPoints = 32767;
}  // namespace

TSLine::TSLine() : Points(2, 0, 2), Length(0), ProjLength(0), A(0), B(0), C(0) {}

// Builds silently: ends no farther apart than GeomEpsilon leave both lengths 0 and the preset A =
// 1, B = 0, C = 1, with no message.
TSLine::TSLine(const TSPoint& p1, const TSPoint& p2)
    : Start(p1), End(p2), Points(2, 0, 2), Length(0), ProjLength(0), A(1), B(0), C(1) {
  Points.Add(Start);
  Points.Add(End);
  if ((End.Coords() - Start.Coords()).Length() > GeomEpsilon) ComputeForm();
}

// Picks two points on a*x + b*y = c; a and b must not both be near zero. UpdateForm then derives
// the coefficients anew, so they may be a multiple of those given: 1, 2, 4 gives the points (4, 0)
// and (0, 2), hence A = -2, B = -4, C = -8.
TSLine::TSLine(float a, float b, float c)
    : Points(2, 0, 2), Length(0), ProjLength(0), A(a), B(b), C(c) {
  const float e = GeomEpsilon;
  if (std::fabs(a) <= e) {
    Start = TPoint3D(0, c / b, 0);
    End = TPoint3D(1, c / b, 0);
  } else if (std::fabs(b) <= e) {
    Start = TPoint3D(c / a, 0, 0);
    // The axis intercepts serve only while c is not near zero; otherwise both would fall on the
    // origin.
    End = TPoint3D(c / a, 1, 0);
  } else if (std::fabs(c) >= e) {
    Start = TPoint3D(c / a, 0, 0);
    End = TPoint3D(0, c / b, 0);
  } else {
    Start = TPoint3D(-b / a, 1, 0);
    End = TPoint3D(1, -a / b, 0);
    // For a = -b (the line x = y) both points fall on (1, 1); the origin
    // lies on every line through it, so it serves as the other point.
    if (std::fabs(Start.x - End.x) <= e && std::fabs(Start.y - End.y) <= e) Start = TPoint3D(0, 0, 0);
  }
  Points.Add(Start);
  Points.Add(End);
  UpdateForm();
}

// Start (1, 2) and End (4, 6) at equal z give Length 5, A = -4, B = 3 and C = 2. C is computed
// last because it uses A and B. For a line parallel to Z, A, B, C and ProjLength all become 0.
void TSLine::ComputeForm() {
  Length = (End.Coords() - Start.Coords()).Length();
  const long double dx = static_cast<long double>(End.x) - Start.x;
  const long double dy = static_cast<long double>(End.y) - Start.y;
  ProjLength = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  A = Start.y - End.y;
  B = End.x - Start.x;
  C = static_cast<float>(static_cast<long double>(Start.x) * A +
                         static_cast<long double>(Start.y) * B);
}

// A failure that carries a text is shown and also empties the feature memory; one with text 0 just
// passes its status on.
int ShowLineResult(const TQuietResult& r) {
  if (!r.Ok() && r.TextId != 0) {
    ShowQuietResult(r);
    ClearSolidMemory();
  }
  return r.Status;
}

int TSLine::UpdateForm() { return ShowLineResult(UpdateFormQuiet()); }

TQuietResult TSLine::UpdateFormQuiet() {
  const float length = (End.Coords() - Start.Coords()).Length();
  // Written as a negated >= so that a length that is not a number fails too. On failure both
  // lengths are still updated, but A, B and C keep their earlier values.
  if (!(length >= 1e-10f)) {
    Length = length;
    const long double dx = static_cast<long double>(End.x) - Start.x;
    const long double dy = static_cast<long double>(End.y) - Start.y;
    ProjLength = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    return TQuietResult::Failed(9610);
  }
  ComputeForm();
  return TQuietResult::Done();
}

int TSLine::GetType() { return siLINE; }

int TSLine::Measure(TSolidInputs& in) {
  // The queued points are in the line's unit.
  Start.LengthUnit = End.LengthUnit = LengthUnit;
  int r = Start.Measure(in);
  if (r != 1) return r;
  r = End.Measure(in);
  if (r != 1) return r;
  // Reached only when both points were obtained, so a failed second point adds nothing to Points,
  // though Start is already replaced.
  Points.Add(Start);
  Points.Add(End);
  return UpdateForm();
}

int TSLine::GetInputCount() { return 2; }

std::string TSLine::GetValueText(int i) {
  const int n = GetValueCount();
  if (i < 0 || i >= n) return std::string();
  // The coordinate differences go through a temporary point so that they get the same text as
  // point coordinates.
  if (i < 3) {
    TSPoint d(static_cast<float>(GetValue(0)), static_cast<float>(GetValue(1)),
              static_cast<float>(GetValue(2)));
    return d.GetValueText(i);
  }
  std::string line = BaseValueText(i);
  // Judges the spatial Length, although the last row shows the projected one.
  if (i == n - 1) line += ToleranceVerdict(Length);
  return line;
}

std::string TSLine::GetValueName(int i) {
  switch (i) {
    case 0: return "X ";
    case 1: return "Y ";
    case 2: return "Z ";
    case 3: return LoadStr(9450);
    case 4: return LoadStr(9451);
    default: return std::string();
  }
}

std::string TSLine::GetValueFormat(int) { return SharedValueFormat(); }

long double TSLine::GetValue(int i) {
  switch (i) {
    case 0: return std::fabs(End.x - Start.x);
    case 1: return std::fabs(End.y - Start.y);
    case 2: return std::fabs(End.z - Start.z);
    case 3: return Length;
    case 4: return ProjLength;
    default: return 0;
  }
}

int TSLine::GetValueCount() { return 5; }

void TSLine::Draw(TWorldCanvas* canvas) {
  if (!canvas) return;
  canvas->SetPen(*SolidPens[spConstruction]);
  Start.Draw(canvas);
  End.Draw(canvas);
  canvas->RestorePen();
  canvas->SetPen(FeaturePen(*this));
  canvas->MoveTo(Start.Coords());
  canvas->LineTo(End.Coords());
  canvas->RestorePen();
}

void TSLine::DrawMap(TSolidMap* map) {
  if (!map) return;
  map->MarkPoint(Start.x, Start.y, Start.z, this);
  const TPoint3D d = End.Coords() - Start.Coords();
  for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
    const TPoint3D p = Start.Coords() + t * d;
    map->MarkPoint(p.x, p.y, p.z, this);
  }
  TSolidMap::TPartsOf parts(map, this);
  Start.DrawMap(map);
  End.DrawMap(map);
}

void TSLine::DrawGL() {
  GLPenColor(*SolidPens[spConstruction]);
  Start.DrawGL();
  End.DrawGL();
  GLPenColor(FeaturePen(*this));
  glBegin(GL_LINE_STRIP);
  glVertex3fv(AsVertex(Start.Coords()));
  glVertex3fv(AsVertex(End.Coords()));
  glEnd();
}

TSolid* TSLine::Clone() { return new TSLine(*this); }

int TSLine::Save(std::ostream& os) {
  const int n = Points.GetCount();
  // Tested before anything is written, so a refused line leaves no partial record in the stream.
  if (n > MaxRecordPoints) return 0;
  TSolid::Save(os);
  if (n < 2) {
    // A line that never got its points still stores a readable record.
    RecWriteI16(os, 2);
    if (Start.Save(os) != 1 || End.Save(os) != 1) return 0;
    return os ? 1 : 0;
  }
  RecWriteI16(os, n);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < n; ++k)
    if (items[k].Save(os) != 1) return 0;
  return os ? 1 : 0;
}

bool TSLine::ReadRecord(std::istream& is, TSolid& header, TMapArr<TSPoint>& points) {
  int16_t n = 0;
  if (header.Load(is) != 1 || !RecReadI16(is, n)) return false;
  // Start and end are read whatever the count says, so fewer than two
  // points can only be a damaged record.
  if (n < 2 || !RecCountFits(is, n, PointRecordBytes, MaxRecordPoints)) return false;
  // Any point that cannot be read or stored fails the whole record; Load passes in a local array,
  // so its line is still untouched then.
  for (int k = 0; k < n; ++k) {
    TSPoint p;
    if (p.Load(is) != 1) return false;
    // Every part of the line in the line's unit, so that converting the
    // line converts each part once and correctly.
    p.SetUnit(header.LengthUnit, p.DecimalDegrees);
    if (points.Add(p) == 0) return false;
  }
  return true;
}

int TSLine::Load(std::istream& is) {
  TSolid header;
  TMapArr<TSPoint> read(2, 0, 2);
  if (!ReadRecord(is, header, read)) return 0;
  LengthUnit = header.LengthUnit;
  DecimalDegrees = header.DecimalDegrees;
  const TSPoint* items = read.GetItems();
  const int n = read.GetCount();
  Points.Clear();
  Start = items[0];
  Points.Add(Start);
  End = items[1];
  Points.Add(End);
  // AddPoint moves End along, so a record of four points ends with End on the fourth, and
  // UpdateForm below measures from first to last.
  for (int k = 2; k < n; ++k) AddPoint(items[k]);
  // A stored line whose ends coincide is kept, as it always was; the
  // message tells the operator.
  UpdateForm();
  return 1;
}

void TSLine::Transform(const TMatrix& m) {
  Start.Transform(m);
  End.Transform(m);
  TSPoint* items = Points.GetItems();
  // The items are copies of the ends, so they need the same transform, or the next Save would
  // store the old position.
  for (int k = 0; k < Points.GetCount(); ++k) items[k].Transform(m);
}

int TSLine::SetUnit(tagLengthUnit unit, short decimalDegrees) {
  // Taken before the base class is given the new unit. With f = 0.1, Length 50 becomes 5, while C
  // = 200 becomes 2.
  const long double f = UnitFactor(LengthUnit, unit);
  Start.SetUnit(unit, decimalDegrees);
  End.SetUnit(unit, decimalDegrees);
  TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) items[k].SetUnit(unit, decimalDegrees);
  if (f != 1.0L) {
    Length = static_cast<float>(Length * f);
    ProjLength = static_cast<float>(ProjLength * f);
    // A and B are differences of coordinates, C a product of two.
    A = static_cast<float>(A * f);
    B = static_cast<float>(B * f);
    C = static_cast<float>(C * f * f);
  }
  return TSolid::SetUnit(unit, decimalDegrees);
}

int TSLine::WriteDxf(std::ostream& os) {
  DxfGroup(os, "  0", "LINE");
  DxfGroup(os, "  8", "0");
  DxfGroup(os, " 10", Start.x);
  DxfGroup(os, " 20", Start.y);
  DxfGroup(os, " 30", Start.z);
  DxfGroup(os, " 11", End.x);
  DxfGroup(os, " 21", End.y);
  DxfGroup(os, " 31", End.z);
  return 1;
}

TPoint3D TSLine::GetMaxCorner() {
  // Starts below any expected coordinate so that the first point replaces it. Start and End are
  // included as well, which gives a line with empty Points a proper box.
  TPoint3D m(-1e20f, -1e20f, -1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) m = MaxPoint(m, items[k].Coords());
  m = MaxPoint(m, Start.Coords());
  return MaxPoint(m, End.Coords());
}

TPoint3D TSLine::GetMinCorner() {
  TPoint3D m(1e20f, 1e20f, 1e20f);
  const TSPoint* items = Points.GetItems();
  for (int k = 0; k < Points.GetCount(); ++k) m = MinPoint(m, items[k].Coords());
  m = MinPoint(m, Start.Coords());
  return MinPoint(m, End.Coords());
}

int TSLine::RegisterChild(int i) {
  switch (i) {
    case 0: return Register();
    case 1: return Start.RegisterChild(0);
    case 2: return End.RegisterChild(0);
    default: return 0;
  }
}

int TSLine::IndexOfChild(const void* p) {
  if (p == static_cast<const TSolid*>(&Start)) return 1;
  if (p == static_cast<const TSolid*>(&End)) return 2;
  return 0;
}

int TSLine::GetChildCount() { return 2; }

// Leaves the lengths and A, B, C as they were; the caller runs UpdateForm after the last point, as
// Load does.
int TSLine::AddPoint(TSPoint p) {
  End = p;
  return Points.Add(p);
}

// Copies neither LengthUnit nor DecimalDegrees, so both lines should already be in the same unit.
void TSLine::AssignGeometry(const TSLine& from) {
  Start = from.Start;
  End = from.End;
  Points = from.Points;
  Length = from.Length;
  ProjLength = from.ProjLength;
  A = from.A;
  B = from.B;
  C = from.C;
}

TSLine* FindSolidMemoryLine(int n, bool remove) { return FindSolidMemory<TSLine>(n, remove); }

TSLine* FindSolidMemoryLine(TSolidGroup& memory, int n, bool remove) {
  return FindSolidMemory<TSLine>(memory, n, remove);
}

// Writes the number at the midpoint of the line; unlike Draw it needs a canvas that is not null.
bool TSLine::DrawNumber(TWorldCanvas* canvas, int number) {
  const TPoint3D a = Start, b = End;
  canvas->TextOut(TPoint3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2),
                  std::to_string(number).c_str());
  return true;
}

void RegisterSLineSolids(TSolidCreators& types) {
  types.Set(siLINE, [](int) -> TSolid* { return new TSLine(); });
}

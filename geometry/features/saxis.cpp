#include "geometry/features/saxis.h"

#include "core/maths/matrix.h"
#include "core/maths/transform.h"
#include "geometry/base/construction.h"
#include "geometry/base/solidinputs.h"
#include "geometry/features/primitives.h"
#include "geometry/base/solidcreators.h"
#include "platform/strings/strings.h"

using namespace construction;

namespace {

// Tolerance of "the point lies on an end of the line", per coordinate.
constexpr float EndTolerance = 0.00001f;

// The old axis that a measured line is laid onto.
TSLine ReferenceAxis() {
  return TSLine(TSPoint(0, 0, 0), AxisLineKind ? TSPoint(0, 1, 0) : TSPoint(1, 0, 0));
}

// Signed angle from the reference axis to the direction from a to b.
float AxisAngle(const TSLine& line) { return AngleBetweenLines(line, ReferenceAxis()); }

// Two points that coincide give no direction: an axis along them would be
// an arbitrary turn of every feature.
bool HasDirection(const TPoint3D& a, const TPoint3D& b) {
  const TPoint3D d = b - a;
  return DotProduct(d, d) >= 1e-20L;
}

// Matrix = M0 x T(-o) x Rz(-a), with the origin and angle kept beside it.
void BuildAxis(TSAxis& axis, const TSPoint& o, float a) {
  axis.Origin = o;
  axis.Angle.SetValue(a);
  axis.Matrix = SessionInputs().WorkpieceTransform() * MatrixTranslate(-o.x, -o.y, -o.z) * MatrixRotateZ(-a);
}

// A point and a line: both from the feature memory when it holds them,
// else the point and then the line's two points from the queue.
int TakePointAndLine(TSolidInputs& in, TSMidPLin& f, bool& recalled) {
  TSLine* line = FindSolidMemoryLine(in.Picked(), 0, false);
  TSPoint* point = FindSolidMemoryPoint(in.Picked(), 0, false);
  return TakeInputs(in, f.Point, f.Line, point, line, f.LengthUnit, recalled);
}

}  // namespace

// ---- TSAxisTriXY --------------------------------------------------------------

TSAxisTriXY::~TSAxisTriXY() = default;

int TSAxisTriXY::GetType() { return siAXISTRIXY; }

int TSAxisTriXY::Measure(TSolidInputs& in) {
  bool recalled = false;
  const int r = TakePointAndLine(in, *this, recalled);
  if (r != 1) return r;
  if (!HasDirection(Line.Start, Line.End)) return FailConstruction(9610, recalled);
  return MakeAxis();
}

int TSAxisTriXY::MakeAxis() {
  // A point on an end of the line is its own foot.
  const bool onEnd = IsNearPoint(Point, Line.Start, EndTolerance) ||
                     IsNearPoint(Point, Line.End, EndTolerance);
  TSPoint o = Point;
  if (!onEnd) {
    CalcFootPoint();
    o = Foot;
  }
  o.z = 0.0f;
  BuildAxis(*this, o, AxisAngle(Line));
  return 1;
}

TSolid* TSAxisTriXY::Clone() { return new TSAxisTriXY(*this); }

// ---- TSAxisTriOrg -------------------------------------------------------------

TSAxisTriOrg::~TSAxisTriOrg() = default;

int TSAxisTriOrg::GetType() { return siAXISTRIORG; }

int TSAxisTriOrg::Measure(TSolidInputs& in) {
  bool recalled = false;
  const int r = TakePointAndLine(in, *this, recalled);
  if (r != 1) return r;
  if (!HasDirection(Line.Start, Line.End)) return FailConstruction(9610, recalled);
  return MakeAxis();
}

int TSAxisTriOrg::MakeAxis() {
  TSPoint o = Point;
  o.z = 0.0f;
  BuildAxis(*this, o, AxisAngle(Line));
  return 1;
}

TSolid* TSAxisTriOrg::Clone() { return new TSAxisTriOrg(*this); }

// ---- TSAxisMidPP --------------------------------------------------------------

TSAxisMidPP::~TSAxisMidPP() = default;

int TSAxisMidPP::GetType() { return siAXISMIDPP; }

int TSAxisMidPP::Measure(TSolidInputs& in) {
  TSLine* line = FindSolidMemoryLine(in.Picked(), 0, false);
  const bool recalled = line != nullptr;
  if (recalled) {
    First = line->Start;
    Second = line->End;
  } else {
    const int r = TSMidPP::Measure(in);
    if (r != 1) return r;
  }
  CalcMidpoint();
  if (!HasDirection(First, Second)) return FailConstruction(9610, recalled);
  return MakeAxis();
}

int TSAxisMidPP::MakeAxis() {
  TSPoint o = static_cast<const TSPoint&>(*this);
  o.z = 0.0f;
  BuildAxis(*this, o, AxisAngle(TSLine(First, Second)));
  return 1;
}

TSolid* TSAxisMidPP::Clone() { return new TSAxisMidPP(*this); }

bool TSAxisMidPP::CanBuildFromMemory() { return FindSolidMemoryLine(0, false) != nullptr; }

// ---- TSAxisLinLin -------------------------------------------------------------

TSAxisLinLin::~TSAxisLinLin() = default;

int TSAxisLinLin::GetType() { return siAXISLINLIN; }

int TSAxisLinLin::Measure(TSolidInputs& in) {
  const int r = TSLinLin::Measure(in);
  if (r != 1) return r;
  return MakeAxis();
}

int TSAxisLinLin::MakeAxis() {
  TSPoint o = static_cast<const TSPoint&>(*this);
  o.z = 0.0f;
  BuildAxis(*this, o, AxisAngle(First));
  return 1;
}

TSolid* TSAxisLinLin::Clone() { return new TSAxisLinLin(*this); }

// ---- TSAxisTranslate ----------------------------------------------------------

TSAxisTranslate::~TSAxisTranslate() = default;

int TSAxisTranslate::GetType() { return siAXISTRANSLATE; }

int TSAxisTranslate::Measure(TSolidInputs& in) {
  const int r = TSPoint::Measure(in);
  if (r != 1) return r;
  return MakeAxis();
}

int TSAxisTranslate::MakeAxis() {
  TSPoint o = static_cast<const TSPoint&>(*this);
  o.z = 0.0f;
  BuildAxis(*this, o, 0.0f);
  return 1;
}

TSolid* TSAxisTranslate::Clone() { return new TSAxisTranslate(*this); }

// ---- TSAxisRotate -------------------------------------------------------------

TSAxisRotate::~TSAxisRotate() = default;

int TSAxisRotate::GetType() { return siAXISROTATE; }

int TSAxisRotate::TakeLine(TSolidInputs& in, bool& recalled) {
  TSLine* line = FindSolidMemoryLine(in.Picked(), 0, false);
  recalled = line != nullptr;
  if (!recalled) return TSLine::Measure(in);
  // The geometry only; unit, display and tolerance stay the feature's own.
  AssignGeometry(*line);
  return 1;
}

int TSAxisRotate::Measure(TSolidInputs& in) {
  bool recalled = false;
  const int r = TakeLine(in, recalled);
  if (r != 1) return r;
  if (!HasDirection(Start, End)) return FailConstruction(9610, recalled);
  return MakeAxis();
}

int TSAxisRotate::MakeAxis() {
  const TSLine reference = ReferenceAxis();
  // The turn is about the point where the line crosses the old axis; a
  // line parallel to it turns about the old origin.
  const TMapArr<TSPoint> hit = IntersectLines(*this, reference);
  TSPoint o(0.0f, 0.0f, 0.0f);
  if (hit.GetCount() > 0) o = hit.GetItems()[0].Coords();
  o.LengthUnit = LengthUnit;
  o.DecimalDegrees = DecimalDegrees;
  BuildAxis(*this, o, AngleBetweenLines(*this, reference));
  return 1;
}

TSolid* TSAxisRotate::Clone() { return new TSAxisRotate(*this); }

bool TSAxisRotate::CanBuildFromMemory() { return FindSolidMemoryLine(0, false) != nullptr; }

// ---- TSAxisOringe -------------------------------------------------------------

TSAxisOringe::~TSAxisOringe() = default;

int TSAxisOringe::GetType() { return siAXISORINGE; }

int TSAxisOringe::Measure(TSolidInputs&) { return MakeAxis(); }

int TSAxisOringe::MakeAxis() {
  Matrix = TMatrix(4, 4);
  Matrix.Identity();
  Origin = TSPoint(0.0f, 0.0f, 0.0f);
  Angle.SetValue(0.0f);
  for (int axis = 0; axis < 3; ++axis) SessionInputs().ResetAxisZero(axis);
  return 1;
}

TSolid* TSAxisOringe::Clone() { return new TSAxisOringe(*this); }

// ---- TSAxisRotateAngle ----------------------------------------------------------

TSAxisRotateAngle::~TSAxisRotateAngle() = default;

int TSAxisRotateAngle::GetType() { return siAXISROTATEANGLE; }

int TSAxisRotateAngle::Measure(TSolidInputs& in) {
  // The line is only the operator's action; its direction is not used.
  bool recalled = false;
  const int r = TakeLine(in, recalled);
  if (r != 1) return r;
  return MakeAxis();
}

int TSAxisRotateAngle::MakeAxis() {
  BuildAxis(*this, TSPoint(0.0f, 0.0f, 0.0f), GetInputAngle());
  return 1;
}

TSolid* TSAxisRotateAngle::Clone() { return new TSAxisRotateAngle(*this); }

void RegisterSAxisSolids(TSolidCreators& types) {
  types.Set(siAXISTRIXY, [](int) -> TSolid* { return new TSAxisTriXY(); });
  types.Set(siAXISTRIORG, [](int) -> TSolid* { return new TSAxisTriOrg(); });
  types.Set(siAXISMIDPP, [](int) -> TSolid* { return new TSAxisMidPP(); });
  types.Set(siAXISLINLIN, [](int) -> TSolid* { return new TSAxisLinLin(); });
  types.Set(siAXISTRANSLATE, [](int) -> TSolid* { return new TSAxisTranslate(); });
  types.Set(siAXISROTATE, [](int) -> TSolid* { return new TSAxisRotate(); });
  types.Set(siAXISORINGE, [](int) -> TSolid* { return new TSAxisOringe(); });
  types.Set(siAXISROTATEANGLE, [](int) -> TSolid* { return new TSAxisRotateAngle(); });
}

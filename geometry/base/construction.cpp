/*
 * Builds on the quiet results, point queue and feature memory to give two-input features their
 * common steps. A failure is shown first and its inputs emptied after. Records run own part, a, b,
 * and loading must follow that order before units are aligned.
 */
#include "geometry/base/construction.h"

#include <istream>
#include <ostream>

#include "geometry/input/pointqueue.h"

namespace construction {

int FailConstruction(int textId, bool recalled) {
  ShowQuietResult(TQuietResult::Failed(textId));
  // ClearSolidMemory empties the point queue as well, so both branches leave no input points.
  if (recalled)
    ClearInputPoints();
  else
    ClearSolidMemory();
  return 2;
}

int ShowConstructionResult(const TQuietResult& r, bool recalled) {
  if (!r.Ok() && r.TextId != 0) return FailConstruction(r.TextId, recalled);
  return r.Status;
}

void ToUnitOf(TSolid& part, const TSolid& owner) {
  part.SetUnit(owner.LengthUnit, part.DecimalDegrees);
}

void TakeState(TSolid& part, const TSolid& owner) {
  // Set directly, not through SetUnit: the values were computed in the owner's unit already.
  part.LengthUnit = owner.LengthUnit;
  part.DecimalDegrees = owner.DecimalDegrees;
}

std::string AngleLine(const std::string& name, float radians, short decimalDegrees) {
  char buf[64] = "";
  TAngle(radians, auRAD).ToText(buf, 3, decimalDegrees ? auDEG : auDEG60);
  return name + buf;
}

int SaveParts(std::ostream& os, int ownSaved, TSolid& a, TSolid& b) {
  // Stops at the first failure, so the stream may hold a partial record when 0 returns.
  if (ownSaved != 1 || a.Save(os) != 1 || b.Save(os) != 1) return 0;
  return os ? 1 : 0;
}

bool LoadParts(std::istream& is, TSolid& own, TSolid& a, TSolid& b) {
  // On false, parts read before the failure keep their loaded values.
  if (own.Load(is) != 1 || a.Load(is) != 1 || b.Load(is) != 1) return false;
  ToUnitOf(a, own);
  ToUnitOf(b, own);
  return true;
}

// Both start from the empty box, so that a part without points adds nothing.
TPoint3D MaxCornerOf(const TPoint3D& own, TSolid& a, TSolid& b) {
  TPoint3D m = MaxPoint(TPoint3D(-1e20f, -1e20f, -1e20f), own);
  m = MaxPoint(m, a.GetMaxCorner());
  return MaxPoint(m, b.GetMaxCorner());
}

TPoint3D MinCornerOf(const TPoint3D& own, TSolid& a, TSolid& b) {
  TPoint3D m = MinPoint(TPoint3D(1e20f, 1e20f, 1e20f), own);
  m = MinPoint(m, a.GetMinCorner());
  return MinPoint(m, b.GetMinCorner());
}

}  // namespace construction

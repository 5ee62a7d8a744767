#pragma once
// Steps shared by the construction features (features built from other
// features): taking the inputs, failing, and keeping the parts of a record
// in the feature's unit.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "core/maths/transform.h"
#include "geometry/base/quietresult.h"
#include "geometry/base/solid.h"

namespace construction {

// The geometric failure of a construction: the error box, then the point
// queue emptied. Features recalled as inputs stay in the feature memory, so
// that the operator keeps what was picked; inputs measured from the queue
// take the memory with them, as any geometric failure does. Returns 2.
int FailConstruction(int textId, bool recalled);

// The loud form of a construction's quiet result: a failure with a message
// is what FailConstruction does with it (box, then emptying); returns the
// status. The quiet forms themselves show nothing and empty nothing: a
// caller running them in a loop decides.
int ShowConstructionResult(const TQuietResult& r, bool recalled);

// A part read from a record takes the unit of the feature that holds it,
// so that converting the feature converts every part once.
void ToUnitOf(TSolid& part, const TSolid& owner);

// A part computed by the feature carries the feature's unit and angle
// display, so that its record reads back unscaled.
void TakeState(TSolid& part, const TSolid& owner);

template <class T>
void TakeState(TMapArr<T>& list, const TSolid& owner) {
  for (int k = 0; k < list.GetCount(); ++k) TakeState(list.GetItems()[k], owner);
}

template <class T>
void TransformAll(TMapArr<T>& list, const TMatrix& m) {
  for (int k = 0; k < list.GetCount(); ++k) list.GetItems()[k].Transform(m);
}

template <class T>
void SetUnitAll(TMapArr<T>& list, tagLengthUnit unit, short decimalDegrees) {
  for (int k = 0; k < list.GetCount(); ++k) list.GetItems()[k].SetUnit(unit, decimalDegrees);
}

// The name directly followed by the angle text, in degrees or degrees,
// minutes and seconds as the feature displays angles.
std::string AngleLine(const std::string& name, float radians, short decimalDegrees);

// The inputs of a two-input construction: from the feature memory when it
// holds both (the inputs are then recalled), otherwise measured from in in
// the feature's unit, a before b. 1, or the result of the measurement that
// failed.
template <class A, class B>
int TakeInputs(TSolidInputs& in, A& a, B& b, const A* storedA, const B* storedB,
               tagLengthUnit unit, bool& recalled) {
  recalled = storedA && storedB;
  if (recalled) {
    a = *storedA;
    b = *storedB;
    return 1;
  }
  a.LengthUnit = b.LengthUnit = unit;
  const int r = a.Measure(in);
  if (r != 1) return r;
  return b.Measure(in);
}

// The record of a two-input construction after the feature's own part
// (ownSaved, the result of writing it): both inputs' records. 1, or 0 when
// a part or the stream failed.
int SaveParts(std::ostream& os, int ownSaved, TSolid& a, TSolid& b);

// Reads a two-input construction's record into fresh parts, the inputs
// taking the unit of own; false for a short or damaged record.
bool LoadParts(std::istream& is, TSolid& own, TSolid& a, TSolid& b);

// The box of the feature's own corner and both inputs'.
TPoint3D MaxCornerOf(const TPoint3D& own, TSolid& a, TSolid& b);
TPoint3D MinCornerOf(const TPoint3D& own, TSolid& a, TSolid& b);

}  // namespace construction

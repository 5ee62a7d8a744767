#pragma once
// The coordinate systems the operator sets up by measuring elements of the
// part (types 0x101 .. 0x108). Each is a feature that measures its defining
// elements like its first base does, then builds the transform of its TSAxis
// part from the current one:
//
//   Matrix = M0 x T(-o) x Rz(-a)    (row vectors: M0 acts first)
//
// with M0 the position buffer's current transform, o the new origin and a
// the angle of the new X axis (or Y axis), both measured in the current
// coordinates. The document applies the result and re-expresses its
// features; a coordinate system is never kept in a document.
//
// Values, drawing, records, transform and unit are those of the first
// base. Matrix, Origin and Angle belong to no record.
#include "geometry/features/saxisbase.h"
#include "geometry/features/sintersect.h"
#include "geometry/features/sline.h"
#include "geometry/features/smidpoint.h"
#include "geometry/features/spoint.h"

// Which new axis a measured line gives: 0 the X axis, 1 the Y axis.
extern int& AxisLineKind;  // in the measuring session

// A point and a line: the foot of the perpendicular from the point becomes
// the origin (the point itself when it lies on an end of the line), the
// line the axis.
class TSAxisTriXY : public TSMidPLin, public TSAxis {
 public:
  TSAxisTriXY() = default;
  ~TSAxisTriXY() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  int MakeAxis();
};

// A point and a line: the point is the origin, the line the axis.
class TSAxisTriOrg : public TSMidPLin, public TSAxis {
 public:
  TSAxisTriOrg() = default;
  ~TSAxisTriOrg() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  int MakeAxis();
};

// Two points (or the ends of a recalled line): the origin at their
// midpoint, the axis from the first to the second.
class TSAxisMidPP : public TSMidPP, public TSAxis {
 public:
  TSAxisMidPP() = default;
  ~TSAxisMidPP() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  bool CanBuildFromMemory() override;
  int MakeAxis();
};

// Two lines: the origin at their intersection, the first line the axis.
class TSAxisLinLin : public TSLinLin, public TSAxis {
 public:
  TSAxisLinLin() = default;
  ~TSAxisLinLin() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  int MakeAxis();
};

// One point: a pure translation in X and Y.
class TSAxisTranslate : public TSPoint, public TSAxis {
 public:
  TSAxisTranslate() = default;
  ~TSAxisTranslate() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  int MakeAxis();
};

// A line: turned onto the X axis (or Y axis) about the point where it
// crosses the old one, which becomes the origin (z included).
class TSAxisRotate : public TSLine, public TSAxis {
 public:
  TSAxisRotate() = default;
  ~TSAxisRotate() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  bool CanBuildFromMemory() override;
  virtual int MakeAxis();

 protected:
  // The first line of the feature memory, else two queued points.
  // recalled tells which.
  int TakeLine(TSolidInputs& in, bool& recalled);
};

// Back to machine coordinates: the identity, and the zero offsets of the
// three axes cleared so that the display shows raw readings again.
class TSAxisOringe : public TSolid, public TSAxis {
 public:
  TSAxisOringe() = default;
  ~TSAxisOringe() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  int MakeAxis();
};

// A line is measured as for TSAxisRotate, but the rotation is the angle
// keyed in by the operator (GetInputAngle), about the current origin.
class TSAxisRotateAngle : public TSAxisRotate {
 public:
  TSAxisRotateAngle() = default;
  ~TSAxisRotateAngle() override;
  int GetType() override;
  int Measure(TSolidInputs& in) override;
  TSolid* Clone() override;
  int MakeAxis() override;
};

// Sets the creators of types 0x101 .. 0x108 in the factory's table.
void RegisterSAxisSolids(TSolidCreators& types);

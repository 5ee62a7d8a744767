#pragma once
// 4x4 transform builders (row-vector convention: p' = (x, y, z, 1) x M,
// translation in the last row), the point transform, the preset view
// orientations of the 3D view and the angle value TAngle.
#include "core/maths/matrix.h"
#include "core/maths/point.h"

enum tagAngleUnit : int { auDEG = 0, auRAD = 1, auDEG60 = 2 };

enum KindFig3D : int {
  Front, Rear, Left, Right, Top, Bottom,
  YXEqualA, YXEqualB, YXEqualC, YXEqualD,
  ZXEqualA, ZXEqualB, ZXEqualC, ZXEqualD,
  Equal2A, Equal2B, Equal2C, Equal2D,
  fgMax
};

// Angles in radians.
TMatrix MatrixRotateX(float a);
TMatrix MatrixRotateY(float a);
TMatrix MatrixRotateZ(float a);
TMatrix MatrixScale(float sx, float sy, float sz);
TMatrix MatrixTranslate(float tx, float ty, float tz);
// Rotation by a about the axis through the origin (the axis is normalised;
// a zero axis gives diag(c, c, c, 1)).
TMatrix MatrixRotateAxis(TPoint3D axis, float a);
// Rotations about X, Y and Z of the preset view, multiplied in that order.
// A kind outside Front .. Equal2D gives the identity.
TMatrix MatrixViewKind(KindFig3D kind);

// p as the row (x, y, z, 1) times m, divided by w when |w| >= 1e-10; a
// matrix of fewer than 4 rows has no homogeneous component.
TPoint3D TransformPoint(const TPoint3D& p, const TMatrix& m);

class TAngle {
 public:
  // value in degrees for auDEG and auDEG60, in radians otherwise.
  TAngle(float value = 0.0f, tagAngleUnit unit = auRAD);
  virtual ~TAngle() {}
  virtual TAngle* Clone() const;

  float GetValue() const { return FValue; }
  float SetValue(float radians) { return FValue = radians; }

  // Writes the angle into buf in the given unit: auDEG and auRAD with
  // decimals digits (0 .. 15) after the point, auDEG60 as D.MM'SS" with the
  // seconds rounded (carrying into minutes and degrees). Another unit leaves
  // buf unchanged. buf must hold 64 characters.
  char* ToText(char* buf, int decimals, tagAngleUnit unit) const;

 private:
  float FValue;  // radians
};

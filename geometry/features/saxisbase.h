#pragma once
// TSAxis: the second base of every coordinate system. It carries the result
// of the system's calculation: the transform from machine coordinates to the
// new workpiece coordinates, with the origin and the angle it was built
// from. The document recognises a coordinate system by this base.
#include "core/maths/matrix.h"
#include "core/maths/transform.h"
#include "geometry/features/spoint.h"

class TSAxis {
 public:
  TSAxis();
  TSAxis(const TSAxis&) = default;
  TSAxis& operator=(const TSAxis&) = default;
  virtual ~TSAxis();

  // Makes Matrix the current transform of the position buffer. 1 on
  // success; 0 when the buffer refused it (a matrix without inverse), the
  // previous transform then staying in place.
  virtual int Apply();

  TMatrix Matrix;  // 4x4, identity at construction
  TSPoint Origin;  // in the coordinates current when it was measured
  TAngle Angle;    // rotation about Z from the old axes to the new ones
};

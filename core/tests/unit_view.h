#pragma once
// A view of one pixel per world unit: window (0, 0, 100, 100) on the
// screen (0, 0, 99, 99), world Y up.
#include "core/draw/projection.h"

inline TG3DMat UnitView() {
  TG3DMat v;
  v.SetScreenRect(0, 0, 99, 99);
  v.SetWorldRect(0, 0, 100, 100);
  v.SetCenter(TPoint3D(50, 50, 0));
  v.SetRotation(0, 0, 0);
  return v;
}

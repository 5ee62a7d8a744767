#pragma once
// The curve settings: the method and smoothing of new curves and the unit
// area of closed ones, one part of the measuring session (session.h), which
// makes them anew on reset. The methods themselves and the setters with
// their limits are the curve numerics' (geometry/features/curvenum.h).

// The curve methods, in the order of the method table.
enum : int { skLagrange = 0, skCubic = 1, skLeast = 2, skGauss = 3, skBSpline = 4, skBernstein = 5 };
inline constexpr int SplineKindCount = 6;

struct TSplineSettings {
  int Kind = skBSpline;
  int Smooth = 10;
  float UnitArea = 1.0f;
};
TSplineSettings& SplineSettings();

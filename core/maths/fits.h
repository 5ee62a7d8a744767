#pragma once
// Least-squares fits of a circle (in XY), a sphere and a plane to 3D points:
// the features that minimise the sum of squared orthogonal distances. Each
// returns 1 on success and 0 on failure; on failure the outputs are not
// written (except d of the plane fit, which is set to 1 first).
//
// The fits allocate nothing: the sums are taken in double from the first
// point, scaled by a power of two near the extent, and the small equations
// are solved on the stack, so they can run once per contour in the image
// loops. The pointer forms take a plain run of n points.
#include "core/base/arrays.h"
#include "core/maths/point.h"

// Circle x^2 + y^2 + D x + E y + F = 0 fitted to the x and y of the points,
// refined on the orthogonal distances. Refused when the points cannot fix
// the radius (nearly coincident points).
int FitCircleLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& r);
int FitCircleLeastSquares(const TPoint3D* points, int n, float& cx, float& cy, float& r);

// Sphere through the points: centre (cx, cy, cz) and radius r, refined as
// the circle is.
int FitSphereLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& cz,
                          float& r);
int FitSphereLeastSquares(const TPoint3D* points, int n, float& cx, float& cy, float& cz,
                          float& r);

// The closed (algebraic) formulas alone, the first estimates of the fits
// above: exact on exact points, biased on noisy ones (short arcs above all).
int FitCircleClosedForm(const TPoint3D* points, int n, float& cx, float& cy, float& r);
int FitSphereClosedForm(const TPoint3D* points, int n, float& cx, float& cy, float& cz,
                        float& r);

// Plane a x + b y + c z = d. d is 1 for a plane that misses the origin and 0
// for one through it; (a, b, c) is not normalised.
int FitPlaneLeastSquares(const TMapArr<TPoint3D>& points, float& a, float& b, float& c, float& d);
int FitPlaneLeastSquares(const TPoint3D* points, int n, float& a, float& b, float& c, float& d);

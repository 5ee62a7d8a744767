#pragma once
// Linear least-squares fits of a circle (in XY), a sphere and a plane to 3D
// points. Each returns 1 on success and 0 on failure; on failure the outputs
// are not written (except d of the plane fit, which is set to 1 first).
//
// The fits allocate nothing: the sums are taken in double from the box's
// corner in units of its size and the small normal equations are solved on
// the stack, so they can run once per contour in the image loops. The
// pointer forms take a plain run of n points.
#include "core/base/arrays.h"
#include "core/maths/point.h"

// Circle x^2 + y^2 + D x + E y + F = 0 fitted to the x and y of the points.
int FitCircleLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& r);
int FitCircleLeastSquares(const TPoint3D* points, int n, float& cx, float& cy, float& r);

// Sphere through the points: centre (cx, cy, cz) and radius r.
int FitSphereLeastSquares(const TMapArr<TPoint3D>& points, float& cx, float& cy, float& cz,
                          float& r);
int FitSphereLeastSquares(const TPoint3D* points, int n, float& cx, float& cy, float& cz,
                          float& r);

// Plane a x + b y + c z = d. d is 1 for a plane that misses the origin and 0
// for one through it; (a, b, c) is not normalised.
int FitPlaneLeastSquares(const TMapArr<TPoint3D>& points, float& a, float& b, float& c, float& d);
int FitPlaneLeastSquares(const TPoint3D* points, int n, float& a, float& b, float& c, float& d);

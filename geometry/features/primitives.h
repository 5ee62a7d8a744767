#pragma once
// Geometry shared by the constructed features: intersections of lines and
// circles, tangents from a point to a circle, the angle between two lines,
// the perpendicular through a point and a point as a row matrix.
//
// The functions have no state and show nothing. A missing solution is an
// empty list; the calling feature turns that into its own error message.
// Circle functions work in the XY plane and give their points the z of a
// circle's centre; IntersectLines works in 3D.
#include "core/base/arrays.h"
#include "core/maths/matrix.h"
#include "core/maths/point.h"

class TSPoint;
class TSLine;
class TSCircle;

// 1 x 3 matrix (x, y, z), each float widened to double.
TMatrix PointToMatrix(const TPoint3D& p);

// No point for parallel lines or a line of zero length; otherwise the point
// of a nearest to b (their intersection when they meet).
TMapArr<TSPoint> IntersectLines(const TSLine& a, const TSLine& b);

// No point or two: the one farther along the line's direction first.
TMapArr<TSPoint> IntersectLineCircle(const TSLine& line, const TSCircle& circle);

// No point or two, both on c2: first the one to the left of the direction
// from c1's centre to c2's (seen from +z).
TMapArr<TSPoint> IntersectCircles(const TSCircle& c1, const TSCircle& c2);

// Signed angle in radians between the directions of a and b (0 .. pi in
// size), positive when a's direction lies counter-clockwise from b's.
float AngleBetweenLines(const TSLine& a, const TSLine& b);

// No line or two, each from a contact point on the circle (at the centre's
// z) to p projected onto z = 0.
TMapArr<TSLine> TangentsFromPoint(const TPoint3D& p, const TSCircle& circle);

// The perpendicular from p onto line, from its foot to p; for p on the line
// a unit step of the perpendicular from the foot.
TSLine PerpendicularLine(const TSLine& line, const TSPoint& p);

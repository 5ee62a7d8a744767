#pragma once
// Points and vectors of 32-bit floats. Intermediate results are computed in
// extended precision and stored back as floats. Nothing here allocates or
// reports: degenerate input gives a fixed result.
class TMatrix;

struct tagPOINT3D {
  float x, y, z;
};

// A point and a vector. No == of its own: the containers compare points by
// identity.
class TPoint3D : public tagPOINT3D {
 public:
  TPoint3D() {}  // coordinates left unset, as the containers expect
  TPoint3D(float ax, float ay, float az) { x = ax, y = ay, z = az; }

  TPoint3D operator+(const TPoint3D& b) const;
  TPoint3D operator-(const TPoint3D& b) const;
  // (0, 0, 0) when s is 0 (either sign).
  TPoint3D operator/(float s) const;
  TPoint3D operator*(float s) const;

  // 0 for the zero vector.
  float Length() const;
  // Replaces the point by TransformPoint(*this, m).
  void Transform(const TMatrix& m);
};

TPoint3D operator*(float s, const TPoint3D& p);

class TPoint2D {
 public:
  TPoint2D() {}
  TPoint2D(float ax, float ay) : x(ax), y(ay) {}
  TPoint2D operator-(const TPoint2D& b) const;
  // 0 when the squared length is below 0.00001.
  float Length() const;

  float x, y;
};

long double DotProduct(const TPoint3D& a, const TPoint3D& b);
TPoint3D CrossProduct(const TPoint3D& a, const TPoint3D& b);
// (0, 0, 0) for the zero vector.
TPoint3D Normalize(const TPoint3D& p);
bool IsNearPoint(const TPoint3D& a, const TPoint3D& b, float tol);
// Signed angle in radians from b to a; positive when a lies counter-clockwise
// from b seen from +z. The normal stored (when given) always has z >= 0.
float SignedAngle(const TPoint3D& a, const TPoint3D& b, TPoint3D* normal);
float AngleBetween(const TPoint3D& a, const TPoint3D& b);
// (r, azimuth from +X in the XY plane, polar angle from +Z).
TPoint3D ToSpherical(const TPoint3D& p);
TPoint3D FromSpherical(const TPoint3D& s);
TPoint3D MaxPoint(const TPoint3D& a, const TPoint3D& b);
TPoint3D MinPoint(const TPoint3D& a, const TPoint3D& b);

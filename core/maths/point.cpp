/*
 * Does float vector arithmetic in which the three-component operators and products widen their
 * operands before combining them and narrow once per component. SquaredLength feeds both Length
 * and Normalize; SignedAngle normalises its inputs, then uses DotProduct for the size of the angle
 * and CrossProduct for its sign, and AngleBetween is the same call without a normal. The tests for
 * a zero length or divisor are written so that NaN fails them too and gets the same result as
 * zero.
 */
#include "core/maths/point.h"

#include <cmath>

namespace {
using Ext = long double;

// The sum is narrowed to float, so components near 1e-23 square to 1e-46 and vanish; Length and
// Normalize then see a zero vector.
float SquaredLength(const TPoint3D& p) {
  return static_cast<float>(Ext(p.x) * p.x + Ext(p.y) * p.y + Ext(p.z) * p.z);
}
}  // namespace

TPoint3D TPoint3D::operator+(const TPoint3D& b) const {
  return TPoint3D(static_cast<float>(Ext(x) + b.x), static_cast<float>(Ext(y) + b.y),
                  static_cast<float>(Ext(z) + b.z));
}

TPoint3D TPoint3D::operator-(const TPoint3D& b) const {
  return TPoint3D(static_cast<float>(Ext(x) - b.x), static_cast<float>(Ext(y) - b.y),
                  static_cast<float>(Ext(z) - b.z));
}

TPoint3D TPoint3D::operator/(float s) const {
  if (!(std::fabs(s) > 0.0f)) return TPoint3D(0, 0, 0);
  return TPoint3D(static_cast<float>(Ext(x) / s), static_cast<float>(Ext(y) / s),
                  static_cast<float>(Ext(z) / s));
}

TPoint3D TPoint3D::operator*(float s) const {
  return TPoint3D(static_cast<float>(Ext(x) * s), static_cast<float>(Ext(y) * s),
                  static_cast<float>(Ext(z) * s));
}

TPoint3D operator*(float s, const TPoint3D& p) {
  return TPoint3D(static_cast<float>(Ext(s) * p.x), static_cast<float>(Ext(s) * p.y),
                  static_cast<float>(Ext(s) * p.z));
}

float TPoint3D::Length() const {
  const float s = SquaredLength(*this);
  return s > 0.0f ? static_cast<float>(std::sqrt(Ext(s))) : 0.0f;
}

TPoint2D TPoint2D::operator-(const TPoint2D& b) const { return TPoint2D(x - b.x, y - b.y); }

float TPoint2D::Length() const {
  const double s = double(x) * x + double(y) * y;
  // (0.004, 0) gives 0.000016 and keeps its length; (0.003, 0) gives 0.000009 and counts as zero.
  return s >= 0.00001 ? static_cast<float>(std::sqrt(s)) : 0.0f;
}

long double DotProduct(const TPoint3D& a, const TPoint3D& b) {
  return Ext(a.x) * b.x + Ext(a.y) * b.y + Ext(a.z) * b.z;
}

TPoint3D CrossProduct(const TPoint3D& a, const TPoint3D& b) {
  return TPoint3D(static_cast<float>(Ext(a.y) * b.z - Ext(a.z) * b.y),
                  static_cast<float>(Ext(a.z) * b.x - Ext(a.x) * b.z),
                  static_cast<float>(Ext(a.x) * b.y - Ext(a.y) * b.x));
}

TPoint3D Normalize(const TPoint3D& p) {
  const float s = SquaredLength(p);
  if (!(s > 0.0f)) return TPoint3D(0, 0, 0);
  const float len = static_cast<float>(std::sqrt(Ext(s)));
  return TPoint3D(p.x / len, p.y / len, p.z / len);
}

// Compares axis by axis, so the tolerance spans a cube rather than a sphere, its faces included; a
// NaN difference is not near.
bool IsNearPoint(const TPoint3D& a, const TPoint3D& b, float tol) {
  if (!(std::fabs(a.x - b.x) <= tol)) return false;
  if (!(std::fabs(a.y - b.y) <= tol)) return false;
  return std::fabs(a.z - b.z) <= tol;
}

float SignedAngle(const TPoint3D& a0, const TPoint3D& b0, TPoint3D* normal) {
  const TPoint3D b = Normalize(b0);
  const TPoint3D a = Normalize(a0);
  const float d = static_cast<float>(DotProduct(a, b));
  if (normal) *normal = a;
  // Rounding can carry the cosine of parallel vectors past 1, where acos has no answer, so both
  // ends are caught before it.
  if (d >= 1.0f) return 0.0f;
  if (!(d > -1.0f)) return 3.1415927f;
  const float angle = static_cast<float>(std::acos(Ext(d)));
  const TPoint3D n = Normalize(CrossProduct(b, a));
  // With b = (1, 0, 0) and a = (0, 1, 0) n is (0, 0, 1) and the angle +pi/2; swapped, n.z is -1,
  // so normal and angle both change sign.
  if (n.z >= 0.0f) {
    if (normal) *normal = n;
    return angle;
  }
  if (normal) *normal = -1.0f * n;
  return -angle;
}

float AngleBetween(const TPoint3D& a, const TPoint3D& b) { return SignedAngle(a, b, nullptr); }

TPoint3D ToSpherical(const TPoint3D& p) {
  const float r = p.Length();
  if (!(r > 0.0f)) return TPoint3D(0, 0, 1.5707964f);
  double azimuth = 0.0;
  // Close to the Z axis the azimuth stays 0: (-0.00005, 0, 1) gives 0, not pi.
  if (std::fabs(double(p.x)) > 0.0001 || std::fabs(double(p.y)) > 0.00001)
    azimuth = std::atan2(double(p.y), double(p.x));
  const double polar = std::acos(Ext(p.z) / r);
  return TPoint3D(r, static_cast<float>(azimuth), static_cast<float>(polar));
}

TPoint3D FromSpherical(const TPoint3D& s) {
  const Ext r = s.x, az = s.y, pol = s.z;
  return TPoint3D(static_cast<float>(r * std::sin(pol) * std::cos(az)),
                  static_cast<float>(r * std::sin(pol) * std::sin(az)),
                  static_cast<float>(r * std::cos(pol)));
}

// Chosen per component, so the result may be neither input: (1, 5, 0) and (3, 2, 0) give (3, 5,
// 0).
TPoint3D MaxPoint(const TPoint3D& a, const TPoint3D& b) {
  return TPoint3D(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

TPoint3D MinPoint(const TPoint3D& a, const TPoint3D& b) {
  return TPoint3D(a.x >= b.x ? b.x : a.x, a.y >= b.y ? b.y : a.y, a.z >= b.z ? b.z : a.z);
}

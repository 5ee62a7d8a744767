/*
 * Builds 4x4 transforms, applies them to points and turns angles into text. Each builder starts
 * from Identity4 and overwrites only the cells it needs, and a product of builders applies its
 * left factor first. TransformPoint works out the row product itself, and TPoint3D::Transform
 * stores that result back into the point. The rotation builders take radians, so MatrixViewKind
 * converts the degrees of ViewTable before calling them.
 */
#include "core/maths/transform.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr double Pi = 3.14159265358979323846;

TMatrix Identity4() {
  TMatrix m(4, 4);
  m.Identity();
  return m;
}

struct TViewAngles {
  float X, Y, Z;
};

// Indexed by KindFig3D, so the rows must stay in the order of the enum; a row left out would be
// zero-filled without an error and turn the last view into the identity.
const TViewAngles ViewTable[fgMax] = {
    {-90, 0, 0},          {-90, 0, 180},        {-90, 0, 90},         {-90, 0, -90},
    {0, 0, 0},            {180, 0, 180},        {35.26f, -45, 0},     {-35.26f, -45, 0},
    {35.26f, 45, 0},      {-35.26f, 45, 0},     {54.74f, 0, -45},     {-54.74f, 0, -45},
    {54.74f, 0, 45},      {-54.74f, 0, 45},     {26.23f, -29.52f, 0}, {-26.23f, -29.52f, 0},
    {26.23f, 29.52f, 0},  {-26.23f, 29.52f, 0},
};

float DegToRad(float deg) { return static_cast<float>(deg * Pi * (1.0 / 180.0)); }

// "%.<decimals>f" in the C locale, whatever the process locale is.
void FixedText(char* buf, double v, int decimals) {
  char tmp[80];
  const auto r = std::to_chars(tmp, tmp + sizeof tmp - 1, v, std::chars_format::fixed, decimals);
  // A failed conversion gives an empty text; to_chars writes no terminator, so it is added below.
  const size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - tmp) : 0;
  std::memcpy(buf, tmp, n);
  buf[n] = '\0';
}
}  // namespace

TMatrix MatrixRotateX(float a) {
  const double c = std::cos(double(a)), s = std::sin(double(a));
  TMatrix m = Identity4();
  // Row 1 is where the Y axis goes: at a = pi/2 it becomes (0, 0, 1), so Y turns to Z.
  m[1][1] = c, m[1][2] = s;
  m[2][1] = -s, m[2][2] = c;
  return m;
}

TMatrix MatrixRotateY(float a) {
  const double c = std::cos(double(a)), s = std::sin(double(a));
  TMatrix m = Identity4();
  m[0][0] = c, m[0][2] = -s;
  m[2][0] = s, m[2][2] = c;
  return m;
}

TMatrix MatrixRotateZ(float a) {
  const double c = std::cos(double(a)), s = std::sin(double(a));
  TMatrix m = Identity4();
  m[0][0] = c, m[0][1] = s;
  m[1][0] = -s, m[1][1] = c;
  return m;
}

TMatrix MatrixScale(float sx, float sy, float sz) {
  TMatrix m = Identity4();
  m[0][0] = sx, m[1][1] = sy, m[2][2] = sz;
  return m;
}

TMatrix MatrixTranslate(float tx, float ty, float tz) {
  TMatrix m = Identity4();
  m[3][0] = tx, m[3][1] = ty, m[3][2] = tz;
  return m;
}

TMatrix MatrixRotateAxis(TPoint3D axis, float a) {
  const TPoint3D u = Normalize(axis);
  const double x = u.x, y = u.y, z = u.z;
  const double c = std::cos(double(a)), s = std::sin(double(a)), t = 1.0 - c;
  TMatrix m = Identity4();
  // For the axis (0, 0, 1) cell [0][1] is -s here and s once transposed, the same as in
  // MatrixRotateZ.
  m[0][0] = x * x + (1 - x * x) * c, m[0][1] = x * y * t - z * s, m[0][2] = z * x * t + y * s;
  m[1][0] = x * y * t + z * s, m[1][1] = y * y + (1 - y * y) * c, m[1][2] = y * z * t - x * s;
  m[2][0] = z * x * t - y * s, m[2][1] = y * z * t + x * s, m[2][2] = z * z + (1 - z * z) * c;
  m.Transpose();  // column-vector form to the row-vector convention
  return m;
}

TMatrix MatrixViewKind(KindFig3D kind) {
  // Keeps a cast or stray value from indexing outside ViewTable.
  if (kind < Front || kind >= fgMax) return Identity4();
  const TViewAngles& v = ViewTable[kind];
  return MatrixRotateX(DegToRad(v.X)) * MatrixRotateY(DegToRad(v.Y)) * MatrixRotateZ(DegToRad(v.Z));
}

TPoint3D TransformPoint(const TPoint3D& p, const TMatrix& m) {
  const int n = m.GetRows();
  const int cols = m.GetCols();
  if (m.IsEmpty() || n == 0) return TPoint3D(0, 0, 0);
  // The row (x, y, z, 1, 0, ...) times m, summed in the order of a product.
  const double v[3] = {p.x, p.y, p.z};
  double r[4] = {0, 0, 0, 0};
  // Columns that m lacks stay 0 in r; with fewer than four, w is 0 and the division below is
  // skipped.
  const int used = cols < 4 ? cols : 4;
  for (int j = 0; j < used; ++j) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      const double vk = k < 3 ? v[k] : (k == 3 ? 1.0 : 0.0);
      if (!m[k]) continue;
      sum = vk * m[k][j] + sum;
    }
    r[j] = sum;
  }
  if (n >= 4) {
    const double w = r[3];
    // A w of 2 turns (4, 6, 8) into (2, 3, 4); near 0 the undivided row is returned.
    if (std::fabs(w) >= 1e-10)
      return TPoint3D(static_cast<float>(r[0] / w), static_cast<float>(r[1] / w),
                      static_cast<float>(r[2] / w));
  }
  return TPoint3D(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
}

void TPoint3D::Transform(const TMatrix& m) { *this = TransformPoint(*this, m); }

TAngle::TAngle(float value, tagAngleUnit unit) {
  if (unit == auDEG || unit == auDEG60)
    FValue = static_cast<float>(double(value) * Pi * (1.0 / 180.0));
  else
    FValue = value;
}

// The caller owns the copy; a derived class that does not override this is cloned as a plain
// TAngle.
TAngle* TAngle::Clone() const { return new TAngle(*this); }

char* TAngle::ToText(char* buf, int decimals, tagAngleUnit unit) const {
  if (decimals < 0) decimals = 0;
  // With at most 15 decimals the longest text is 58 characters, which fits buf.
  if (decimals > 15) decimals = 15;
  // Decimal degrees are printed from the unrounded product; only the
  // degrees-minutes-seconds split works on the value stored as a float.
  const double exactDeg = double(FValue) * 180.0 * (1.0 / Pi);
  const float deg = static_cast<float>(exactDeg);
  switch (unit) {
    case auDEG:
      FixedText(buf, exactDeg, decimals);
      break;
    case auRAD:
      FixedText(buf, FValue, decimals);
      break;
    case auDEG60: {
      const double d = std::fabs(double(deg));
      // Round the whole angle to seconds first, so 59.5" and more carry.
      const double total = std::floor(d * 3600.0 + 0.5);
      // Below this bound D fits an int; NaN and infinity fail the test as well.
      if (!(total < 2147483647.0 * 3600.0)) {  // not finite or absurd: decimal degrees
        FixedText(buf, deg, decimals);
        break;
      }
      // 12.5125 degrees is 45045 seconds, which splits into 12, 30 and 45.
      const long long t = static_cast<long long>(total);
      const int D = static_cast<int>(t / 3600);
      const int M = static_cast<int>((t % 3600) / 60);
      const int S = static_cast<int>(t % 60);
      // The sign comes from deg because D loses it: -0.5 degrees has D = 0 and prints -0.30'00".
      std::snprintf(buf, 64, deg < 0 ? "-%d.%02d'%02d\"" : "%d.%02d'%02d\"", D, M, S);
      break;
    }
    default:
      break;
  }
  return buf;
}

#include "geometry/features/primitives.h"

#include <cmath>

#include "geometry/features/skeycircle.h"
#include "geometry/features/sline.h"
#include "geometry/features/spoint.h"

namespace {

// Result lists are small: no, one or two solutions.
TMapArr<TSPoint> NewPointList() { return TMapArr<TSPoint>(2, 0, 2); }

}  // namespace

TMatrix PointToMatrix(const TPoint3D& p) {
  TMatrix m(1, 3);
  m[0][0] = p.x;
  m[0][1] = p.y;
  m[0][2] = p.z;
  return m;
}

TMapArr<TSPoint> IntersectLines(const TSLine& a, const TSLine& b) {
  TMapArr<TSPoint> result = NewPointList();
  // Least squares for a.start + t*u = b.start - s*v, with v pointing from
  // b's end back to its start.
  const TMatrix u = PointToMatrix(a.End - a.Start);
  const TMatrix v = PointToMatrix(b.Start - b.End);
  const TMatrix m = u || v;
  const TMatrix g = m * TransposeOf(m);
  // A direction of zero length or two parallel directions.
  if (IsSingular(g)) return result;
  const TMatrix w = PointToMatrix(b.Start - a.Start);
  const TMatrix ts = (w * TransposeOf(m)) * (1.0 / g);
  const double t = ts[0][0];
  const TMatrix p = PointToMatrix(a.Start) + u * t;
  result.Add(TSPoint(static_cast<float>(p[0][0]), static_cast<float>(p[0][1]),
                     static_cast<float>(p[0][2])));
  return result;
}

TMapArr<TSPoint> IntersectLineCircle(const TSLine& line, const TSCircle& circle) {
  TMapArr<TSPoint> result = NewPointList();
  const TPoint3D& c = circle.Centre;
  const float r = circle.Radius;
  const float dx = line.End.x - line.Start.x;
  const float dy = line.End.y - line.Start.y;
  const float ex = line.Start.x - c.x;
  const float ey = line.Start.y - c.y;
  const float qa = dx * dx + dy * dy;
  const float qb = 2.0f * (dx * ex + dy * ey);
  const float qc = ex * ex + ey * ey - r * r;
  const float disc = qb * qb - 4.0f * qa * qc;
  // A tangent (disc = 0), a line of zero length (qa = 0, so disc = 0) and a
  // value that is not a number give no point.
  if (!(disc >= 1e-10f)) return result;
  const float q = std::sqrt(disc);
  const float t1 = (-qb + q) / (2.0f * qa);
  const float t2 = (-qb - q) / (2.0f * qa);
  for (const float t : {t1, t2})
    result.Add(TSPoint(line.Start.x + dx * t, line.Start.y + dy * t, c.z));
  return result;
}

TMapArr<TSPoint> IntersectCircles(const TSCircle& c1, const TSCircle& c2) {
  TMapArr<TSPoint> result = NewPointList();
  const TPoint3D& m1 = c1.Centre;
  const TPoint3D& m2 = c2.Centre;
  const float r1 = c1.Radius;
  const float r2 = c2.Radius;
  const TPoint3D d(m2.x - m1.x, m2.y - m1.y, 0.0f);
  const float len = d.Length();
  if (r1 + r2 - len < 0.0f) return result;  // the circles lie apart
  const float dd = static_cast<float>(DotProduct(d, d));
  // Points of c2 at angle theta meet c1 where f*cos(theta) + g*sin(theta) = k.
  const float k = r1 * r1 - dd - r2 * r2;
  const float f = 2.0f * d.x * r2;
  const float g = 2.0f * d.y * r2;
  const float m = f * f + g * g;
  if (!(m >= 0.00001f)) return result;  // concentric, or r2 = 0
  const float t = std::sqrt(m);
  if (!(std::fabs(k) <= t)) return result;  // one circle inside the other
  const float phi = std::atan2(g, f);
  const float alpha = std::acos(k / t);
  for (const float theta : {phi + alpha, phi - alpha})
    result.Add(TSPoint(m2.x + r2 * std::cos(theta), m2.y + r2 * std::sin(theta), m1.z));
  return result;
}

float AngleBetweenLines(const TSLine& a, const TSLine& b) {
  return AngleBetween(a.End - a.Start, b.End - b.Start);
}

TMapArr<TSLine> TangentsFromPoint(const TPoint3D& p, const TSCircle& circle) {
  TMapArr<TSLine> result(2, 0, 2);
  const TPoint3D& m = circle.Centre;
  const float r = circle.Radius;
  const TPoint3D cp(m.x - p.x, m.y - p.y, 0.0f);
  const float s = static_cast<float>(DotProduct(cp, cp) - static_cast<long double>(r) * r);
  if (!(s > 0.0f)) return result;  // p on or inside the circle
  // The contact points lie on the circle about p whose radius is the
  // tangent length.
  TSCircle reach;
  reach.Centre = TSPoint(p.x, p.y, 0.0f);
  reach.Radius = std::sqrt(s);
  const TMapArr<TSPoint> contacts = IntersectCircles(circle, reach);
  const TSPoint from(p.x, p.y, 0.0f);
  for (int i = 0; i < contacts.GetCount(); ++i)
    result.Add(TSLine(contacts.GetItems()[i], from));
  return result;
}

TSLine PerpendicularLine(const TSLine& line, const TSPoint& p) {
  const float a = line.A;
  const float b = line.B;
  // A line without a form (both coefficients zero) has no direction, so no
  // perpendicular either: a line of zero length at p.
  if (std::fabs(a) <= GeomEpsilon && std::fabs(b) <= GeomEpsilon) return TSLine(p, p);
  const TSLine perp(b, -a, b * p.x - a * p.y);
  const TMapArr<TSPoint> hit = IntersectLines(perp, line);
  if (hit.GetCount() == 0) return perp;
  TSPoint foot = hit.GetItems()[0];
  foot.z = p.z;
  const float fx = foot.x - p.x;
  const float fy = foot.y - p.y;
  if (fx * fx + fy * fy > GeomEpsilon) return TSLine(foot, p);
  // p lies on the line: a unit step along the perpendicular from the foot.
  TSPoint q(0.0f, 0.0f, p.z);
  if (std::fabs(a) > GeomEpsilon) {
    q.x = foot.x + 1.0f;
    q.y = (b * q.x - b * p.x + a * p.y) / a;
  } else {
    q.y = foot.y + 1.0f;
    q.x = (a * q.y + b * p.x - a * p.y) / b;
  }
  return TSLine(foot, q);
}

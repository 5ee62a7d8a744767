/*
 * Checks the matrix builders, the point transform and the angle type against values worked out by
 * hand. Each builder goes through both TransformPoint and the in-place TPoint3D::Transform, so the
 * two routes must give the same result for one table of cases. Points are row vectors: the entry
 * in row i, column j carries input component i into output component j. Angles are mostly checked
 * through their text form, where unit conversion and rounding both show.
 */
#include "core/maths/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const float Pi = 3.14159265f;

void ExpectPoint(const TPoint3D& p, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

// The size checks are ASSERTs because they return from this helper before the loops can index past
// the smaller matrix.
void ExpectSameMatrix(const TMatrix& a, const TMatrix& b, double tol) {
  ASSERT_EQ(a.GetRows(), b.GetRows());
  ASSERT_EQ(a.GetCols(), b.GetCols());
  for (int i = 0; i < a.GetRows(); ++i)
    for (int j = 0; j < a.GetCols(); ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

TEST(Transform, BuildersFollowTheRowVectorConvention) {
  struct TCase {
    const char* name;
    TMatrix m;
    TPoint3D in, out;
  };
  // A third of a turn about (1, 1, 1) cycles the axes, so x goes to y.
  const TCase cases[] = {
      {"translate", MatrixTranslate(10, 0, 0), {1, 2, 3}, {11, 2, 3}},
      {"rotate z", MatrixRotateZ(Pi / 2), {1, 0, 0}, {0, 1, 0}},
      {"rotate x", MatrixRotateX(Pi / 2), {0, 1, 0}, {0, 0, 1}},
      {"rotate y", MatrixRotateY(Pi / 2), {0, 0, 1}, {1, 0, 0}},
      {"scale", MatrixScale(2, -1, 0.5f), {1, 2, 3}, {2, -2, 1.5f}},
      {"axis", MatrixRotateAxis(TPoint3D(1, 1, 1), 2 * Pi / 3), {1, 0, 0}, {0, 1, 0}},
      {"rotate then translate", MatrixRotateZ(Pi / 2) * MatrixTranslate(0, 0, 5), {1, 0, 0}, {0, 1, 5}},
      {"view front", MatrixViewKind(Front), {0, 0, 1}, {0, 1, 0}},
      {"view top", MatrixViewKind(Top), {1, 2, 3}, {1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPoint(TransformPoint(c.in, c.m), c.out.x, c.out.y, c.out.z, 1e-6f);
    // Transform changes the point in place, so it works on a copy of the constant case.
    TPoint3D p = c.in;
    p.Transform(c.m);
    ExpectPoint(p, c.out.x, c.out.y, c.out.z, 1e-6f);
  }
  // The axis has length 2 and still gives the plain rotation about z, so its length must not scale
  // the result.
  ExpectSameMatrix(MatrixRotateAxis(TPoint3D(0, 0, 2), Pi / 2), MatrixRotateZ(Pi / 2), 1e-12);
  // A zero axis has no direction: only the cosine stays on the first three diagonal entries, about
  // 0.8776 for 0.5, and the last entry stays 1.
  TMatrix zeroAxis = MatrixRotateAxis(TPoint3D(0, 0, 0), 0.5f);
  TMatrix diag(4, 4);
  diag.Identity();
  for (int i = 0; i < 3; ++i) diag[i][i] = std::cos(0.5);
  ExpectSameMatrix(zeroAxis, diag, 1e-7);
  TMatrix id(4, 4);
  id.Identity();
  ExpectSameMatrix(MatrixViewKind(Top), id, 0);
}

TEST(Transform, HomogeneousDivision) {
  TMatrix m(4, 4);
  m.Identity();
  m[3][3] = 2;  // w = 2 halves the point
  ExpectPoint(TransformPoint(TPoint3D(2, 4, 6), m), 1, 2, 3, 0);
  m[3][3] = 0;  // w = 0: no division
  ExpectPoint(TransformPoint(TPoint3D(2, 4, 6), m), 2, 4, 6, 0);

  TMatrix three(3, 3);  // no homogeneous component
  three.Identity();
  // Row 0, column 1 adds x to y: 4 + 2 = 6.
  three[0][1] = 1;
  ExpectPoint(TransformPoint(TPoint3D(2, 4, 6), three), 2, 6, 6, 0);
}

TEST(Transform, EveryViewKindIsARotation) {
  for (int k = Front; k < fgMax; ++k) {
    SCOPED_TRACE(k);
    const TMatrix m = MatrixViewKind(static_cast<KindFig3D>(k));
    // A matrix times its transpose is the identity only when its rows are orthonormal, which rules
    // out scale and shear.
    ExpectSameMatrix(m * TransposeOf(m), [] {
      TMatrix id(4, 4);
      id.Identity();
      return id;
    }(), 1e-6);
  }
}

// The buffer is filled beforehand so that a unit ToText does not handle shows up as the untouched
// text.
std::string Text(const TAngle& a, int decimals, tagAngleUnit unit) {
  char buf[64];
  std::strcpy(buf, "unchanged");
  return a.ToText(buf, decimals, unit);
}

TEST(Angle, Texts) {
  struct TCase {
    float value;
    tagAngleUnit in;
    int decimals;
    tagAngleUnit out;
    const char* text;
  };
  // In the auDEG60 form 10.25125 degrees leaves 0.25125 * 60 = 15.075 minutes, then 0.075 * 60 =
  // 4.5 seconds, printed as 05. As an input unit auDEG60 reads as plain degrees.
  const TCase cases[] = {
      {30, auDEG, 2, auDEG, "30.00"},
      {30, auDEG, 4, auRAD, "0.5236"},
      {1, auRAD, 0, auRAD, "1"},
      {-45, auDEG60, 3, auDEG, "-45.000"},
      // Degrees come from the unrounded product: 11.66500004... and
      // 23.13499989... would print 11.66 and 23.14 after a round to float.
      {0.203592658f, auRAD, 2, auDEG, "11.67"},
      {0.403781921f, auRAD, 2, auDEG, "23.13"},
      {10.5f, auDEG, 0, auDEG60, "10.30'00\""},
      {-10.5f, auDEG, 0, auDEG60, "-10.30'00\""},
      {0, auDEG, 0, auDEG60, "0.00'00\""},
      {10.25125f, auDEG, 0, auDEG60, "10.15'05\""},
      // Seconds that round up carry into the minutes and the degrees.
      {10.99999f, auDEG, 0, auDEG60, "11.00'00\""},
      {10.99987f, auDEG, 0, auDEG60, "11.00'00\""},    // 10 59' 59.53"
      {10.99985f, auDEG, 0, auDEG60, "10.59'59\""},    // 10 59' 59.46"
      {12.516666f, auDEG, 0, auDEG60, "12.31'00\""},   // 12 30' 59.9999"
      {30, auDEG60, 0, auDEG60, "30.00'00\""},         // through radians and back
      {1, auDEG, 2, static_cast<tagAngleUnit>(7), "unchanged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(TAngle(c.value, c.in), c.decimals, c.out), c.text);
  }
}

TEST(Angle, ValueAndClone) {
  TAngle a(180, auDEG);
  EXPECT_FLOAT_EQ(a.GetValue(), 3.1415927f);
  EXPECT_FLOAT_EQ(TAngle(2, auRAD).GetValue(), 2);
  // An unknown unit leaves the number as it is, just as radians do.
  EXPECT_FLOAT_EQ(TAngle(2, static_cast<tagAngleUnit>(9)).GetValue(), 2);
  a.SetValue(0.25f);
  // The clone is a separate heap object that the caller deletes.
  TAngle* c = a.Clone();
  EXPECT_EQ(c->GetValue(), 0.25f);
  delete c;
}

}  // namespace

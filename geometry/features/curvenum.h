#pragma once
// Curve interpolation numerics: six methods that turn n measured points into
// a polyline of m points, the process-wide curve settings that choose the
// method and its smoothing, and the small solvers and evaluators behind them.
//
// Point arrays are plain runs of float triples (x, y, z). A method returns 0
// on failure and a non-zero value on success; nothing here shows anything.
// The methods "Lagrange", "Cubic" and "Gauss" sample x from the smallest to
// the largest x of the input (each sample computed from the start and its
// index in double, the last one the largest x itself) and give (x, y, z of
// the first point); "B-Spline" and "Bernstein" sample their curve parameter
// the same way and give all three coordinates; "Least" fits y(x), or x(y)
// when the points spread more in y.
#include <vector>

#include "core/base/arrays.h"
#include "core/maths/point.h"
#include "geometry/base/splinesettings.h"

class TSPoint;

// ---- the method table -------------------------------------------------------

// (n, input triples, m, output triples) -> 0 on failure.
using TCurveRoutine = int (*)(int n, const float* in, int m, float* out);

// "Lagrange", "Cubic", "Least", "Gauss", "B-Spline", "Bernstein", then null.
extern const char* const SplineKindNames[SplineKindCount + 1];
extern const TCurveRoutine SplineKindRoutines[SplineKindCount];
// The name of method kind; "" for a kind outside the table.
const char* SplineKindName(int kind);

// ---- the curve settings (main thread only) ------------------------------------

// Method for new curves, 4 ("B-Spline") at start. The setter turns a value
// above 5 into 0 and one below 0 into 5; it returns the previous value.
int GetSplineKind();
int SetSplineKind(int kind);
// Smoothing for new curves, 10 at start. Above 100 becomes 0, below 0 100.
int GetSplineSmooth();
int SetSplineSmooth(int smooth);
// Unit area for closed curves, 1.0 at start; no limits.
float GetSplineUnitArea();
float SetSplineUnitArea(float area);
// The name of the current method.
const char* GetSplineKindName();
// Back to the start-up values (tests).
void ResetSplineSettings();

// Sets the method and smoothing for the life of the object and puts the
// previous values back at the end.
class TSplineSettingsScope {
 public:
  TSplineSettingsScope(int kind, int smooth)
      : FKind(SetSplineKind(kind)), FSmooth(SetSplineSmooth(smooth)) {}
  ~TSplineSettingsScope() {
    SetSplineKind(FKind);
    SetSplineSmooth(FSmooth);
  }
  TSplineSettingsScope(const TSplineSettingsScope&) = delete;
  TSplineSettingsScope& operator=(const TSplineSettingsScope&) = delete;

 private:
  int FKind;
  int FSmooth;
};

// ---- dispatch -------------------------------------------------------------------

// 0 with 2 points or fewer. Otherwise runs the current method over the
// points and, on success, appends its m curve points to out. A method whose
// curve holds a coordinate that is not a finite number counts as failed
// (nothing is appended).
int InterpolatePoints(const TMapArr<TSPoint>& points, int m, TMapArr<TPoint3D>& out);
// The routine of the current method.
int CurveByKind(int n, const float* in, int m, float* out);

// ---- the six methods ---------------------------------------------------------------

// Interpolating polynomial y(x) through every point; fails for m < 3 or two
// points whose x differ by less than 1e-10.
int CurveLagrange(int n, const float* in, int m, float* out);
// Cubic spline y(x) through the points in the order given (x ascending);
// the second derivatives are solved once per curve. Fails for fewer than 3
// points, a singular system, or a sample in no interval (x not ascending).
int CurveCubic(int n, const float* in, int m, float* out);
// Least-squares polynomial; degree 1 at smoothing 0, up to 11 at 100.
int CurveLeast(int n, const float* in, int m, float* out);
// The exponentially weighted centre formula around the middle point; it
// needs the two points on either side of it: fails for fewer than 5.
int CurveGauss(int n, const float* in, int m, float* out);
// Clamped uniform B-spline with the points as control points; order 2 (the
// polyline) at smoothing 0, order n (one Bezier piece) at 100.
int CurveBSpline(int n, const float* in, int m, float* out);
// Bezier curve of the points (Bernstein polynomials), for any number of
// points (beyond 171 the weights are taken in logarithms, where the
// factorials would leave the double range).
int CurveBernstein(int n, const float* in, int m, float* out);

// ---- helpers ------------------------------------------------------------------------

// Component-wise maximum and minimum of the points, starting at (-1e10, ...)
// and (1e10, ...).
void CurveBounds(int n, const float* points, TPoint3D& max, TPoint3D& min);

// Solves in place the row-major r x c matrix a (the last column is the
// right-hand side) without pivot search: 1, or 0 when a pivot is below
// 0.000001 in magnitude. Entries below that are taken as zero.
int SolveGaussJordan(int r, int c, float* a);

// The same elimination, with the same thresholds and float operations, on a
// tridiagonal system of r rows: sub[i] left of the diagonal (sub[0] unused),
// diag[i], sup[i] right of it (sup[r-1] unused); rhs is replaced by the
// solution. Gives what SolveGaussJordan gives on the full matrix.
int SolveTridiagonal(int r, std::vector<float>& sub, std::vector<float>& diag,
                     std::vector<float>& sup, std::vector<float>& rhs);

// Value at x of the interpolating polynomial; 0 when two x differ by less
// than 1e-10.
int LagrangeAt(float x, int n, const float* in, float& y);

// Row i - 1 (i = 1 .. n-2) of the spline system for the second derivative
// M_i: h0 beside M_(i-1) (not for i = 1), the diagonal beside M_i, h1
// beside M_(i+1) (not for i = n-2), and the right-hand side. 0 when a point
// spacing is below 1e-10.
struct TCubicRow {
  float Left = 0;
  float Diagonal = 0;
  float Right = 0;
  float Rhs = 0;
};
int CubicSplineRow(int i, int n, const float* in, TCubicRow& row);
// M_1 .. M_(n-2) into m (n-2 values); false when a row or the solve fails.
bool CubicSecondDerivatives(int n, const float* in, std::vector<float>& m);
// Value at x of the spline with the inner second derivatives inner
// (M_1 .. M_(n-2)); the ends use M_0 = 0.5 M_1 and M_(n-1) = -0.5 M_(n-2).
// 0 when x lies in no interval or an interval is shorter than 1e-10.
int CubicAt(float x, int n, const float* in, const std::vector<float>& inner, float& y);

// Least-squares polynomial of degree d (0 <= d < n) in the centred and
// scaled variable t = (x - Centre) / Scale (the middle and half-span of the
// points' x), fitted in double through the normal equations. 0 when a power
// sum of the raw x up to 2d reaches the float range (the limit of the
// original form) or the equations are singular. With fewer distinct x than
// d + 1 the degree is lowered to what they determine.
struct TPolyFit {
  double Centre = 0;
  double Scale = 1;
  std::vector<double> Coeffs;  // of t^0 .. t^d
  double At(double x) const;
};
int PolyFit(int n, const float* in, int d, TPolyFit& fit);

// The centre formula at x (n >= 5).
float GaussAt(float x, int n, const float* in);

// Point at t of the clamped uniform B-spline of order k (2 <= k <= n) of
// the control points; 0 for another order.
int BSplineAt(float t, int n, const float* in, int k, float* out);

// Point at t of the Bezier curve of the points.
void BernsteinAt(float t, int n, const float* in, float* out);

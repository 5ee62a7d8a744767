/*
 * Fits and evaluates pairs of two-variable polynomials that map points of one plane onto another,
 * such as screen pixels onto world positions and back. Point pairs are kept as two sample lists,
 * one per output coordinate. A fit normalises them, solves the least-squares normal equations and
 * keeps the coefficients with their centre and scale, which evaluation applies again. Coefficients
 * can also be read from two CSV files. Adding samples leaves the coefficients alone, so a fit must
 * follow before new samples count. TMapFun feeds two tables of opposite direction from the same
 * pairs.
 */
#include "imaging/maptable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/diag/diagnostics.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/fileio.h"

namespace {

// Powers of u and v of each term, in the basis order.
constexpr int TermPU[MapTermCount] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0, 4, 3, 2, 1,
                                      0, 5, 4, 3, 2, 1, 0, 6, 5, 4, 3, 2, 1, 0};
// Terms are sorted by total degree, so the first 1, 3, 6, 10 ... terms form the complete
// polynomial of degree 0, 1, 2, 3 ... The term counts and the degree search rely on that order.
// Index 4, for example, has powers 1 and 1: the term u * v.
constexpr int TermPV[MapTermCount] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 2, 3,
                                      4, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6};

// Products in one fixed order: the power of u (built by repeated
// multiplication), times the power of v (likewise). The evaluation below
// builds the same products, so fit and evaluation agree to the last bit.
inline double Pow(double a, int n) {
  double r = 1.0;
  for (int k = 0; k < n; ++k) r = r * a;
  return r;
}
template <int I>
double Term(float u, float v) {
  return Pow(u, TermPU[I]) * Pow(v, TermPV[I]);
}

// Expands the index list in order, so entry i of the table is the function built from TermPU[i]
// and TermPV[i]. Coefficient i therefore belongs to the same term in the fit and in the
// evaluation.
template <int... I>
constexpr std::array<TMapTerm, sizeof...(I)> MakeTerms(std::integer_sequence<int, I...>) {
  return {&Term<I>...};
}

// Powers 0 .. order of u and v.
inline void Powers(double u, double v, int order, double* pu, double* pv) {
  // Both arrays need room for order + 1 values.
  pu[0] = pv[0] = 1.0;
  for (int k = 1; k <= order; ++k) {
    pu[k] = pu[k - 1] * u;
    pv[k] = pv[k - 1] * v;
  }
}

// Highest total degree among the first n terms.
int DegreeOfTerms(int n) {
  // A count between two complete degrees takes the higher one: for n = 7 the search passes 1, 3
  // and 6 and stops at 10, giving degree 3. Coefficient files may hold such counts.
  int d = 0;
  while (d < MapMaxOrder && MapTermsOfOrder(d) < n) ++d;
  return d;
}

// Sum of coef[i] * term i at (u, v) over the rows of coef.
inline double SumTerms(const TMatrix& coef, double u, double v) {
  // The row count decides how many terms are summed. It must not exceed MapTermCount, since it
  // indexes the power tables.
  const int n = coef.GetRows();
  double pu[MapMaxOrder + 1], pv[MapMaxOrder + 1];
  Powers(u, v, DegreeOfTerms(n), pu, pv);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s = coef[i][0] * (pu[TermPU[i]] * pv[TermPV[i]]) + s;
  return s;
}

bool Finite(const TPoint3D& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Centre and half-range of one sample list, x and y sharing the larger
// half-range; false for an empty list.
bool Normalisation(const TMapArr<TPoint3D>& samples, TPoint3D& centre, TPoint3D& scale) {
  TPoint3D lo, hi;
  if (!SampleBounds(samples, lo, hi)) return false;
  centre = TPoint3D((hi.x + lo.x) / 2, (hi.y + lo.y) / 2, (hi.z + lo.z) / 2);
  scale = TPoint3D((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2);
  // One scale for x and y keeps the proportions of the plane, and lets samples that vary in just
  // one direction be divided without a zero. Samples over 0..640 by 0..480 get centre (320, 240)
  // and half-range 320, so the normalised y runs from -0.75 to 0.75.
  const float s = scale.x > scale.y ? scale.x : scale.y;
  scale.x = scale.y = s;
  return true;
}

// Divides by the parts of s, so the caller must have ruled out a zero half-range first.
TMapArr<TPoint3D> Normalised(const TMapArr<TPoint3D>& samples, const TPoint3D& c,
                             const TPoint3D& s) {
  TMapArr<TPoint3D> out(samples.GetCount() > 0 ? samples.GetCount() : 1, 0, 50);
  for (int k = 0; k < samples.GetCount(); ++k) {
    const TPoint3D& p = samples.At(k);
    out.Add(TPoint3D((p.x - c.x) / s.x, (p.y - c.y) / s.y, (p.z - c.z) / s.z));
  }
  return out;
}

// Number text in the stream's default notation, C locale.
struct TReport {
  std::ostringstream os;
  TReport() { os.imbue(std::locale::classic()); }
};

}  // namespace

namespace {
constexpr std::array<TMapTerm, MapTermCount> TermTable =
    MakeTerms(std::make_integer_sequence<int, MapTermCount>());
}

// Initialised from constant expressions, so the table is filled before dynamic initialisers run,
// in other translation units too.
const TMapTerm MapTerms[MapTermCount] = {
    TermTable[0],  TermTable[1],  TermTable[2],  TermTable[3],  TermTable[4],  TermTable[5],
    TermTable[6],  TermTable[7],  TermTable[8],  TermTable[9],  TermTable[10], TermTable[11],
    TermTable[12], TermTable[13], TermTable[14], TermTable[15], TermTable[16], TermTable[17],
    TermTable[18], TermTable[19], TermTable[20], TermTable[21], TermTable[22], TermTable[23],
    TermTable[24], TermTable[25], TermTable[26], TermTable[27]};

// The count is a triangular number: order 2 gives 3 * 4 / 2 = 6 terms. An order out of range gives
// 0.
int MapTermsOfOrder(int order) {
  if (order < 0 || order > MapMaxOrder) return 0;
  return (order + 1) * (order + 2) / 2;
}

void MapTermPowers(int i, int& pu, int& pv) {
  if (i < 0 || i >= MapTermCount) {
    pu = pv = 0;
    return;
  }
  pu = TermPU[i];
  pv = TermPV[i];
}

// The bounds start reversed at 1e20 and -1e20 so that the first sample replaces both. An empty
// list leaves them reversed and gives false.
bool SampleBounds(const TMapArr<TPoint3D>& samples, TPoint3D& least, TPoint3D& greatest) {
  least = TPoint3D(1e20f, 1e20f, 1e20f);
  greatest = TPoint3D(-1e20f, -1e20f, -1e20f);
  if (samples.GetCount() == 0) return false;
  for (int k = 0; k < samples.GetCount(); ++k) {
    least = MinPoint(least, samples.At(k));
    greatest = MaxPoint(greatest, samples.At(k));
  }
  return true;
}

// Gives the smallest relative pivot, a value from 0 to about 1, and not a count of independent
// rows. It reads the diagonal and the lower triangle, so a half-filled matrix must be mirrored
// first. For rows (4, 2) and (2, 4) the scaled off-diagonal is 0.5, the pivots are 1 and 1 - 0.25,
// and the result is 0.75. Two identical terms would leave a pivot of 0.
double NormalMatrixRank(const TMatrix& a) {
  // Cholesky of the matrix scaled to a unit diagonal: each pivot is the part
  // of its term that the terms before it do not explain, relative to the
  // term's own size. Rounding leaves some 1e-16 of a term that is a sum of
  // others; a term the samples do determine keeps far more.
  const int n = a.GetRows();
  if (n == 0 || a.GetCols() != n) return 0;
  std::vector<double> d(static_cast<size_t>(n)), l(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(a[i][i] > 0) || !std::isfinite(a[i][i])) return 0;
    d[i] = std::sqrt(a[i][i]);
  }
  double least = 1.0;
  for (int j = 0; j < n; ++j) {
    double p = a[j][j] / (d[j] * d[j]);
    for (int k = 0; k < j; ++k) p -= l[j * n + k] * l[j * n + k];
    // Stops before the square root and the division by r below, which need a positive pivot.
    if (!(p > 0)) return 0;
    least = std::min(least, p);
    const double r = std::sqrt(p);
    l[j * n + j] = r;
    // Fills column j below the diagonal. Later passes subtract these entries from their own
    // pivots, so columns must be worked from left to right.
    for (int i = j + 1; i < n; ++i) {
      double v = a[i][j] / (d[i] * d[j]);
      for (int k = 0; k < j; ++k) v -= l[i * n + k] * l[j * n + k];
      l[i * n + j] = v / r;
    }
  }
  return least;
}

// Least squares through the normal equations: the sums of phi * phi and phi * w over the samples
// form the system that is solved for the coefficients. The caller's coef is assigned at the very
// end, so a failed fit leaves it as it was.
bool FitPolynomial(int terms, const TMapArr<TPoint3D>& samples, TMatrix& coef) {
  if (terms <= 0 || terms > MapTermCount || samples.GetCount() == 0) return false;
  TMatrix a(terms, terms), b(terms, 1);
  if (a.IsEmpty() || b.IsEmpty()) return false;
  std::vector<double> phi(static_cast<size_t>(terms));
  for (int k = 0; k < samples.GetCount(); ++k) {
    const TPoint3D& s = samples.At(k);
    for (int i = 0; i < terms; ++i) phi[i] = MapTerms[i](s.x, s.y);
    const double w = s.z;
    for (int i = 0; i < terms; ++i) {
      double* ai = a[i];
      // The matrix is symmetric, so just the upper triangle is summed and then mirrored. With 28
      // terms that is 406 products per sample instead of 784.
      for (int j = i; j < terms; ++j) ai[j] = phi[i] * phi[j] + ai[j];
      b[i][0] = phi[i] * w + b[i][0];
    }
  }
  for (int i = 0; i < terms; ++i)
    for (int j = 0; j < i; ++j) a[i][j] = a[j][i];
  // The inversion only stops at a pivot near 0 in absolute terms, and a
  // rank-deficient system of well-sized terms solves into huge, meaningless
  // coefficients: the rank is judged relative to the matrix first.
  if (!(NormalMatrixRank(a) >= MinNormalPivot)) return false;
  if (!a.Invert()) return false;  // silent: the caller reports the failed fit
  TMatrix c = a * b;
  for (int i = 0; i < terms; ++i)
    if (!std::isfinite(c[i][0])) return false;
  coef = std::move(c);
  return true;
}

// ---- TMapTable ------------------------------------------------------------

TMapTable::TMapTable()
    : RMS(0, 0), Avg(0, 0), Max(0, 0), Min(0, 0), Corners(4, 2), Axis(4, 4),
      Residuals(50, 0, 50), SamplesX(50, 0, 50), SamplesY(50, 0, 50) {
  Axis.Identity();
}

// The base table has no mapping: it returns 0 and leaves the outputs untouched.
int TMapTable::Evaluate(float, float, float&, float&) const { return 0; }

void TMapTable::ResetRange() { Range = mTRect(); }

void TMapTable::UpdateCorners() {
  if (Corners.GetRows() != 4 || Corners.GetCols() != 2) Corners = TMatrix(4, 2);
  const double l = Range.left, t = Range.top, r = Range.right, b = Range.bottom;
  // The corners go round the rectangle, so neighbouring rows share an edge.
  const double c[4][2] = {{l, t}, {l, b}, {r, b}, {r, t}};
  for (int i = 0; i < 4; ++i) {
    Corners[i][0] = c[i][0];
    Corners[i][1] = c[i][1];
  }
}

// The two lists take the same source point, with the target x or the target y stored as z. Range
// covers the source points. Returns the number of pairs now held.
int TMapTable::AddPair(float x, float y, float tx, float ty) {
  SamplesX.Add(TPoint3D(x, y, tx));
  SamplesY.Add(TPoint3D(x, y, ty));
  Range.Widen(x, y);
  UpdateCorners();
  return SamplesX.GetCount();
}

// Compares the mapping with the samples, entry by entry, up to the end of the shorter list. Entry
// k of both lists must stand for the same source point, as the position is taken from SamplesX for
// both outputs.
void TMapTable::ComputeErrors() {
  Residuals.Clear();
  const int n = SamplesX.GetCount() < SamplesY.GetCount() ? SamplesX.GetCount()
                                                          : SamplesY.GetCount();
  double sax = 0, say = 0, sqx = 0, sqy = 0;
  float maxX = 0, maxY = 0, minX = 0, minY = 0;
  int count = 0;
  for (int k = 0; k < n; ++k) {
    const TPoint3D& sx = SamplesX.At(k);
    const TPoint3D& sy = SamplesY.At(k);
    float ex = 0, ey = 0;
    Evaluate(sx.x, sx.y, ex, ey);
    const float dx = ex - sx.z, dy = ey - sy.z;
    Residuals.Add(TPoint2D(dx, dy));
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    // The first sample seeds the minima, because a start value of 0 could never be undercut. The
    // maxima can start at 0, as absolute errors are not negative.
    if (count == 0) {
      minX = ax;
      minY = ay;
    } else {
      if (ax < minX) minX = ax;
      if (ay < minY) minY = ay;
    }
    ++count;
    if (ax > maxX) maxX = ax;
    if (ay > maxY) maxY = ay;
    sax += ax;
    say += ay;
    sqx += static_cast<double>(dx) * dx;
    sqy += static_cast<double>(dy) * dy;
  }
  Max = TPoint2D(maxX, maxY);
  Min = TPoint2D(minX, minY);
  // Sums at or below 1e-5 are kept as they are (a perfect fit shows the
  // raw sums), larger ones become the mean and the root mean square.
  auto mean = [&](double s) { return (s > 1e-5 && count) ? s / count : s; };
  // The threshold applies to the sum, not to the result: four errors of 0.5 have a square sum of
  // 1.0 and give sqrt(1.0 / 4) = 0.5, while a square sum of 4e-6 is stored as 4e-6.
  auto rms = [&](double s) { return (s > 1e-5 && count) ? std::sqrt(s / count) : s; };
  Avg = TPoint2D(static_cast<float>(mean(sax)), static_cast<float>(mean(say)));
  RMS = TPoint2D(static_cast<float>(rms(sqx)), static_cast<float>(rms(sqy)));
}

// Drops the samples and what was measured from them. Axis, Corners, Sources and Targets stay.
void TMapTable::Clear() {
  SamplesX.Clear();
  SamplesY.Clear();
  Residuals.Clear();
  ResetRange();
}

int TMapTable::SetPointLists(const TMapArr<TPoint3D>& forX, const TMapArr<TPoint3D>& forY) {
  SamplesX = forX;
  SamplesY = forY;
  ResetRange();
  return Fit();
}

int TMapTable::WriteMapReport(const char*) { return Fitted; }

// Replaces all samples by the rows of two matrices and fits. Mismatched row counts, empty input or
// fewer than two columns are refused before anything is changed. Sources and Targets are kept in
// full precision for ChangeAxis, while the samples are stored as floats.
int TMapTable::SetPairs(const TMatrix& sources, const TMatrix& targets) {
  const int n = sources.GetRows();
  if (sources.IsEmpty() || n == 0 || n != targets.GetRows() || sources.GetCols() < 2 ||
      targets.GetCols() < 2)
    return 0;
  Sources = sources;
  Targets = targets;
  Clear();
  for (int i = 0; i < n; ++i)
    AddPair(static_cast<float>(sources[i][0]), static_cast<float>(sources[i][1]),
            static_cast<float>(targets[i][0]), static_cast<float>(targets[i][1]));
  return Fit() ? 1 : 0;
}

// Re-expresses the source points in a new coordinate frame and fits again; the targets keep their
// values. If the new axis is not 4 x 4 or the old one cannot be inverted, it returns 0 with
// nothing changed.
int TMapTable::ChangeAxis(const TMatrix& newAxis) {
  if (newAxis.GetRows() != 4 || newAxis.GetCols() != 4) return 0;
  TMatrix inv(Axis);
  if (!inv.Invert()) return 0;
  // Points are row vectors, so a translation sits in the last matrix row. From an identity axis to
  // one with 5 in [3][0], the point (2, 3) becomes (7, 3).
  auto move = [&](const TMatrix& pts) {
    TMatrix out(pts.GetRows(), 2);
    for (int i = 0; i < pts.GetRows(); ++i) {
      TMatrix row(1, 4);
      row[0][0] = pts[i][0];
      row[0][1] = pts[i][1];
      row[0][2] = 0.0;
      row[0][3] = 1.0;
      // The point through the inverse of the old axis, then the new one.
      const TMatrix r = (row * inv) * newAxis;
      out[i][0] = r[0][0];
      out[i][1] = r[0][1];
    }
    return out;
  };
  const TMatrix newSources = move(Sources);
  const TMatrix newCorners = move(Corners);
  // A copy, because SetPairs assigns Targets from its own argument.
  const TMatrix targets = Targets;
  Axis = newAxis;
  if (Sources.GetRows() > 0) {
    Clear();
    SetPairs(newSources, targets);
  }
  // Must come after the refit: AddPair sets Corners to the upright box around the moved points,
  // whereas the moved corners keep a rotated rectangle's shape.
  Corners = newCorners;
  return 1;
}

// ---- TFunTable ------------------------------------------------------------

TFunTable::TFunTable(const char* xFile, const char* yFile) {
  if (!xFile || !yFile) return;
  FileX = xFile;
  FileY = yFile;
  // Both files are read into locals, so a refusal of either leaves the table unfitted instead of
  // half loaded. Order and Terms are not taken from the files; evaluation goes by the number of
  // coefficient rows.
  TMatrix cx, cy;
  TPoint3D ocx, osx, ocy, osy;
  if (ReadMapTableCsv(xFile, cx, ocx, osx) && ReadMapTableCsv(yFile, cy, ocy, osy)) {
    CoefX = std::move(cx);
    CoefY = std::move(cy);
    CentreX = ocx;
    ScaleX = osx;
    CentreY = ocy;
    ScaleY = osy;
    Fitted = 1;
  }
}

// Takes effect at the next Fit. An order out of range is ignored and the previous one stays.
void TFunTable::SetOrder(int order) {
  if (order < 0 || order > MapMaxOrder) return;
  Order = order;
  Terms = MapTermsOfOrder(order);
}

int TFunTable::Fit() {
  TPoint3D cx, sx, cy, sy;
  if (!Normalisation(SamplesX, cx, sx) || !Normalisation(SamplesY, cy, sy)) return 0;
  // Both outputs share the larger half-range, so one constant output is still accepted while the
  // other varies. Half-ranges of 5 and 3 both become 5.
  const float sz = sx.z > sy.z ? sx.z : sy.z;
  sx.z = sy.z = sz;
  // A half-range of 0 (all samples in one point, or both outputs constant)
  // has no normalised form.
  if (!(sx.x > 0) || !(sy.x > 0) || !(sz > 0) || !Finite(cx) || !Finite(cy) || !Finite(sx) ||
      !Finite(sy))
    return 0;
  // Both fits must succeed before any member changes. On failure the earlier coefficients remain
  // in place together with their centres and scales.
  TMatrix newX, newY;
  if (!FitPolynomial(Terms, Normalised(SamplesX, cx, sx), newX)) return 0;
  if (!FitPolynomial(Terms, Normalised(SamplesY, cy, sy), newY)) return 0;
  CoefX = std::move(newX);
  CoefY = std::move(newY);
  CentreX = cx;
  ScaleX = sx;
  CentreY = cy;
  ScaleY = sy;
  Fitted = 1;
  return 1;
}

// Returns 0 with the outputs untouched before a successful fit or load. Each output is normalised
// with its own centre and scale, since the two coefficient files may carry different ones.
int TFunTable::Evaluate(float x, float y, float& outX, float& outY) const {
  if (!Fitted) return 0;
  {
    // Kept in float like the normalised samples of the fit; a wider type here would give slightly
    // different term values. With centre 320 and scale 320, x = 480 gives u = 0.5.
    const float u = (x - CentreX.x) / ScaleX.x;
    const float v = (y - CentreX.y) / ScaleX.y;
    outX = static_cast<float>(SumTerms(CoefX, u, v) * ScaleX.z + CentreX.z);
  }
  {
    const float u = (x - CentreY.x) / ScaleY.x;
    const float v = (y - CentreY.y) / ScaleY.y;
    outY = static_cast<float>(SumTerms(CoefY, u, v) * ScaleY.z + CentreY.z);
  }
  return 1;
}

// Fixes y and reduces both polynomials to one variable, so points along a row need at most 7
// coefficients per output instead of 28. The user forms u = (x - CentreU) / ScaleU, sums C[k] *
// u^k, multiplies by ScaleOut and adds CentreOut.
bool TFunTable::RowPolys(float y, TRowPoly& px, TRowPoly& py) const {
  if (!Fitted) return false;
  auto make = [y](const TMatrix& coef, const TPoint3D& c, const TPoint3D& s, TRowPoly& p) {
    const int n = coef.GetRows();
    p.Degree = DegreeOfTerms(n);
    for (double& k : p.C) k = 0.0;
    const float v = (y - c.y) / s.y;
    double pv[MapMaxOrder + 1];
    pv[0] = 1.0;
    for (int k = 1; k <= MapMaxOrder; ++k) pv[k] = pv[k - 1] * static_cast<double>(v);
    // Gathers the terms with the same power of u. At order 2, C[1] becomes coef[1] + coef[4] * v.
    // The products are grouped differently from Evaluate, so the last bits may differ.
    for (int i = 0; i < n; ++i) p.C[TermPU[i]] += coef[i][0] * pv[TermPV[i]];
    p.CentreU = c.x;
    p.ScaleU = s.x;
    p.ScaleOut = s.z;
    p.CentreOut = c.z;
  };
  make(CoefX, CentreX, ScaleX, px);
  make(CoefY, CentreY, ScaleY, py);
  return true;
}

int TFunTable::WriteMapReport(const char* path) {
  if (!Fitted || !path || !*path) return 0;
  // Refreshes the residuals and statistics first, which also keeps the residual count within both
  // sample lists for the loop below.
  ComputeErrors();
  TReport r;
  std::ostream& os = r.os;
  os << "Order " << Order << ", " << Terms << " mininum map points needed.\n";
  os << "Avg(" << Avg.x << "," << Avg.y << ")\n";
  os << "RMS(" << RMS.x << "," << RMS.y << ")\n";
  os << "Max(" << Max.x << "," << Max.y << ")\n";
  os << "Min(" << Min.x << "," << Min.y << ")\n";
  os << Residuals.GetCount() << " Points\n";
  for (int k = 0; k < Residuals.GetCount(); ++k) {
    const TPoint3D& sx = SamplesX.At(k);
    const TPoint3D& sy = SamplesY.At(k);
    const TPoint2D& d = Residuals.At(k);
    os << "(" << sx.x << "," << sx.y << ")-->(" << sx.z << "," << sy.z << ")err(" << d.x << ","
       << d.y << ")\n";
  }
  const std::string text = r.os.str();
  try {
    // The text is complete in memory before the file is touched. An exception becomes a diagnostic
    // entry and a result of 0.
    WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  } catch (const std::exception&) {
    DiagWrite(std::string("Cannot write the map report ") + path);
    return 0;
  }
  return 1;
}

// ---- coefficient files ----------------------------------------------------

namespace {
// Parses "v1,v2,...,vn" (blanks around values allowed); false when the
// line does not hold exactly that many numbers.
template <class... T>
bool ParseCsv(const std::string& line, T&... out) {
  const char* p = line.data();
  const char* end = p + line.size();
  bool ok = true;
  int index = 0;
  auto one = [&](auto& v) {
    if (!ok) return;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // from_chars ignores the locale, so the decimal sign is a point everywhere, but it does not
    // skip blanks; the loops around it do. Accepting a carriage return after a value lets lines
    // with CR LF endings pass.
    auto res = std::from_chars(p, end, v);
    if (res.ec != std::errc()) {
      ok = false;
      return;
    }
    p = res.ptr;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    ++index;
    if (index < static_cast<int>(sizeof...(T))) {
      if (p < end && *p == ',') ++p;
      else ok = false;
    }
  };
  (one(out), ...);
  // Text left over after the last value fails the line: for an int and a double, "3, 1.5" is
  // accepted and "3,1.5,2" is not.
  return ok && p == end;
}
}  // namespace

// Reads a first line with the coefficient count, three centre and three scale values, then lines
// of "index,value" in any order. The outputs are written once the whole file has passed. A null
// path gives false without a diagnostic entry.
bool ReadMapTableCsv(const char* path, TMatrix& coef, TPoint3D& centre, TPoint3D& scale) {
  auto refuse = [&](const char* why) {
    DiagWrite(std::string("Map table ") + (path ? path : "") + ": " + why);
    return false;
  };
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("cannot be opened");
  std::string line;
  if (!std::getline(in, line) || line.size() > 250) return refuse("damaged first line");
  int n = 0;
  float c[3], s[3];
  if (!ParseCsv(line, n, c[0], c[1], c[2], s[0], s[1], s[2])) return refuse("damaged first line");
  if (n < 1 || n > MapTermCount) return refuse("coefficient count out of range");
  // A scale of 0 is refused because evaluation divides by it.
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(c[k]) || !std::isfinite(s[k]) || s[k] == 0) return refuse("bad scale");
  TMatrix fresh(n, 1);
  // Marks the indices found, so that a gap is reported instead of passing as a coefficient. If an
  // index is repeated, the last value wins.
  std::vector<bool> seen(static_cast<size_t>(n), false);
  int lines = 0;
  while (std::getline(in, line) && lines < 10000) {
    ++lines;
    if (line.empty() || line == "\r") continue;
    int i = 0;
    double v = 0;
    if (!ParseCsv(line, i, v)) return refuse("damaged coefficient line");
    if (i < 0 || i >= n) continue;  // no place for it
    if (!std::isfinite(v)) return refuse("coefficient not finite");
    fresh[i][0] = v;
    seen[i] = true;
  }
  for (bool b : seen)
    if (!b) return refuse("coefficients missing");
  coef = std::move(fresh);
  centre = TPoint3D(c[0], c[1], c[2]);
  scale = TPoint3D(s[0], s[1], s[2]);
  return true;
}

// ---- TMapFun --------------------------------------------------------------

int TMapFun::SetPairs(int n, const TPoint2D* pixel, const TPoint2D* world) {
  // The old samples go first. With a null array or n = 0 the lists stay empty and the fit gives 0.
  Clear();
  for (int i = 0; i < n && pixel && world; ++i)
    AddPair(pixel[i].x, pixel[i].y, world[i].x, world[i].y);
  return Fit();
}

// Both directions are worked out before the results are combined, so a failure in one does not
// skip the other.
int TMapFun::SetTables(const TMatrix& pixel, const TMatrix& world) {
  const int a = PixelToWorld.SetPairs(pixel, world);
  const int b = WorldToPixel.SetPairs(world, pixel);
  return a && b ? 1 : 0;
}

// The reverse table gets the same pair with the roles swapped. It is a fit of its own and not an
// exact inverse, so going there and back may miss the start point slightly.
void TMapFun::AddPair(float px, float py, float wx, float wy) {
  PixelToWorld.AddPair(px, py, wx, wy);
  WorldToPixel.AddPair(wx, wy, px, py);
}

void TMapFun::Clear() {
  WorldToPixel.Clear();
  PixelToWorld.Clear();
}

void TMapFun::SetOrder(int order) {
  PixelToWorld.SetOrder(order);
  WorldToPixel.SetOrder(order);
}

int TMapFun::Fit() {
  const int a = PixelToWorld.Fit();
  const int b = WorldToPixel.Fit();
  return a && b ? 1 : 0;
}

int TMapFun::TScrTo2D(float px, float py, float& wx, float& wy) {
  return PixelToWorld.Evaluate(px, py, wx, wy);
}

int TMapFun::T2DToScr(float wx, float wy, float& px, float& py) {
  return WorldToPixel.Evaluate(wx, wy, px, py);
}

int TMapFun::T2DToScr(float wx, float wy, int& px, int& py) {
  float fx = 0, fy = 0;
  const int r = T2DToScr(wx, wy, fx, fy);
  // For coordinates from 0 up this rounds to the nearest pixel: 10.4 gives 10 and 10.5 gives 11.
  // If the table has no fit, both pixels come out as 0.
  px = static_cast<int>(fx + 0.5f);
  py = static_cast<int>(fy + 0.5f);
  return r;
}

// A dot counts as the start of an extension just when it lies in the last path part:
// "a.b/left.txt" with ".S2W" gives "a.b/left.S2W", and "a.b/left" gives the same. The new
// extension must bring its own dot.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && dot >= start) return path.substr(0, dot) + ext;
  return path + ext;
}

// Writes two files beside the given path, whose own extension is replaced. The second report is
// attempted even if the first fails.
int TMapFun::WriteReports(const char* path) {
  if (!path || !*path) return 0;
  const int a = PixelToWorld.WriteMapReport(ChangeFileExt(path, ".S2W").c_str());
  const int b = WorldToPixel.WriteMapReport(ChangeFileExt(path, ".W2S").c_str());
  return a && b ? 1 : 0;
}

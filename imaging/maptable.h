#pragma once
// Polynomial maps between two planes: the pixel and the world of a
// calibration picture.
//
// TMapTable  pairs (x, y) -> (tx, ty) with their range and error statistics;
// TFunTable  a TMapTable mapped by two normalised polynomials of up to degree
//            6 in (u, v), fitted by least squares (normal equations);
// TMapFun    the pair of tables of one calibration picture: world -> pixel
//            and pixel -> world.
//
// A fit that cannot be solved (too few or degenerate samples for the order,
// all samples in one point, a constant output) fails: the table keeps its
// previous coefficients and fitted flag, and the caller gets 0.
#include <string>

#include "core/base/arrays.h"
#include "core/draw/imgtab.h"
#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "core/maths/mrect.h"

// The basis: 28 monomials of (u, v) ordered by total degree, within a degree
// by falling power of u (1, u, v, u^2, uv, v^2, u^3, ...). Each takes two
// floats, widens them to double and gives the product in double.
using TMapTerm = double (*)(float u, float v);
inline constexpr int MapTermCount = 28;
inline constexpr int MapMaxOrder = 6;
extern const TMapTerm MapTerms[MapTermCount];
// Terms of a polynomial of order 0 .. 6: 1, 3, 6, 10, 15, 21, 28; 0 outside.
int MapTermsOfOrder(int order);
// The powers of u and v of term i (0 .. 27).
void MapTermPowers(int i, int& pu, int& pv);

// Component-wise least and greatest values of a sample list (from +1e20 and
// -1e20); false for an empty list.
bool SampleBounds(const TMapArr<TPoint3D>& samples, TPoint3D& least, TPoint3D& greatest);

// Least squares over normalised samples (u, v, w): the coefficients of the
// first 'terms' basis functions. False (coef untouched) when the normal
// matrix is singular relative to its own scale (NormalMatrixRank below
// MinNormalPivot: the samples do not determine every term, as a 5 x 5
// lattice at order 5), cannot be inverted or holds no finite solution.
bool FitPolynomial(int terms, const TMapArr<TPoint3D>& samples, TMatrix& coef);
// The smallest Cholesky pivot of a symmetric matrix scaled to a unit
// diagonal (1 for orthogonal terms, 0 when a term is a combination of the
// others or the matrix is not positive definite).
double NormalMatrixRank(const TMatrix& a);
inline constexpr double MinNormalPivot = 1e-10;

class TMapTable {
 public:
  TMapTable();
  TMapTable(const TMapTable&) = default;
  TMapTable& operator=(const TMapTable&) = default;
  // No virtual destructor: tables are held by value only.

  // 1 and the mapped point; 0 (outputs untouched) when not fitted.
  virtual int Evaluate(float x, float y, float& outX, float& outY) const;
  // Appends the pair and widens the range; the number of pairs.
  virtual int AddPair(float x, float y, float tx, float ty);
  // 1 when fitted, 0 when the fit failed (the previous fit is kept).
  virtual int Fit() = 0;
  // Residuals of every pair and their statistics.
  virtual void ComputeErrors();
  // Empties the samples and residuals, resets the range; the fit stays.
  virtual void Clear();
  // Copies the lists, resets the range, fits; the result of the fit.
  virtual int SetPointLists(const TMapArr<TPoint3D>& forX, const TMapArr<TPoint3D>& forY);
  // The base writes nothing and gives the fitted flag.
  virtual int WriteMapReport(const char* path);
  virtual bool IsFitted() const { return Fitted != 0; }
  // 0 for empty or mismatched lists (nothing changed) or a failed fit;
  // else the pairs are the rows of the two n x 2 matrices, fitted, 1.
  virtual int SetPairs(const TMatrix& sources, const TMatrix& targets);
  // Re-expresses the sources in a new coordinate system and refits;
  // 0 (nothing changed) when the current axis cannot be inverted.
  virtual int ChangeAxis(const TMatrix& newAxis);

  const mTRect& GetRange() const { return Range; }
  const TMatrix& GetSources() const { return Sources; }
  const TMatrix& GetTargets() const { return Targets; }
  const TMatrix& GetCorners() const { return Corners; }
  const TMatrix& GetAxisMatrix() const { return Axis; }
  const TMapArr<TPoint2D>& GetResiduals() const { return Residuals; }
  const TMapArr<TPoint3D>& GetSamplesX() const { return SamplesX; }
  const TMapArr<TPoint3D>& GetSamplesY() const { return SamplesY; }
  int GetPairCount() const { return SamplesX.GetCount(); }

  TPoint2D RMS, Avg, Max, Min;

 protected:
  void ResetRange();
  void UpdateCorners();

  mTRect Range;
  unsigned char Fitted = 0;
  TMatrix Sources, Targets;
  TMatrix Corners;  // (left, top), (left, bottom), (right, bottom), (right, top)
  TMatrix Axis;
  TMapArr<TPoint2D> Residuals;
  TMapArr<TPoint3D> SamplesX, SamplesY;
};

class TFunTable : public TMapTable {
 public:
  // Two null names: an empty, unfitted table. Two names: the coefficient
  // files are read (ReadMapTableCsv); the table is fitted when both read.
  explicit TFunTable(const char* xFile = nullptr, const char* yFile = nullptr);
  TFunTable(const TFunTable&) = default;
  TFunTable& operator=(const TFunTable&) = default;

  int Evaluate(float x, float y, float& outX, float& outY) const override;
  int Fit() override;
  // 0 when not fitted, for an empty path or when the file cannot be
  // written (reported to the diagnostics sink); else 1.
  int WriteMapReport(const char* path) override;

  // Orders 0 .. 6; a larger or negative order changes nothing.
  void SetOrder(int order);
  int GetOrder() const { return Order; }
  int GetTerms() const { return Terms; }
  const TMatrix& GetCoefX() const { return CoefX; }
  const TMatrix& GetCoefY() const { return CoefY; }
  const TPoint3D& GetCentreX() const { return CentreX; }
  const TPoint3D& GetScaleX() const { return ScaleX; }
  const TPoint3D& GetCentreY() const { return CentreY; }
  const TPoint3D& GetScaleY() const { return ScaleY; }
  const std::string& GetFileX() const { return FileX; }
  const std::string& GetFileY() const { return FileY; }

  // The polynomial of one output along a line of constant y: the
  // coefficients c[a] of u^a, u = (x - centre x) / scale x, so that the
  // output is (sum c[a] u^a) * scale z + centre z. Lets a renderer walk a
  // row with one short Horner sum per pixel. False when not fitted.
  struct TRowPoly {
    double C[MapMaxOrder + 1];
    int Degree;
    float CentreU, ScaleU;
    double ScaleOut, CentreOut;
    double At(float x) const {
      const float u = (x - CentreU) / ScaleU;
      const double du = u;
      double s = C[Degree];
      for (int a = Degree - 1; a >= 0; --a) s = s * du + C[a];
      return s * ScaleOut + CentreOut;
    }
  };
  bool RowPolys(float y, TRowPoly& px, TRowPoly& py) const;

 private:
  friend bool ReadMapTableCsv(const char* path, TMatrix& coef, TPoint3D& centre,
                              TPoint3D& scale);
  TMatrix CoefX, CoefY;
  std::string FileX, FileY;
  TPoint3D CentreX{0, 0, 0}, ScaleX{1, 1, 1}, CentreY{0, 0, 0}, ScaleY{1, 1, 1};
  int Order = 5;
  int Terms = 21;
};

// One coefficient file: a line "n,cx,cy,cz,sx,sy,sz" (n the coefficient
// count, then centre and scale), then n lines "i,value". Numbers in the C
// locale. False (outputs untouched, reported to the diagnostics sink) when
// the file cannot be read, its first line is damaged, n is not 1 .. 28, a
// scale is 0 or not finite, or some row 0 .. n-1 is not given; rows outside
// 0 .. n-1 are skipped.
bool ReadMapTableCsv(const char* path, TMatrix& coef, TPoint3D& centre, TPoint3D& scale);

class TMapFun : public TImgTabSeam {
 public:
  TMapFun() = default;
  TMapFun(const TMapFun&) = default;
  TMapFun& operator=(const TMapFun&) = default;
  ~TMapFun() override = default;

  // Clear, the n pairs, Fit; the result of the fit.
  virtual int SetPairs(int n, const TPoint2D* pixel, const TPoint2D* world);
  // Pixel -> world SetPairs (pixel, world), then world -> pixel (world,
  // pixel); 1 when both are fitted from these points.
  virtual int SetTables(const TMatrix& pixel, const TMatrix& world);
  virtual void AddPair(float px, float py, float wx, float wy);
  virtual void Clear();
  virtual void SetOrder(int order);
  virtual int GetOrder() const { return WorldToPixel.GetOrder(); }
  virtual int Refit() { return Fit(); }
  // Pixel -> world first, then world -> pixel; 1 when both fitted.
  virtual int Fit();
  virtual void Reserved() {}
  virtual int TScrTo2D(float px, float py, float& wx, float& wy);
  int T2DToScr(float wx, float wy, float& px, float& py) override;
  // Each result + 0.5, truncated toward zero.
  virtual int T2DToScr(float wx, float wy, int& px, int& py);
  // The pixel -> world report to "<path>.S2W", world -> pixel to
  // "<path>.W2S" (the extension of path replaced); 1 when both written.
  virtual int WriteReports(const char* path);

  TFunTable WorldToPixel;
  TFunTable PixelToWorld;
};

// path with the extension of its file-name part replaced by ext (".S2W").
std::string ChangeFileExt(const std::string& path, const std::string& ext);

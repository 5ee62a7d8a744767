#pragma once
// TMapTab<T>: a table of rows x columns, addressed m[row][column].
// TMatrix: TMapTab<double> with the dense linear algebra of the system.
//
// 4x4 transforms follow the row-vector convention: a point is the row
// (x, y, z, 1) on the left of the matrix, the translation is row 3, and
// A * B applies A first.
//
// Indices are never checked. Size mismatches are reported through PError
// and give a zero-filled result of the stated shape.
#include <iosfwd>
#include <new>
#include <type_traits>

#include "platform/diag/diagnostics.h"

template <class T>
class TMapTab {
 public:
  TMapTab() : FRows(nullptr), FCols(0), FRowCount(0) {}
  TMapTab(int rows, int cols) : TMapTab() { Init(rows, cols); }
  TMapTab(const TMapTab& src) : TMapTab() {
    if (!src.FRows) return;
    Init(src.FRowCount, src.FCols);
    CopyRows(src);
  }
  TMapTab(TMapTab&& src) noexcept : FRows(src.FRows), FCols(src.FCols), FRowCount(src.FRowCount) {
    src.FRows = nullptr;
    src.FCols = src.FRowCount = 0;
  }
  ~TMapTab() { Free(); }

  TMapTab& operator=(const TMapTab& src) {
    if (this == &src) return *this;
    Free();
    if (!src.FRows) return *this;
    Init(src.FRowCount, src.FCols);
    CopyRows(src);
    return *this;
  }
  TMapTab& operator=(TMapTab&& src) noexcept {
    if (this != &src) Swap(src);
    return *this;
  }

  // Allocates rows x cols elements (zeroed). Does not free what is held:
  // callers free first. A negative count gives an empty table.
  void Init(int rows, int cols) {
    if (rows < 0 || cols < 0) {
      PError("Error in Init Map. ");
      FRowCount = FCols = 0;
      FRows = nullptr;
      return;
    }
    FRowCount = rows;
    FCols = cols;
    FRows = nullptr;
    if (rows == 0) return;
    FRows = new (std::nothrow) T*[rows]();
    if (!FRows) {
      PError("Error in Init Map. ");
      return;
    }
    for (int i = 0; i < rows; ++i) {
      FRows[i] = new (std::nothrow) T[cols]();
      if (!FRows[i]) PError("Error in Map 1. ");
    }
  }
  void Free() {
    if (FRows) {
      for (int i = 0; i < FRowCount; ++i) delete[] FRows[i];
      delete[] FRows;
      FRows = nullptr;
    }
    FRowCount = FCols = 0;
  }
  void Swap(TMapTab& other) noexcept {
    T** r = FRows;
    FRows = other.FRows;
    other.FRows = r;
    int c = FCols;
    FCols = other.FCols;
    other.FCols = c;
    int n = FRowCount;
    FRowCount = other.FRowCount;
    other.FRowCount = n;
  }

  T* operator[](int row) { return FRows[row]; }
  const T* operator[](int row) const { return FRows[row]; }

  int GetRows() const { return FRowCount; }
  int GetCols() const { return FCols; }
  bool IsEmpty() const { return FRows == nullptr; }
  bool IsSquare() const { return FRowCount == FCols; }

  // Binary form: int32 rows, int32 columns, rows x columns doubles, all
  // little-endian. Save is true when the stream has not failed.
  bool Save(std::ostream& os) const;
  // Reads the binary form. Damaged input (negative or huge counts, fewer
  // bytes than the counts need) is refused: false, the stream's failbit set
  // and the table unchanged. Rows without columns read as the empty table.
  bool Load(std::istream& is);

  void Transpose() {
    if (!FRows) return;
    TMapTab t(FCols, FRowCount);
    for (int i = 0; i < FRowCount; ++i)
      for (int j = 0; j < FCols; ++j)
        if (FRows[i] && t.FRows && t.FRows[j]) t.FRows[j][i] = FRows[i][j];
    Swap(t);
  }

 protected:
  void CopyRows(const TMapTab& src) {
    if (!FRows || !src.FRows) return;
    for (int i = 0; i < FRowCount; ++i)
      if (FRows[i] && src.FRows[i])
        for (int j = 0; j < FCols; ++j) FRows[i][j] = src.FRows[i][j];
  }

  T** FRows;       // row table, null when the table is empty
  int FCols;       // elements in every row
  int FRowCount;   // rows
};

// The binary form exists for double tables only.
template <>
bool TMapTab<double>::Save(std::ostream& os) const;
template <>
bool TMapTab<double>::Load(std::istream& is);

// Largest number of elements a matrix read from a file may have.
inline constexpr long long MaxMatrixFileElements = 1LL << 24;

class TMatrix : public TMapTab<double> {
 public:
  TMatrix() = default;
  TMatrix(int rows, int cols) : TMapTab<double>(rows, cols) {}
  TMatrix(const TMatrix&) = default;
  TMatrix(TMatrix&&) noexcept = default;
  TMatrix& operator=(const TMatrix&) = default;
  TMatrix& operator=(TMatrix&&) noexcept = default;
  ~TMatrix() = default;

  // Every element 0, then 1 on the diagonal. Nothing on an empty matrix.
  TMatrix& Identity();

  // In place, with partial pivoting: 1 on success, 0 (matrix unchanged) when
  // a pivot is below 1e-20 or not a number, or the matrix is empty.
  // A non-square m x n matrix becomes its n x m pseudo-inverse. Silent.
  int Invert();

  TMatrix operator+(const TMatrix& b) const;
  TMatrix operator*(const TMatrix& b) const;
  TMatrix operator*(double s) const;
  // The rows of this matrix followed by the rows of b.
  TMatrix operator||(const TMatrix& b) const;
};

TMatrix operator*(double s, const TMatrix& a);

// The inverse of a (a copy; a is not changed). When a cannot be inverted it
// shows the box "Matrix Inverse Error !! " and returns the copy
// un-inverted, and *ok (when given) is false. A caller that must not go on
// with a wrong inverse passes ok and keeps its previous state on failure:
//
//   bool ok = false;
//   TMatrix inv = InverseOf(m, &ok);
//   if (!ok) return;          // keep the old transform and its inverse
TMatrix InverseOf(const TMatrix& a, bool* ok = nullptr);

// s times the inverse of a; on failure as InverseOf (the box, then s * a).
// Callers that need to know use InverseOf(a, &ok) * s.
TMatrix operator/(double s, const TMatrix& a);

TMatrix TransposeOf(const TMatrix& a);

// True when a cannot be inverted; shows nothing.
bool IsSingular(const TMatrix& a);

// Text form: "rows cols", then one line per row, values separated by one
// blank. Values are written in the C locale with 17 significant digits so
// that every double reads back exactly.
std::ostream& WriteMatrixText(std::ostream& os, const TMatrix& a);
// Reads the text form (values separated by any white space). Damaged input
// (bad numbers, negative or huge counts, too few values) is refused: the
// stream's failbit is set and a is unchanged. Rows without columns read as
// the empty matrix.
std::istream& ReadMatrixText(std::istream& is, TMatrix& a);

std::ostream& operator<<(std::ostream& os, const TMatrix& a);
std::istream& operator>>(std::istream& is, TMatrix& a);

// nx * ny rows of 2 columns: row i*ny + j = (i*step + x0, (ny-1-j)*step + y0).
// Negative counts count as 0.
TMatrix GridPointsMatrix(int nx, int ny, float x0, float y0, float step);

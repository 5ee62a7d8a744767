/*
 * Builds, multiplies and inverts dense matrices of doubles and moves them through streams in a
 * binary and a text form. Both readers follow one path: check the counts, compare them with the
 * bytes left, collect values in a vector, build a fresh matrix and swap it in last, so a refusal
 * leaves the target as it was. The arithmetic likewise fills a new matrix, and first checks that
 * its operands have storage, because allocation reports failure through null pointers rather than
 * exceptions. Inversion works on copies and swaps at the end; non-square input is reduced to a
 * square product that is inverted by the same elimination.
 */
#include "core/maths/matrix.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/text/numbers.h"
#include "platform/ui/dialogs.h"

namespace {

// Shifting the value, rather than copying its memory, makes the byte order independent of the
// machine: 0x01020304 goes out as 04 03 02 01.
void PutLE32(std::ostream& os, uint32_t v) {
  char b[4];
  for (int k = 0; k < 4; ++k) b[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  os.write(b, 4);
}

void PutLE64(std::ostream& os, uint64_t v) {
  char b[8];
  for (int k = 0; k < 8; ++k) b[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  os.write(b, 8);
}

// Starts at the highest byte, so each shift by 8 makes room for the next lower one; this undoes
// PutLE64.
uint64_t GetLE64(const unsigned char* b) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | b[k];
  return v;
}

bool GetLE32(std::istream& is, int32_t& out) {
  unsigned char b[4];
  if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
  // The bytes are widened to unsigned before shifting, since a set top bit moved by 24 would not
  // fit a signed int. A count stored with that bit set comes out negative and is then turned down
  // by SaneShape.
  out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                             (static_cast<uint32_t>(b[2]) << 16) |
                             (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

// Bytes between the read position and the end, or -1 when the stream
// cannot tell (not seekable).
long long BytesLeft(std::istream& is) {
  // At the end already: tellg would fail the stream.
  if (is.eof()) return 0;
  const std::istream::pos_type here = is.tellg();
  if (here == std::istream::pos_type(-1)) return -1;
  is.seekg(0, std::ios::end);
  const std::istream::pos_type end = is.tellg();
  is.seekg(here);
  // A failed seek leaves error bits that would make later reads fail, so they are cleared and the
  // position is restored before reporting "unknown". Callers then skip the size check and find a
  // short stream while reading.
  if (end == std::istream::pos_type(-1) || !is) {
    is.clear();
    is.seekg(here);
    return -1;
  }
  return static_cast<long long>(end - here);
}

// Each count is checked before the product, which could overflow otherwise.
bool SaneShape(long long rows, long long cols) {
  // With both counts at most 2^24 the product is at most 2^48, well within long long. Callers also
  // rely on this bound when they narrow the counts to int.
  return rows >= 0 && cols >= 0 && rows <= MaxMatrixFileElements &&
         cols <= MaxMatrixFileElements && rows * cols <= MaxMatrixFileElements;
}

// A matrix of the shape from values given row by row. Rows without columns
// hold nothing: they give the empty matrix rather than a row table of
// empty rows, which a few bytes of input could make huge.
TMatrix MatrixFromValues(int rows, int cols, const std::vector<double>& v) {
  TMatrix m;
  if (rows == 0 || cols == 0) {
    if (rows == 0) m.Init(0, cols);  // keeps the column count, allocates nothing
    return m;
  }
  m.Init(rows, cols);
  // The index is computed as size_t. With 3 columns, element (1, 2) is v[5].
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = v[static_cast<size_t>(i) * cols + j];
  return m;
}

// If the stream is set to throw on failbit, setstate throws here, so a caller may be left by
// exception instead of by its return. Callers therefore refuse before they touch the target.
void Refuse(std::istream& is) { is.setstate(std::ios::failbit); }

// Init can leave a row count with a null table, or a table with some null rows, when memory runs
// out. A null table passes only with zero rows, which is a genuine empty matrix.
bool HasStorage(const TMatrix& m) {
  if (m.IsEmpty()) return m.GetRows() == 0;
  for (int i = 0; i < m.GetRows(); ++i)
    if (!m[i]) return false;
  return true;
}

// Gauss-Jordan elimination with partial pivoting of a square matrix.
bool InvertSquare(TMatrix& a) {
  const int n = a.GetRows();
  if (n == 0 || !HasStorage(a)) return false;
  // w is reduced to a diagonal while r, starting as the identity, receives the same row operations
  // and ends as the inverse. For rows (2, 1) and (4, 3) the first pivot is 4, so the rows swap;
  // elimination leaves w with diagonal 4 and -0.5, and r with rows (6, -2) and (1, -0.5). The
  // final division gives (1.5, -0.5) and (-2, 1).
  TMatrix w(a);
  TMatrix r(n, n);
  if (!HasStorage(w) || !HasStorage(r)) return false;
  r.Identity();
  for (int q = 0; q < n; ++q) {
    int best = q;
    double bestAbs = std::fabs(w[q][q]);
    for (int i = q + 1; i < n; ++i) {
      const double v = std::fabs(w[i][q]);
      // A NaN compares false with everything, so without the second test a NaN on the diagonal
      // would stay chosen even when a usable number stands below it.
      if (v > bestAbs || (std::isnan(bestAbs) && !std::isnan(v))) {
        best = i;
        bestAbs = v;
      }
    }
    if (!(bestAbs >= 1e-20)) return false;  // also catches NaN
    if (best != q) {
      double* wq = w[q];
      double* wb = w[best];
      double* rq = r[q];
      double* rb = r[best];
      for (int s = 0; s < n; ++s) {
        std::swap(wq[s], wb[s]);
        std::swap(rq[s], rb[s]);
      }
    }
    const double p = w[q][q];
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed.
    // The pivot row itself is not scaled until the end.
    for (int i = 0; i < n; ++i) {
      if (i == q) continue;
      const double f = -(w[i][q] / p);
      if (f == 0.0) continue;
      for (int s = 0; s < n; ++s) {
        w[i][s] = w[q][s] * f + w[i][s];
        r[i][s] = r[q][s] * f + r[i][s];
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const double p = w[i][i];
    if (!(std::fabs(p) >= 1e-20)) return false;
    for (int s = 0; s < n; ++s) r[i][s] = r[i][s] / p;
  }
  // Huge quotients can overflow to infinity, and a NaN outside the pivots can spread into r. Both
  // are caught here, before the swap, while a still holds its old values.
  for (int i = 0; i < n; ++i)
    for (int s = 0; s < n; ++s)
      if (!std::isfinite(r[i][s])) return false;
  a.Swap(r);
  return true;
}

}  // namespace

template <>
bool TMapTab<double>::Save(std::ostream& os) const {
  PutLE32(os, static_cast<uint32_t>(FRowCount));
  PutLE32(os, static_cast<uint32_t>(FCols));
  for (int i = 0; i < FRowCount; ++i)
    for (int j = 0; j < FCols; ++j) {
      // A row that was never allocated is written as zeros, so the number of values always matches
      // the counts already written.
      const double v = (FRows && FRows[i]) ? FRows[i][j] : 0.0;
      PutLE64(os, std::bit_cast<uint64_t>(v));
    }
  return !os.fail();
}

template <>
bool TMapTab<double>::Load(std::istream& is) {
  int32_t rows = 0, cols = 0;
  if (!GetLE32(is, rows) || !GetLE32(is, cols) || !SaneShape(rows, cols)) {
    Refuse(is);
    return false;
  }
  const long long n = static_cast<long long>(rows) * cols;
  const long long left = BytesLeft(is);
  // The largest accepted n needs 2^27 bytes, so the product cannot overflow. A negative left means
  // the length is unknown, not that the stream is short.
  if (left >= 0 && left < n * 8) {
    Refuse(is);
    return false;
  }
  // Read in chunks so that a count beyond a short stream never allocates
  // more than the stream holds.
  std::vector<double> values;
  // The reservation stops at 65536 values; beyond that the vector grows only as data really
  // arrives.
  values.reserve(static_cast<size_t>(std::min<long long>(n, 1 << 16)));
  unsigned char buf[8 * 512];
  long long done = 0;
  while (done < n) {
    const long long chunk = std::min<long long>(n - done, 512);
    if (!is.read(reinterpret_cast<char*>(buf), chunk * 8)) {
      Refuse(is);
      return false;
    }
    for (long long k = 0; k < chunk; ++k)
      values.push_back(std::bit_cast<double>(GetLE64(buf + 8 * k)));
    done += chunk;
  }
  TMatrix fresh = MatrixFromValues(rows, cols, values);
  if ((rows > 0 && !HasStorage(fresh))) {
    Refuse(is);
    return false;
  }
  Swap(fresh);
  return !is.fail();
}

TMatrix& TMatrix::Identity() {
  if (!FRows) return *this;
  for (int i = 0; i < FRowCount; ++i) {
    if (!FRows[i]) continue;
    for (int j = 0; j < FCols; ++j) FRows[i][j] = 0.0;
    // A matrix with more rows than columns has no diagonal element in its lower rows; they stay
    // zero.
    if (i < FCols) FRows[i][i] = 1.0;
  }
  return *this;
}

int TMatrix::Invert() {
  if (!FRows || FRowCount == 0 || FCols == 0) return 0;
  // The products formed below are square, so their own Invert call ends in this branch and the
  // recursion is one level deep. For a 3 x 2 matrix, t * *this is 2 x 2 and the result is 2 x 3.
  if (FRowCount == FCols) return InvertSquare(*this) ? 1 : 0;
  const TMatrix t = TransposeOf(*this);
  // Left pseudo-inverse (A'A)^-1 A' for tall matrices, right A'(AA')^-1 for wide.
  if (FRowCount > FCols) {
    TMatrix m = t * *this;
    if (!m.Invert()) return 0;
    TMatrix res = m * t;
    Swap(res);
  } else {
    TMatrix m = *this * t;
    if (!m.Invert()) return 0;
    TMatrix res = t * m;
    Swap(res);
  }
  return 1;
}

TMatrix TMatrix::operator+(const TMatrix& b) const {
  TMatrix r(FRowCount, FCols);
  if (FRowCount != b.FRowCount || FCols != b.FCols) {
    PError("Error in TMatrix Size");
    return r;
  }
  // When an operand or the result lacks storage, r is returned as allocated, without a message
  // from here; it may itself have null rows.
  if (!HasStorage(*this) || !HasStorage(b) || !HasStorage(r)) return r;
  for (int i = 0; i < FRowCount; ++i)
    for (int j = 0; j < FCols; ++j) r[i][j] = FRows[i][j] + b.FRows[i][j];
  return r;
}

TMatrix TMatrix::operator*(const TMatrix& b) const {
  TMatrix r(FRowCount, b.FCols);
  if (FCols != b.FRowCount) {
    PError("Error in TMatrix size : operater *");
    return r;
  }
  if (!HasStorage(*this) || !HasStorage(b) || !HasStorage(r)) return r;
  const int n = FCols;
  for (int i = 0; i < FRowCount; ++i) {
    const double* ai = FRows[i];
    double* ri = r[i];
    for (int j = 0; j < b.FCols; ++j) {
      double sum = 0.0;
      // Walks along a row of this matrix and down a column of b, which is why FCols must equal
      // b.FRowCount.
      for (int k = 0; k < n; ++k) sum = ai[k] * b.FRows[k][j] + sum;
      ri[j] = sum;
    }
  }
  return r;
}

TMatrix TMatrix::operator*(double s) const {
  TMatrix r(*this);
  // The copy may have a row count but no table after a failed allocation, so the table is tested
  // along with the index.
  for (int i = 0; i < r.FRowCount && r.FRows; ++i)
    if (r.FRows[i])
      for (int j = 0; j < r.FCols; ++j) r.FRows[i][j] = r.FRows[i][j] * s;
  return r;
}

TMatrix operator*(double s, const TMatrix& a) { return a * s; }

TMatrix TMatrix::operator||(const TMatrix& b) const {
  TMatrix r(FRowCount + b.FRowCount, FCols);
  if (b.FCols != FCols) {
    PError("Error in TMatrix size : operater ||");
    return r;
  }
  if (!HasStorage(*this) || !HasStorage(b) || !HasStorage(r)) return r;
  for (int i = 0; i < FRowCount; ++i)
    for (int j = 0; j < FCols; ++j) r[i][j] = FRows[i][j];
  // The rows of b land after the FRowCount rows already copied: with 2 rows here, row 0 of b
  // becomes row 2.
  for (int i = 0; i < b.FRowCount; ++i)
    for (int j = 0; j < FCols; ++j) r[FRowCount + i][j] = b.FRows[i][j];
  return r;
}

TMatrix TransposeOf(const TMatrix& a) {
  TMatrix t(a);
  t.Transpose();
  return t;
}

TMatrix InverseOf(const TMatrix& a, bool* ok) {
  TMatrix c(a);
  const bool done = c.Invert() != 0;
  // The box appears whether or not ok is passed; ok adds a result but does not silence it.
  // IsSingular or Invert serve callers that need quiet.
  if (!done) MessageBox(nullptr, "Matrix Inverse Error !! ", "", MB_OK);
  if (ok) *ok = done;
  return c;
}

TMatrix operator/(double s, const TMatrix& a) { return s * InverseOf(a); }

// Runs a complete inversion on a copy, so it costs as much as inverting. An empty matrix counts as
// singular, and a non-square one is judged by whether its pseudo-inverse can be formed.
bool IsSingular(const TMatrix& a) {
  TMatrix c(a);
  return c.Invert() == 0;
}

std::ostream& WriteMatrixText(std::ostream& os, const TMatrix& a) {
  // Counts and values in the C locale, whatever the stream is imbued with.
  char buf[64];
  {
    std::string head;
    auto r = std::to_chars(buf, buf + sizeof buf, a.GetRows());
    head.append(buf, r.ptr);
    head += ' ';
    r = std::to_chars(buf, buf + sizeof buf, a.GetCols());
    head.append(buf, r.ptr);
    os << head << '\n' << std::flush;
  }
  for (int i = 0; i < a.GetRows(); ++i) {
    std::string line;
    for (int j = 0; j < a.GetCols(); ++j) {
      // IsEmpty must be tested first, because indexing reads the row table without a check.
      // Missing rows are written as zeros to keep the values in step with the header.
      const double v = (!a.IsEmpty() && a[i]) ? a[i][j] : 0.0;
      const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
      if (j) line += ' ';
      line.append(buf, res.ptr);
    }
    os << line << '\n' << std::flush;
  }
  return os;
}

namespace {

// One white-space separated token of at most 63 characters; false at the
// end of the stream or for a longer token.
bool ReadToken(std::istream& is, std::string& tok) {
  tok.clear();
  std::istream::sentry ok(is);  // skips white space
  if (!ok) return false;
  std::streambuf* sb = is.rdbuf();
  for (;;) {
    // sgetc only looks at the character, so the separator that ends a token stays in the stream.
    // ReadMatrixText depends on this when it counts the bytes left.
    const int c = sb->sgetc();
    if (c == std::char_traits<char>::eof()) {
      // Only eofbit is set, so a last value with no newline after it is still accepted.
      is.setstate(std::ios::eofbit);
      break;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') break;
    if (tok.size() >= 63) return false;
    tok.push_back(static_cast<char>(c));
    sb->sbumpc();
  }
  return !tok.empty();
}

// A token of the file: a number as the shared reader takes it; the shape
// counts as integers.
bool ParseToken(const std::string& tok, long long& out) {
  int v = 0;
  if (!ParseInt(tok, v)) return false;
  out = v;
  return true;
}
// The writer keeps a non-finite element as to_chars spells it, so those
// four words are values of this file as well.
bool ParseToken(const std::string& tok, double& out) {
  if (ParseNumber(tok, out)) return true;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (tok == "inf") out = inf;
  else if (tok == "-inf") out = -inf;
  else if (tok == "nan") out = nan;
  else if (tok == "-nan") out = -nan;
  else return false;
  return true;
}

}  // namespace

std::istream& ReadMatrixText(std::istream& is, TMatrix& a) {
  std::string tok;
  long long rows = 0, cols = 0;
  if (!ReadToken(is, tok) || !ParseToken(tok, rows) || !ReadToken(is, tok) ||
      !ParseToken(tok, cols) || !SaneShape(rows, cols)) {
    Refuse(is);
    return is;
  }
  const long long n = rows * cols;
  const long long left = BytesLeft(is);
  // Every value takes at least one character and one separator before it.
  if (left >= 0 && left < 2 * n) {
    Refuse(is);
    return is;
  }
  std::vector<double> values;
  values.reserve(static_cast<size_t>(std::min<long long>(n, 1 << 16)));
  for (long long k = 0; k < n; ++k) {
    double v = 0.0;
    if (!ReadToken(is, tok) || !ParseToken(tok, v)) {
      Refuse(is);
      return is;
    }
    values.push_back(v);
  }
  TMatrix fresh = MatrixFromValues(static_cast<int>(rows), static_cast<int>(cols), values);
  if (is.fail() || (rows > 0 && !HasStorage(fresh))) {
    Refuse(is);
    return is;
  }
  // Reached only after all values have parsed. The old contents move to fresh and are freed on
  // return; text after the last value stays in the stream.
  a.Swap(fresh);
  return is;
}

// The stream operators use the text form; the binary form is reached only through Save and Load.
std::ostream& operator<<(std::ostream& os, const TMatrix& a) { return WriteMatrixText(os, a); }
std::istream& operator>>(std::istream& is, TMatrix& a) { return ReadMatrixText(is, a); }

TMatrix GridPointsMatrix(int nx, int ny, float x0, float y0, float step) {
  if (nx < 0) nx = 0;
  if (ny < 0) ny = 0;
  // Multiplied as long long because two int counts could overflow. The limit applies to points,
  // each of which takes two elements, and keeps the row index below within int.
  const long long n = static_cast<long long>(nx) * ny;
  if (n > MaxMatrixFileElements) {
    PError("Error in Init Map. ");
    return TMatrix();
  }
  TMatrix m(static_cast<int>(n), 2);
  if (!HasStorage(m)) return m;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      double* row = m[i * ny + j];
      row[0] = static_cast<float>(static_cast<float>(i) * step + x0);
      // y runs downwards within each group of ny rows. With nx = 2 and ny = 3, row 3 is i = 1, j =
      // 0 and holds (x0 + step, y0 + 2 * step). The casts round the coordinates to float before
      // they are stored as double.
      row[1] = static_cast<float>(static_cast<float>(ny - 1 - j) * step + y0);
    }
  return m;
}

/*
 * Checks TMatrix arithmetic, inversion and its binary and text forms. Nested lists are turned into
 * matrices by M, and results are compared either within a tolerance by ExpectNear or bit for bit
 * by SameBits. Errors that the library reports to the user are caught by a dialog script or a
 * diagnostics capture, so a test can count them. A rule runs through the inversion and reader
 * tests: an operation that fails must leave its matrix exactly as it was.
 */
#include "core/maths/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/reader_inputs.h"
#include "platform/diag/diagnostics.h"
#include "platform/ui/dialogs.h"

namespace {

using TRows = std::vector<std::vector<double>>;

// The first row sets the column count, so no later row may be longer, or the copy would run past
// the end of a matrix row. An empty list gives a 0 x 0 matrix.
TMatrix M(const TRows& rows) {
  TMatrix m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) m[i][j] = rows[i][j];
  return m;
}

TRows Rows(const TMatrix& m) {
  TRows r(m.GetRows(), std::vector<double>(m.GetCols()));
  for (int i = 0; i < m.GetRows(); ++i)
    for (int j = 0; j < m.GetCols(); ++j) r[i][j] = m[i][j];
  return r;
}

// A tolerance of 0 asks for equal values. The ASSERT lines leave only this helper when a size is
// wrong, which prevents reads outside the matrix; the calling test carries on.
void ExpectNear(const TMatrix& m, const TRows& want, double tol) {
  ASSERT_EQ(m.GetRows(), static_cast<int>(want.size()));
  for (int i = 0; i < m.GetRows(); ++i) {
    ASSERT_EQ(m.GetCols(), static_cast<int>(want[i].size()));
    for (int j = 0; j < m.GetCols(); ++j) EXPECT_NEAR(m[i][j], want[i][j], tol) << i << "," << j;
  }
}

TRows Identity(int n) {
  TRows r(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) r[i][i] = 1.0;
  return r;
}

// Same bits, so NaN and -0 compare as stored.
bool SameBits(const TMatrix& a, const TMatrix& b) {
  // The sizes come first because the loop takes its row count and length from a alone and applies
  // them to b as well.
  if (a.GetRows() != b.GetRows() || a.GetCols() != b.GetCols()) return false;
  for (int i = 0; i < a.GetRows(); ++i)
    if (std::memcmp(a[i], b[i], sizeof(double) * a.GetCols()) != 0) return false;
  return true;
}

TEST(Matrix, InvertsRegularMatricesWhateverTheirDiagonal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    const char* name;
    TRows a;
    bool ok;
    TRows inverse;  // empty: check a * inverse = I instead
  };
  // The swap and cycle cases have a zero in the leading position, so elimination must exchange
  // rows. With 1e-18 there, dividing by it would produce terms near 1e18 and lose the ones beside
  // them. The value 1e-21 has an inverse on paper, yet it counts as singular here.
  const TCase cases[] = {
      {"1x1", {{2}}, true, {{0.5}}},
      {"2x2", {{4, 7}, {2, 6}}, true, {{0.6, -0.7}, {-0.2, 0.4}}},
      {"swap", {{0, 1}, {1, 0}}, true, {{0, 1}, {1, 0}}},
      {"cycle", {{0, 0, 2}, {1, 0, 0}, {0, 3, 0}}, true, {}},
      {"small leading pivot", {{1e-18, 1}, {1, 1}}, true, {}},
      {"4x4 transform", {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, -3, 2, 1}}, true, {}},
      {"5x5", {{2, 1, 0, 0, 3}, {0, 0, 1, 4, 0}, {1, 0, 0, 0, 1}, {0, 5, 1, 0, 0}, {0, 0, 0, 2, 1}},
       true, {}},
      {"tiny", {{1e-21}}, false, {}},
      {"rank 1", {{1, 2}, {2, 4}}, false, {}},
      {"zero", {{0, 0}, {0, 0}}, false, {}},
      {"not a number", {{nan, 1}, {1, 1}}, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TMatrix a = M(c.a);
    TMatrix m = a;
    ASSERT_EQ(m.Invert(), c.ok ? 1 : 0);
    EXPECT_EQ(IsSingular(a), !c.ok);
    if (!c.ok) {
      // A bitwise comparison is needed because the NaN case would never compare equal to itself by
      // value.
      EXPECT_TRUE(SameBits(m, a));
      continue;
    }
    if (!c.inverse.empty()) ExpectNear(m, c.inverse, 1e-12);
    ExpectNear(a * m, Identity(a.GetRows()), 1e-12);
    ExpectNear(m * a, Identity(a.GetRows()), 1e-12);
  }
  TMatrix empty;
  EXPECT_EQ(empty.Invert(), 0);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(Matrix, NonSquareGivesThePseudoInverse) {
  const TMatrix tall = M({{1, 0}, {0, 1}, {1, 1}});
  TMatrix left = tall;
  ASSERT_EQ(left.Invert(), 1);
  // By hand: tall's transpose times tall is {{2, 1}, {1, 2}}, whose inverse is {{2, -1}, {-1, 2}}
  // / 3. Multiplying that by the transpose gives the expected rows. The result works as an inverse
  // only from the left.
  ExpectNear(left, {{2.0 / 3, -1.0 / 3, 1.0 / 3}, {-1.0 / 3, 2.0 / 3, 1.0 / 3}}, 1e-12);
  ExpectNear(left * tall, Identity(2), 1e-12);

  const TMatrix wide = TransposeOf(tall);
  TMatrix right = wide;
  ASSERT_EQ(right.Invert(), 1);
  EXPECT_EQ(right.GetRows(), 3);
  EXPECT_EQ(right.GetCols(), 2);
  // A matrix with more columns than rows gets an inverse that works from the right, so the factors
  // stand in the other order than for the tall one.
  ExpectNear(wide * right, Identity(2), 1e-12);

  // The second column is twice the first, so the product with the transpose, {{14, 28}, {28, 56}},
  // has determinant 0 and no inverse exists.
  const TMatrix deficient = M({{1, 2}, {2, 4}, {3, 6}});
  TMatrix d = deficient;
  EXPECT_EQ(d.Invert(), 0);
  EXPECT_TRUE(SameBits(d, deficient));
}

TEST(Matrix, InverseOfReportsFailureToItsCaller) {
  TScriptedDialogsScope script;
  bool ok = false;
  ExpectNear(InverseOf(M({{0, 1}, {1, 0}}), &ok), {{0, 1}, {1, 0}}, 0);
  EXPECT_TRUE(ok);
  ExpectNear(2.0 / M({{4}}), {{0.5}}, 0);
  EXPECT_TRUE(script->Calls().empty());

  const TMatrix singular = M({{1, 2}, {2, 4}});
  // The answer to the message box has to be scripted before the call that opens it. The earlier
  // successful inversions must not have opened any.
  script->ExpectMessageBox(IDOK);
  const TMatrix back = InverseOf(singular, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(SameBits(back, singular));
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->LastCall().Text, "Matrix Inverse Error !! ");

  script->ExpectMessageBox(IDOK);
  // When the inversion fails, InverseOf hands back its argument, so dividing 3 by the matrix comes
  // out as 3 times the matrix itself.
  ExpectNear(3.0 / singular, {{3, 6}, {6, 12}}, 0);
  EXPECT_EQ(script->Calls().size(), 2u);
  EXPECT_FALSE(IsSingular(M({{0, 1}, {1, 0}})));
  EXPECT_EQ(script->Calls().size(), 2u);  // IsSingular is silent
}

TEST(Matrix, ArithmeticAndSizeMismatches) {
  const TMatrix a = M({{1, 2, 3}, {4, 5, 6}});
  const TMatrix b = M({{1, 0}, {0, 1}, {2, -1}});
  // The first row of the product is 1*1 + 2*0 + 3*2 = 7 and 1*0 + 2*1 + 3*(-1) = -1.
  ExpectNear(a * b, {{7, -1}, {16, -1}}, 0);
  ExpectNear(a + a, {{2, 4, 6}, {8, 10, 12}}, 0);
  ExpectNear(a * 0.5, {{0.5, 1, 1.5}, {2, 2.5, 3}}, 0);
  ExpectNear(0.5 * a, Rows(a * 0.5), 0);
  ExpectNear(a || M({{7, 8, 9}}), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0);

  struct TCase {
    const char* text;
    TMatrix (*op)(const TMatrix&, const TMatrix&);
    int rows, cols;
  };
  // Each operation gets the same 2 x 3 matrix twice, which does not fit. A failed product or sum
  // has the size of the left operand; joining with the 3 x 2 transpose still gives 2 + 3 = 5 rows
  // and keeps 3 columns. The message texts must match the library's spelling letter for letter.
  const TCase cases[] = {
      {"Error in TMatrix size : operater *", [](const TMatrix& x, const TMatrix& y) { return x * y; },
       2, 3},
      {"Error in TMatrix Size", [](const TMatrix& x, const TMatrix& y) { return x + TransposeOf(y); },
       2, 3},
      {"Error in TMatrix size : operater ||",
       [](const TMatrix& x, const TMatrix& y) { return x || TransposeOf(y); }, 5, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A new capture for each case keeps the counts apart, so exactly one line must come from this
    // operation.
    TDiagCapture diag;
    const TMatrix r = c.op(a, a);
    EXPECT_EQ(diag.Count(std::string(c.text) + ": "), 1);
    EXPECT_EQ(diag.Lines().size(), 1u);
    EXPECT_EQ(r.GetRows(), c.rows);
    EXPECT_EQ(r.GetCols(), c.cols);
  }
}

TEST(Matrix, IdentityTransposeAndEmptyCopies) {
  TMatrix m = M({{5, 6, 7}, {8, 9, 1}, {2, 3, 4}});
  m.Identity();
  ExpectNear(m, Identity(3), 0);
  TMatrix wide = M({{5, 6, 7}, {8, 9, 1}});
  wide.Identity();
  // On a matrix that is not square, the ones follow the diagonal from the top left corner and the
  // remaining column is zero.
  ExpectNear(wide, {{1, 0, 0}, {0, 1, 0}}, 0);
  ExpectNear(TransposeOf(M({{1, 2, 3}, {4, 5, 6}})), {{1, 4}, {2, 5}, {3, 6}}, 0);

  TMatrix empty;
  empty.Identity();
  empty.Transpose();
  TMatrix copy(empty);
  EXPECT_TRUE(copy.IsEmpty());
  m = empty;
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.GetRows(), 0);
  m.Free();
  // Freeing a matrix that is already empty must do no harm.
  m.Free();
  EXPECT_TRUE(m.IsEmpty());
}

TEST(Matrix, GridPoints) {
  // Each row is one point, x then y. The x value advances slowest, and within each x the y value
  // runs from high to low: 2 by 3 points start at (0, 2) and end at (1, 0).
  ExpectNear(GridPointsMatrix(2, 3, 0, 0, 1), {{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}}, 0);
  ExpectNear(GridPointsMatrix(2, 1, 10, -5, 0.5f), {{10, -5}, {10.5, -5}}, 0);
  EXPECT_EQ(GridPointsMatrix(0, 3, 0, 0, 1).GetRows(), 0);
  EXPECT_EQ(GridPointsMatrix(-2, 3, 0, 0, 1).GetRows(), 0);
}

// ---- binary form ----

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  // Appending one char at a time keeps zero bytes, which a string made from a plain literal would
  // end at.
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

std::string Int32LE(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return Bytes({int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF), int(u >> 24)});
}

TEST(MatrixBinary, LayoutIsCountsThenLittleEndianDoubles) {
  std::ostringstream os;
  ASSERT_TRUE(M({{1, -2}}).Save(os));
  // 1.0 has the bit pattern 3FF0000000000000 and -2.0 has C000000000000000; with the low byte
  // first, the sign and exponent come last.
  const std::string want = Int32LE(1) + Int32LE(2) + Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) +
                           Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0});
  EXPECT_EQ(os.str(), want);

  std::ostringstream four;
  TMatrix m(4, 4);
  m.Identity();
  ASSERT_TRUE(m.Save(four));
  // Two 4-byte counts and 16 doubles of 8 bytes: 8 + 128 = 136.
  EXPECT_EQ(four.str().size(), 136u);
}

TEST(MatrixBinary, SeveralMatricesFollowEachOther) {
  const TMatrix a = M({{1.0 / 3, -0.0, 1e-310}, {1e308, -7, 0.1}});
  const TMatrix b = M({{42}});
  std::stringstream ss;
  ASSERT_TRUE(a.Save(ss));
  ASSERT_TRUE(b.Save(ss));
  ASSERT_TRUE(TMatrix().Save(ss));
  // The third target starts with a value, so that reading the empty matrix visibly clears it.
  // There is no separator between matrices, so each Load must stop exactly at the end of its own
  // data.
  TMatrix ra, rb, rc = M({{9}});
  ASSERT_TRUE(ra.Load(ss));
  ASSERT_TRUE(rb.Load(ss));
  ASSERT_TRUE(rc.Load(ss));
  EXPECT_TRUE(SameBits(ra, a));
  EXPECT_TRUE(SameBits(rb, b));
  EXPECT_TRUE(rc.IsEmpty());
}

TEST(MatrixBinary, DamagedInputIsRefusedAndTheMatrixKept) {
  const std::string good = [] {
    std::ostringstream os;
    M({{1, 2}, {3, 4}}).Save(os);
    return os.str();
  }();
  struct TCase {
    const char* name;
    std::string bytes;
  };
  // The good form has 8 bytes of counts and 32 of data. 3 x 2 would need 48 bytes of data, and
  // 65536 x 65536 is 2^32, which becomes 0 in 32 bits. The last two shapes hold no elements, so
  // only a limit on each count can refuse them.
  const TCase cases[] = {
      {"empty stream", ""},
      {"short header", good.substr(0, 6)},
      {"short data", good.substr(0, good.size() - 1)},
      {"negative rows", Int32LE(-1) + Int32LE(2) + good.substr(8)},
      {"negative columns", Int32LE(2) + Int32LE(-2) + good.substr(8)},
      {"counts past the bytes left", Int32LE(3) + Int32LE(2) + good.substr(8)},
      {"huge counts", Int32LE(0x7FFFFFFF) + Int32LE(0x7FFFFFFF) + good.substr(8)},
      {"huge product", Int32LE(1 << 16) + Int32LE(1 << 16) + good.substr(8)},
      {"rows past the limit", Int32LE((1 << 24) + 1) + Int32LE(0)},
      {"columns past the limit", Int32LE(0) + Int32LE((1 << 24) + 1)},
  };
  const TMatrix before = M({{5, 6, 7}});
  for (const TCase& c : cases) {
    // A seekable stream can tell how many bytes are left before anything is allocated. The other
    // kind is tested too, so that refusal does not depend on it.
    for (bool seekable : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (seekable ? " seekable" : " pipe"));
      std::istringstream seek(c.bytes);
      TPipeBuf pipeBuf(c.bytes);
      std::istream pipe(&pipeBuf);
      std::istream& is = seekable ? static_cast<std::istream&>(seek) : pipe;
      TMatrix m = before;
      EXPECT_FALSE(m.Load(is));
      EXPECT_TRUE(is.fail());
      EXPECT_TRUE(SameBits(m, before));
    }
  }
  std::istringstream ok(good);
  TMatrix m = before;
  ASSERT_TRUE(m.Load(ok));
  ExpectNear(m, {{1, 2}, {3, 4}}, 0);
}

// ---- text form ----

TEST(MatrixText, WritesCountsThenOneLinePerRow) {
  std::ostringstream os;
  WriteMatrixText(os, M({{1, 2.5}, {3, 4}}));
  EXPECT_EQ(os.str(), "2 2\n1 2.5\n3 4\n");
}

// Decimal comma and thousands grouping, as a European user locale has.
struct TCommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits: a stream with this locale would normally print 1000 as 1.000.
  std::string do_grouping() const override { return "\3"; }
};

TEST(MatrixText, EveryValueReadsBackExactlyInAnyLocale) {
  const double inf = std::numeric_limits<double>::infinity();
  // Covers values that are easily lost in text: fractions without an exact decimal form, negative
  // zero, the largest double, the smallest denormal and both infinities.
  const TMatrix a = M({{1.0 / 3, 0.1, -0.0, 1e-310},
                       {1.7976931348623157e308, -2.2250738585072014e-308, 123456789.125, inf},
                       {-inf, 4.9406564584124654e-324, 2.0 / 3, -1e22}});
  std::stringstream ss;
  // The locale takes over the facet and deletes it, so the new here needs no matching delete.
  ss.imbue(std::locale(std::locale::classic(), new TCommaPunct));
  WriteMatrixText(ss, a);
  EXPECT_EQ(ss.str().find(','), std::string::npos);
  TMatrix r;
  ASSERT_TRUE(ReadMatrixText(ss, r));
  EXPECT_TRUE(SameBits(r, a));

  TMatrix big(1000, 1);
  big.Identity();
  std::ostringstream os;
  os.imbue(std::locale(std::locale::classic(), new TCommaPunct));
  os << big;
  EXPECT_EQ(os.str().substr(0, 7), "1000 1\n");
}

TEST(MatrixText, ValuesMaySpreadOverAnyWhiteSpace) {
  std::istringstream is("2 3\n1\n2 3 4\t5\r\n\n   6");
  TMatrix m;
  is >> m;
  ASSERT_FALSE(is.fail());
  ExpectNear(m, {{1, 2, 3}, {4, 5, 6}}, 0);

  std::istringstream two("1 1 7\n2 1\n8 9\n");
  TMatrix x, y;
  // The inner call runs first and returns the stream for the second one. The first reader must
  // stop after its single value 7, since the next number already belongs to the other matrix's
  // counts.
  ReadMatrixText(ReadMatrixText(two, x), y);
  ASSERT_FALSE(two.fail());
  ExpectNear(x, {{7}}, 0);
  ExpectNear(y, {{8}, {9}}, 0);
}

// A shape without elements holds nothing: it reads whole (the stream not
// failed, even at its very end), without a row of storage each; rows
// without columns give the empty matrix.
TEST(MatrixReaders, ShapesWithoutElementsReadAsEmptyMatrices) {
  struct TCase {
    int rows, cols;
    int wantRows, wantCols;
  };
  // Rows without columns become 0 x 0, while columns without rows keep their count, so 0 x 5 stays
  // 0 x 5. A count of 1 << 24 is still accepted; one more is refused in the damaged-input tests.
  const TCase cases[] = {
      {3, 0, 0, 0}, {0, 5, 0, 5}, {0, 0, 0, 0}, {1 << 24, 0, 0, 0}, {0, 1 << 24, 0, 1 << 24},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    const std::string counts = std::to_string(c.rows) + " " + std::to_string(c.cols);
    // Without the newline, the last count ends at the very end of the stream. Reaching the end
    // must not count as a failure.
    for (const std::string& text : {counts, counts + "\n"}) {
      std::istringstream is(text);
      TMatrix m = M({{5, 6}});
      ReadMatrixText(is, m);
      EXPECT_FALSE(is.fail());
      EXPECT_TRUE(m.IsEmpty());
      EXPECT_EQ(m.GetRows(), c.wantRows);
      EXPECT_EQ(m.GetCols(), c.wantCols);
    }
    std::istringstream bin(Int32LE(c.rows) + Int32LE(c.cols));
    TMatrix m = M({{5, 6}});
    EXPECT_TRUE(m.Load(bin));
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.GetRows(), c.wantRows);
    EXPECT_EQ(m.GetCols(), c.wantCols);
  }
}

TEST(MatrixText, DamagedInputIsRefusedAndTheMatrixKept) {
  // Several counts are chosen to slip past weak checks: 4294967296 is 2^32 and would become 0, an
  // empty shape, if cut to 32 bits, and 16777217 is one more than 2^24. Numbers must be plain
  // decimal and within the range of a double, so 0x10, 1e999 and trailing letters are refused.
  const char* cases[] = {
      "",
      "2",
      "2 3\n1 2 3\n4 5",
      "-1 2\n1 2",
      "2 -2\n1 2 3 4",
      "2 x\n1 2",
      "2.5 2\n1 2 3 4 5",
      "1 2\n1 abc",
      "1 2\n1 2,5",
      "1 1\n1.0.0",
      "100000 100000\n1",
      "99999999999999999999 1\n1",
      "9999999999 9999999999",
      "4294967296 4294967296\n1",
      "16777217 0",
      "0 16777217",
      "1 1\n11111111111111111111111111111111111111111111111111111111111111111111",
      "1 1\n0x10",
      "1 1\n1e999",
      "1 1\n+-1",
      "1 1\n2e5x",
      "1 1\ninfinity",
      "1 1\n+inf",
      "1 1\nNaN",
      "+0x1 1\n1",
  };
  const TMatrix before = M({{5, 6}});
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::istringstream is(text);
    TMatrix m = before;
    ReadMatrixText(is, m);
    EXPECT_TRUE(is.fail());
    EXPECT_TRUE(SameBits(m, before));
  }
}

}  // namespace

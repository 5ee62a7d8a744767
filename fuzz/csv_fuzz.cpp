// One coefficient file of a fitted map: a refused file leaves the outputs as
// they were; an accepted one holds 1 .. 28 finite coefficients, a finite
// centre and a finite scale without a 0, and written back (shortest exact
// texts) reads the same.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "fuzz/fuzz.h"
#include "imaging/maptable.h"

namespace {

// T is deduced from the argument, so a float is printed as a float: 0.1f gives "0.1", not the
// longer digits of its value as a double. to_chars writes no terminating NUL, hence the string is
// cut at r.ptr.
template <class T>
std::string Text(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The first line holds the row count, the centre and the scale; each further line holds an index
// and its coefficient. Coefficients(1, -7) with centre 0 and scale 1 gives "1,0,0,0,1,1,1" and
// then "0,-7".
std::string CsvFile(const TMatrix& coef, const TPoint3D& c, const TPoint3D& s, const char* eol = "\n") {
  std::string out = std::to_string(coef.GetRows()) + "," + Text(c.x) + "," + Text(c.y) + "," + Text(c.z) +
                    "," + Text(s.x) + "," + Text(s.y) + "," + Text(s.z) + eol;
  for (int i = 0; i < coef.GetRows(); ++i) out += std::to_string(i) + "," + Text(coef[i][0]) + eol;
  return out;
}

// The outputs as bytes, to compare exactly (NaN and -0 included).
std::string State(const TMatrix& coef, const TPoint3D& c, const TPoint3D& s) {
  // The shape goes in first, so a 2x1 and a 1x2 matrix with the same elements still differ.
  std::string out = std::to_string(coef.GetRows()) + "x" + std::to_string(coef.GetCols());
  for (int i = 0; i < coef.GetRows(); ++i)
    for (int j = 0; j < coef.GetCols(); ++j) out.append(reinterpret_cast<const char*>(&coef[i][j]), sizeof(double));
  for (float v : {c.x, c.y, c.z, s.x, s.y, s.z}) out.append(reinterpret_cast<const char*>(&v), sizeof v);
  return out;
}

// One column, divided down row by row: Coefficients(3, 2.5) holds 2.5, 1.25 and 0.8333..., the
// last needing all its digits to read back exactly.
TMatrix Coefficients(int n, double first) {
  TMatrix m(n, 1);
  for (int i = 0; i < n; ++i) m[i][0] = first / (i + 1);
  return m;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  // These cover a middle count, the least with CR LF ends, and the largest. The handwritten text
  // adds spaces, a blank line, rows out of order and an index 7 beyond its count of 3.
  return {CsvFile(Coefficients(21, 0.125), TPoint3D(320, 240, 1.5f), TPoint3D(320, 240, 2.25f)),
          CsvFile(Coefficients(1, -7), TPoint3D(0, 0, 0), TPoint3D(1, 1, 1), "\r\n"),
          CsvFile(Coefficients(28, 1e-9), TPoint3D(-1e3f, 5, 0), TPoint3D(1e-3f, -2, 4)),
          "3, 1, 2, 3, 4, 5, 6\n2,0.5\n\n0,1e-3\n1 , -2\n7,9\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, because every call of FuzzTempPath adds an entry to its list.
  static const std::string path = FuzzTempPath("-coef.csv"), again = FuzzTempPath("-again.csv");
  FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  // Filled beforehand, so that a refused file which wrote even one output shows up against held.
  TMatrix coef = Coefficients(3, 2.5);
  TPoint3D centre(1, 2, 3), scale(4, 5, 6);
  const std::string held = State(coef, centre, scale);
  if (!ReadMapTableCsv(path.c_str(), coef, centre, scale)) {
    FUZZ_CHECK_EQ(State(coef, centre, scale), held);
    return 0;
  }
  // The shape is checked before the loop below indexes column 0.
  FUZZ_CHECK(coef.GetRows() >= 1 && coef.GetRows() <= MapTermCount && coef.GetCols() == 1);
  for (int i = 0; i < coef.GetRows(); ++i) FUZZ_CHECK(std::isfinite(coef[i][0]));
  for (float v : {centre.x, centre.y, centre.z, scale.x, scale.y, scale.z}) FUZZ_CHECK(std::isfinite(v));
  FUZZ_CHECK(scale.x != 0 && scale.y != 0 && scale.z != 0);
  FuzzWriteFile(again, CsvFile(coef, centre, scale));
  TMatrix coef2;
  TPoint3D centre2, scale2;
  FUZZ_CHECK(ReadMapTableCsv(again.c_str(), coef2, centre2, scale2));
  FUZZ_CHECK_EQ(State(coef2, centre2, scale2), State(coef, centre, scale));
  return 0;
}

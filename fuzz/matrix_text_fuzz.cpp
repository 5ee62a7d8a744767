// The text matrix form.
#include <limits>
#include <sstream>

#include "fuzz/fuzz.h"
#include "fuzz/matrix_fuzz.h"

// Parses arbitrary text over a held 2 by 3 matrix: a failed read must leave it as it was, and a
// parsed matrix must come back equal after being written and parsed again. Success is judged by
// the stream's fail bit.
std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TMatrix special = FuzzMatrix(2, 2, 0);
  special[0][0] = std::numeric_limits<double>::infinity();
  // Smaller than the least normal double, about 2.2e-308, so the text form also has to carry a
  // subnormal.
  special[0][1] = 1e-310;
  special[1][1] = -0.0;
  for (const TMatrix& m : {FuzzMatrix(1, 1, 3), FuzzMatrix(4, 4, -1), FuzzMatrix(3, 2, 7),
                           FuzzMatrix(0, 3, 0), TMatrix(), special}) {
    std::ostringstream os;
    WriteMatrixText(os, m);
    seeds.push_back(os.str());
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TMatrix before = FuzzMatrix(2, 3, 9);
  TMatrix m = before;
  std::istringstream is(text);
  ReadMatrixText(is, m);
  if (is.fail()) {
    FUZZ_CHECK(SameMatrix(m, before));
    return 0;
  }
  std::ostringstream os;
  WriteMatrixText(os, m);
  FUZZ_CHECK(os.good());
  TMatrix back = before;
  std::istringstream again(os.str());
  ReadMatrixText(again, back);
  FUZZ_CHECK(!again.fail());
  FUZZ_CHECK(SameMatrix(back, m, true));
  return 0;
}

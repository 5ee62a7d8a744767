// The binary matrix form.
#include <limits>
#include <sstream>

#include "fuzz/fuzz.h"
#include "fuzz/matrix_fuzz.h"

// Loads arbitrary bytes over a held 2 by 3 matrix and requires a refusal to leave it untouched,
// while an accepted matrix must survive a save and a second load bit for bit, NaN payloads and -0
// included. The seeds are what Save writes for ordinary, empty and special-valued matrices.
std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TMatrix special = FuzzMatrix(2, 2, 0);
  special[0][0] = std::numeric_limits<double>::quiet_NaN();
  special[1][1] = -0.0;
  for (const TMatrix& m : {FuzzMatrix(1, 1, 3), FuzzMatrix(4, 4, -1), FuzzMatrix(3, 2, 7),
                           FuzzMatrix(0, 3, 0), TMatrix(), special}) {
    std::ostringstream os;
    FUZZ_CHECK(m.Save(os));
    seeds.push_back(os.str());
  }
  std::ostringstream two;  // two matrices one after the other
  FuzzMatrix(2, 3, 1).Save(two);
  FuzzMatrix(1, 2, 5).Save(two);
  seeds.push_back(two.str());
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TMatrix before = FuzzMatrix(2, 3, 9);
  TMatrix m = before;
  std::istringstream is(bytes);
  const bool ok = m.Load(is);
  FUZZ_CHECK(ok == !is.fail());
  if (!ok) {
    FUZZ_CHECK(SameMatrix(m, before));
    return 0;
  }
  std::ostringstream os;
  FUZZ_CHECK(m.Save(os));
  TMatrix back = before;
  std::istringstream again(os.str());
  FUZZ_CHECK(back.Load(again));
  FUZZ_CHECK(SameMatrix(back, m));
  // Load has to use up exactly the bytes Save wrote; any left over would mean the two disagree on
  // the length.
  FUZZ_CHECK(again.peek() == std::char_traits<char>::eof());
  return 0;
}

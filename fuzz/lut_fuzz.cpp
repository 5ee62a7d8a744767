// The scale compensation file (.lut) into the lookup dialog's grids: a
// refused file leaves the grids as they were; an accepted one fills at most
// 3 rows of 1000 points with finite numbers, and the two tables written
// back read into the same grids.
#include <cmath>
#include <sstream>

#include "core/maths/matrix.h"
#include "fuzz/fuzz.h"
#include "readout/machinexyzdlgs.h"

namespace {

std::string LutFile(const TMatrix& readings, const TMatrix& corrected) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  WriteMatrixText(out, readings);
  WriteMatrixText(out, corrected);
  return out.str();
}

TMatrix Table(int rows, int cols, double step, double offset) {
  TMatrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = j * step + offset * (i + 1);
  return m;
}

// Grids that a refused file must leave alone.
const TMachineLookupState& Held() {
  static const TMachineLookupState held = [] {
    TMachineLookupState s;
    const std::string path = FuzzTempPath("-held.lut");
    FuzzWriteFile(path, LutFile(Table(3, 5, 10, 0.5), Table(3, 5, 10.01, 0.25)));
    FUZZ_CHECK(s.LoadFromFile(path));
    return s;
  }();
  return held;
}

bool SameGrids(const TMachineLookupState& a, const TMachineLookupState& b) {
  return a.Cells[0] == b.Cells[0] && a.Cells[1] == b.Cells[1];
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  return {LutFile(Table(3, 4, 25, 0.1), Table(3, 4, 25.002, 0.1)), LutFile(Table(1, 2, 100, 0), Table(1, 2, 100.5, 0)),
          LutFile(Table(2, 250, 0.5, -3), Table(2, 250, 0.5001, -3)), LutFile(TMatrix(), Table(1, 2, 1, 1))};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = FuzzTempPath("-in.lut"), again = FuzzTempPath("-again.lut");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FuzzWriteFile(path, bytes);
  TMachineLookupState s = Held();
  if (!s.LoadFromFile(path)) {
    FUZZ_CHECK(SameGrids(s, Held()));
    return 0;
  }
  // What the loader read, as the matrix reader gives it.
  std::istringstream in(bytes);
  TMatrix readings, corrected;
  FUZZ_CHECK(ReadMatrixText(in, readings) && ReadMatrixText(in, corrected));
  const TMatrix* both[2] = {&readings, &corrected};
  for (const TMatrix* m : both) {
    FUZZ_CHECK(m->GetRows() <= 3 && m->GetCols() <= TMachineLookupState::MaxCols);
    for (int i = 0; i < m->GetRows(); ++i)
      for (int j = 0; j < m->GetCols(); ++j) FUZZ_CHECK(std::isfinite((*m)[i][j]));
  }
  FUZZ_CHECK(readings.GetRows() >= 1 && readings.GetCols() >= 1);
  // Every filled cell is a number as the grids read them back.
  for (int g = 0; g < 2; ++g)
    for (int i = 1; i < TMachineLookupState::Rows; ++i)
      for (int j = 1; j < s.ColCount(); ++j) {
        const std::string& cell = s.Cells[g][i][j];
        if (cell.empty()) continue;
        double v = 0;
        FUZZ_CHECK(ReadoutTextToFloat(cell, v) && std::isfinite(v));
      }
  // Written back and read into the held grids: the same grids.
  FuzzWriteFile(again, LutFile(readings, corrected));
  TMachineLookupState t = Held();
  FUZZ_CHECK(t.LoadFromFile(again));
  FUZZ_CHECK(SameGrids(s, t));
  return 0;
}

// The readout's setup (sections "MachineXYZ" and "LookupTable"): every
// setting read is in range (digits 0 .. 10, axis scales finite, a kind and
// a foot switch of the program, compensation tables of 1 .. 3 axes and
// 2 .. 1000 finite points or none), and the setup saved and read again
// saves the same file.
#include <cmath>
#include <filesystem>

#include "core/maths/matrix.h"
#include "core/maths/point.h"
#include "fuzz/fuzz.h"
#include "geometry/input/posbuf.h"
#include "platform/ini/inifile.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"

namespace {

// Loads the input over a non-default setup, checks the ranges and saves the result, then loads
// that file into a second machine and saves again for comparison. Axis signs and compensation
// tables are set through free functions rather than through the machine object, so they are shared
// state that outlives it. ResetPositionBuffer therefore runs before each of the two machines is
// made.
TMatrix Table(int rows, int cols, double step, double offset) {
  TMatrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m[i][j] = j * step + offset * (i + 1);
  return m;
}

// A readout set up otherwise than the defaults.
void Hold(TMachineXYZ& m) {
  m.SetDigNo(6);
  SetAxisSigns(TPoint3D(-1.0f, 0.5f, 2.0f));
  // Row 1 is 0.5, 10.5, 20.5, 30.5 in the first table and 0.5, 10.51, 20.52, 30.53 in the second,
  // so the two differ from the second column on.
  SetCompensationTables(Table(3, 4, 10, 0.25), Table(3, 4, 10.01, 0.25));
}

std::string Saved(TMachineXYZ& m, const std::string& path) {
  // Start from no file, or keys left by an earlier save to this path could remain in the result.
  std::filesystem::remove(path);
  {
    // The scope ends the ini object before the file is read back.
    TIniFile ini(path);
    ini.BeginUpdate();
    m.SaveSetupIni(&ini, "MachineXYZ");
    ini.UpdateFile();
  }
  return FuzzReadFile(path);
}

void Load(TMachineXYZ& m, const std::string& path) {
  TIniFile ini(path);
  m.LoadSetupIni(&ini, "MachineXYZ");
}

void CheckRanges(TMachineXYZ& m) {
  FUZZ_CHECK(m.DigNo() >= 0 && m.DigNo() <= 10);
  TPoint3D s;
  GetAxisSigns(s);
  for (float v : {s.x, s.y, s.z}) FUZZ_CHECK(std::isfinite(v));
  FUZZ_CHECK(m.GetKind() >= 0 && m.GetKind() < MAXRS232NO);
  FUZZ_CHECK(m.GetFSKind() >= fsNone && m.GetFSKind() <= fsRS232);
  // With compensation off there are no tables whose shape could be checked.
  if (!IsCompensationEnabled()) return;
  TMatrix r, c;
  GetCompensationTables(r, c);
  FUZZ_CHECK(r.GetRows() >= 1 && r.GetRows() <= 3 && r.GetCols() >= 2 && r.GetCols() <= 1000);
  FUZZ_CHECK(c.GetRows() == r.GetRows() && c.GetCols() == r.GetCols());
  for (const TMatrix* t : {&r, &c})
    for (int i = 0; i < t->GetRows(); ++i)
      for (int j = 0; j < t->GetCols(); ++j) FUZZ_CHECK(std::isfinite((*t)[i][j]));
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.ini");
  std::vector<std::string> seeds;
  TMachineXYZ m(nullptr);
  Hold(m);
  seeds.push_back(Saved(m, path));
  m.SetDigNo(0);
  SetAxisSigns(TPoint3D(1.0f, -1.0f, 1e-3f));
  SetCompensationTables(Table(1, 2, 100, 0), Table(1, 2, 100.5, 0));
  SetFootSwitchKind(fsRS232);
  seeds.push_back(Saved(m, path));
  // Empty tables give a seed for a setup without compensation; the other settings stay as in the
  // second seed.
  SetCompensationTables(TMatrix(), TMatrix());
  seeds.push_back(Saved(m, path));
  std::filesystem::remove(path);
  ResetPositionBuffer();
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = FuzzTempPath("-in.ini"), first = FuzzTempPath("-first.ini"),
                           second = FuzzTempPath("-second.ini");
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  ResetPositionBuffer();
  // Declared outside the block because the text must outlive the first machine, which is gone
  // before the reset.
  std::string saved;
  {
    TMachineXYZ m(nullptr);
    Hold(m);
    Load(m, in);
    CheckRanges(m);
    saved = Saved(m, first);
  }
  ResetPositionBuffer();
  TMachineXYZ m(nullptr);
  // Loaded without Hold, so a setting missing from the saved file cannot be hidden by the held
  // values.
  Load(m, first);
  CheckRanges(m);
  FUZZ_CHECK_EQ(Saved(m, second), saved);
  return 0;
}

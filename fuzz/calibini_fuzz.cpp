// The calibration component's setup (section "DeskTop", the pixel size):
// the sizes read are finite and above 0 also as the single-precision values
// the tables are made of; saved and read again they come back to the 15
// digits the file keeps, and save the same file.
#include <cmath>
#include <filesystem>

#include "fuzz/fuzz.h"
#include "imaging/imgtabvcl.h"
#include "platform/ini/inifile.h"

namespace {

std::string Saved(TImgTabVcl& t, const std::string& path) {
  std::filesystem::remove(path);
  {
    TIniFile ini(path);
    t.SaveSetupIni(&ini);
  }
  return FuzzReadFile(path);
}

void Load(TImgTabVcl& t, const std::string& path) {
  TIniFile ini(path);
  t.LoadSetupIni(&ini);
}

void CheckRanges(const TImgTabVcl& t) {
  for (double v : {t.GetReslutionX(), t.GetReslutionY()}) {
    FUZZ_CHECK(std::isfinite(v) && v > 0);
    const float f = static_cast<float>(v);
    FUZZ_CHECK(std::isfinite(f) && f > 0);
  }
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.ini");
  std::vector<std::string> seeds;
  TImgTabVcl t(nullptr);
  for (double r : {0.0125, 1.0, 3.5e-4}) {
    t.SetReslutionX(r);
    t.SetReslutionY(r * 1.5);
    seeds.push_back(Saved(t, path));
  }
  std::filesystem::remove(path);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = FuzzTempPath("-in.ini"), first = FuzzTempPath("-first.ini"),
                           second = FuzzTempPath("-second.ini");
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  TImgTabVcl t(nullptr);
  t.SetReslutionX(0.02);
  t.SetReslutionY(0.03);
  Load(t, in);
  CheckRanges(t);
  const std::string saved = Saved(t, first);
  TImgTabVcl again(nullptr);
  Load(again, first);
  CheckRanges(again);
  // The file keeps 15 digits, as every number of the settings: a size comes
  // back to that, and from the first save on exactly.
  FUZZ_CHECK(std::fabs(again.GetReslutionX() - t.GetReslutionX()) <= 1e-14 * t.GetReslutionX());
  FUZZ_CHECK(std::fabs(again.GetReslutionY() - t.GetReslutionY()) <= 1e-14 * t.GetReslutionY());
  FUZZ_CHECK_EQ(Saved(again, second), saved);
  return 0;
}

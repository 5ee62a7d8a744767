// Feature records: the first two bytes pick the class, the rest is its record.
#include "fuzz/fuzz.h"
#include "fuzz/geometry_fuzz.h"

#include <memory>

namespace {

const int kCodes = FuzzLastFeatureCode - FuzzFirstFeatureCode + 1;

std::string Saved(TSolid& f) {
  std::ostringstream os;
  FUZZ_CHECK(f.Save(os) == 1);
  return os.str();
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (int code = FuzzFirstFeatureCode; code <= FuzzLastFeatureCode; ++code) {
    std::unique_ptr<TSolid> f(CreateSolid(code, 0));
    if (!f) continue;
    for (tagLengthUnit unit : {unMM, unINCH}) {
      f->SetUnit(unit, unit == unMM);
      const int pick = code - FuzzFirstFeatureCode;
      seeds.push_back(std::string{char(pick & 0xFF), char(pick >> 8)} + Saved(*f));
    }
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int code = FuzzFirstFeatureCode + (data[0] | data[1] << 8) % kCodes;
  std::unique_ptr<TSolid> f(CreateSolid(code, 0));
  if (!f) return 0;
  std::istringstream is(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
  // A refused record may leave the feature half read (callers load into a
  // fresh one), so only what is accepted is checked.
  if (f->Load(is) != 1) return 0;
  // The first save is the canonical record: parts stored in other units
  // are in the feature's unit now, and a fit refitted from converted points
  // may differ from the converted fit in its last bit. From there on a
  // record reads back exactly.
  std::unique_ptr<TSolid> canonical(CreateSolid(code, 0));
  std::istringstream first(Saved(*f));
  FUZZ_CHECK(canonical->Load(first) == 1);
  FUZZ_CHECK(first.peek() == std::char_traits<char>::eof());
  const std::string once = Saved(*canonical);
  std::unique_ptr<TSolid> back(CreateSolid(code, 0));
  std::istringstream again(once);
  FUZZ_CHECK(back->Load(again) == 1);
  FUZZ_CHECK(again.peek() == std::char_traits<char>::eof());
  FUZZ_CHECK_EQ(Saved(*back), once);
  // What the document shows of the feature does not change on the way.
  FUZZ_CHECK_EQ(FormatSolidText(back.get()), FormatSolidText(canonical.get()));
  return 0;
}

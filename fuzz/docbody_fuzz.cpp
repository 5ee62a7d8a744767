// Document bodies.
#include "fuzz/fuzz.h"
#include "fuzz/geometry_fuzz.h"

std::vector<std::string> FuzzSeeds() {
  TSolidObj doc;
  FillFuzzDocument(doc);
  TSolidObj one;
  one.Add(CreateSolid(siPOINT, 0));
  TSolidObj empty;
  return {FuzzBody(doc), FuzzBody(one), FuzzBody(empty)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TSolidObj* filled = [] {
    auto* d = new TSolidObj;
    d->Add(CreateSolid(siPOINT, 0));
    d->Add(CreateSolid(siCIRCLE, 0));
    d->SetUnit(unMIL, 0);
    return d;
  }();
  static const std::string before = FuzzBody(*filled);
  std::istringstream is(std::string(reinterpret_cast<const char*>(data), size));
  TSolidObj doc;
  doc.Add(CreateSolid(siPOINT, 0));
  doc.Add(CreateSolid(siCIRCLE, 0));
  doc.SetUnit(unMIL, 0);
  if (doc.Load(is) != 1) {
    FUZZ_CHECK_EQ(FuzzBody(doc), before);
    return 0;
  }
  // One round first, as in the feature target: features in other units are
  // in the document's now, and a refitted feature may differ in its last bit.
  TSolidObj canonical;
  std::istringstream first(FuzzBody(doc));
  FUZZ_CHECK(canonical.Load(first) == 1);
  FUZZ_CHECK(canonical.GetCount() == doc.GetCount());
  const std::string once = FuzzBody(canonical);
  TSolidObj back;
  std::istringstream again(once);
  FUZZ_CHECK(back.Load(again) == 1);
  FUZZ_CHECK(back.GetCount() == doc.GetCount());
  FUZZ_CHECK(back.LengthUnit == doc.LengthUnit && back.DecimalDegrees == doc.DecimalDegrees);
  FUZZ_CHECK_EQ(FuzzBody(back), once);
  // A copy of the document saves the same.
  TSolidObj copy(canonical);
  FUZZ_CHECK_EQ(FuzzBody(copy), once);
  return 0;
}

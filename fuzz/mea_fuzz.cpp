// Measurement document files (.mea): envelope and body.
#include "fuzz/fuzz.h"
#include "fuzz/geometry_fuzz.h"

namespace {

// Loads the input as a file over a document that already has header fields and one point, so a
// refusal can be checked against known contents. An accepted document is saved and loaded twice
// more, and the last two files must match byte for byte.
void FillHeader(TFormData& form) {
  form.SetField(TFormData::fdCompany, "公司 Meskora");
  form.SetField(TFormData::fdPartNo, "A-100");
  form.SetField(TFormData::fdInspectDate, "01-02-2026");
  form.SetField(TFormData::fdInspectTime, "10:20:30");
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.mea");
  std::vector<std::string> seeds;
  for (bool full : {true, false}) {
    TMeaFile file;
    FillHeader(file.FormData);
    if (full) FillFuzzDocument(file.SolidObj);
    FUZZ_CHECK(file.Save(path.c_str()) == 1);
    // Read before the next round, which saves to the same path.
    seeds.push_back(FuzzReadFile(path));
  }
  std::remove(path.c_str());
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = FuzzTempPath("-in.mea"), out = FuzzTempPath("-out.mea");
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  TMeaFile file(nullptr);
  FillHeader(file.FormData);
  file.SolidObj.Add(CreateSolid(siPOINT, 0));
  // Header and body are captured separately because a refused file may change neither, even if
  // only one of them was at fault.
  const std::string bodyBefore = FuzzBody(file.SolidObj), headBefore = file.FormData.Record();
  if (file.Load(in.c_str()) != 1) {
    FUZZ_CHECK(!file.GetLastError().empty());
    FUZZ_CHECK_EQ(FuzzBody(file.SolidObj), bodyBefore);
    FUZZ_CHECK_EQ(file.FormData.Record(), headBefore);
    return 0;
  }
  // One round first, as in the document target.
  FUZZ_CHECK(file.Save(out.c_str()) == 1);
  TMeaFile canonical;
  FUZZ_CHECK(canonical.Load(out.c_str()) == 1);
  FUZZ_CHECK_EQ(canonical.FormData.Record(), file.FormData.Record());
  FUZZ_CHECK(canonical.SolidObj.GetCount() == file.SolidObj.GetCount());
  FUZZ_CHECK(canonical.Save(out.c_str()) == 1);
  // The reference bytes come from the second save, not the first: the loaded input may be put into
  // a settled form by its first save, so only the header record and the solid count are compared
  // before this.
  const std::string once = FuzzReadFile(out);
  TMeaFile back;
  FUZZ_CHECK(back.Load(out.c_str()) == 1);
  FUZZ_CHECK_EQ(back.FormData.Record(), canonical.FormData.Record());
  FUZZ_CHECK_EQ(FuzzBody(back.SolidObj), FuzzBody(canonical.SolidObj));
  FUZZ_CHECK(back.Save(out.c_str()) == 1);
  FUZZ_CHECK_EQ(FuzzReadFile(out), once);
  return 0;
}

// Macro program files (.aut): envelope and program.
#include "fuzz/fuzz.h"
#include "fuzz/geometry_fuzz.h"

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.aut");
  std::vector<std::string> seeds;
  // One seed has a filled program and one an empty program; both are valid files, which gets
  // mutated inputs past the envelope.
  for (bool full : {true, false}) {
    TAutFile file;
    file.FormData.SetField(TFormData::fdInspector, "檢驗員");
    if (full) FillFuzzProgram(file.Program);
    FUZZ_CHECK(file.Save(path.c_str()) == 1);
    seeds.push_back(FuzzReadFile(path));
  }
  std::remove(path.c_str());
  return seeds;
}

// A refused file must leave the object as it was and set an error; an accepted one must survive
// saving and loading.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = FuzzTempPath("-in.aut"), out = FuzzTempPath("-out.aut");
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  TAutFile file;
  // The object gets contents before loading, so a failed load that had cleared or half replaced
  // them would show.
  file.FormData.SetField(TFormData::fdPartName, "零件");
  file.Program.Add(new TPrgCode(pcPoint, 3, 4));
  const std::string progBefore = FuzzProgramBytes(file.Program), headBefore = file.FormData.Record();
  if (file.Load(in.c_str()) != 1) {
    FUZZ_CHECK(!file.GetLastError().empty());
    FUZZ_CHECK_EQ(FuzzProgramBytes(file.Program), progBefore);
    FUZZ_CHECK_EQ(file.FormData.Record(), headBefore);
    return 0;
  }
  FUZZ_CHECK(file.Save(out.c_str()) == 1);
  // The bytes are kept now because the second save overwrites the same path.
  const std::string once = FuzzReadFile(out);
  TAutFile back;
  FUZZ_CHECK(back.Load(out.c_str()) == 1);
  FUZZ_CHECK_EQ(back.FormData.Record(), file.FormData.Record());
  FUZZ_CHECK_EQ(FuzzProgramBytes(back.Program), FuzzProgramBytes(file.Program));
  FUZZ_CHECK(back.Save(out.c_str()) == 1);
  FUZZ_CHECK_EQ(FuzzReadFile(out), once);
  return 0;
}

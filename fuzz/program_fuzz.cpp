// Program records (the body of macro files).
#include "fuzz/fuzz.h"
#include "fuzz/geometry_fuzz.h"

// Reads arbitrary bytes as program records into a program that already holds one step. A refusal
// must leave its bytes unchanged; an accepted read must keep that step in front, and the whole
// program must then survive being written and read into an empty one.
std::vector<std::string> FuzzSeeds() {
  TProgram p;
  FillFuzzProgram(p);
  TProgram one;
  one.Add(new TPrgCode(pcPoint, 1, 2));
  TProgram empty;
  return {FuzzProgramBytes(p), FuzzProgramBytes(one), FuzzProgramBytes(empty)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TProgram p;
  p.Add(new TPrgCode(pcPoint, 3, 4));
  const std::string before = FuzzProgramBytes(p);
  std::istringstream is(std::string(reinterpret_cast<const char*>(data), size));
  if (p.Read(is) != 1) {
    FUZZ_CHECK_EQ(FuzzProgramBytes(p), before);
    return 0;
  }
  // GetItem(0) below needs a step to exist; the held one counts, so an accepted input may add
  // none.
  FUZZ_CHECK(p.GetCount() >= 1);
  // Read appends: the step held before is still first.
  std::ostringstream first;
  p.GetItem(0)->Write(first);
  TProgram held;
  held.Add(new TPrgCode(pcPoint, 3, 4));
  std::ostringstream want;
  held.GetItem(0)->Write(want);
  FUZZ_CHECK(first.str() == want.str());

  const std::string once = FuzzProgramBytes(p);
  TProgram back;
  std::istringstream again(once);
  FUZZ_CHECK(back.Read(again) == 1);
  FUZZ_CHECK(back.GetCount() == p.GetCount());
  // Equal bytes are not the whole test: the loop after this also compares the text each step
  // shows.
  FUZZ_CHECK_EQ(FuzzProgramBytes(back), once);
  for (int i = 0; i < p.GetCount(); ++i)
    FUZZ_CHECK_EQ(back.GetItem(i)->GetText(), p.GetItem(i)->GetText());
  return 0;
}

// The SPC files: the program file, the data file, the user file and the
// advice tables. The first byte picks the reader, the rest is the file. A
// refused file leaves the held object as it was; an accepted one, written
// and read again into an empty object, writes the same.
#include <sstream>

#include "fuzz/fuzz.h"
#include "spc/advice.h"
#include "spc/spcfiles.h"
#include "spc/textio.h"
#include "spc/users.h"

namespace {

// Four readers are tested on one pattern: fill an object with known contents, keep its written
// form, then read the input over it. The Written overloads turn each kind of object into text, so
// objects are compared as strings. The enumerators double as the selector byte, which Seed puts in
// front of a file and the entry point takes off again.
enum TReader : char { rdProgram, rdData, rdUsers, rdAdvice, rdCount };

TSpcTest MakeTest(const std::string& name, const std::vector<float>& values) {
  TSpcTest t(name, TFeature(name, 10.0f, 10.5f, 9.5f, 1));
  for (float v : values) t.Add(TTest(v));
  return t;
}

std::string Written(const TSpcPrg& prg) {
  std::ostringstream os;
  WriteSpcProgram(os, prg);
  return os.str();
}
std::string Written(TBnkFile& f) {
  std::ostringstream os;
  WriteSpcFile(os, f);
  return os.str();
}
// Builds the user file from its parts: a name line, a count line, then one record per user. The
// layout has to agree with what ReadUserData parses, as both the seed and the second reading
// depend on it.
std::string Written(const TMySystem& sys) {
  std::ostringstream os;
  WriteTextLine(os, sys.Name);
  WriteIntLine(os, sys.Users.GetCount());
  for (int i = 0; i < sys.Users.GetCount(); ++i) WriteUserRecord(os, sys.Users.At(i));
  return os.str();
}
std::string Written(const TValTab& t) {
  std::ostringstream os;
  t.WriteTable(os);
  return os.str();
}

TSpcPrg HeldProgram() {
  TSpcPrg prg("held");
  prg.Period = 1;
  prg.AddCode(TSpcCode(0, 1).GetValue(), MakeTest("kept", {4, 5}));
  return prg;
}

// Mixes ASCII and Chinese names, so the text fields are also tried with multi-byte characters.
void FillObj(TSpcObj& obj) {
  obj.Name = "零件";
  obj.Texts[0] = "A";
  obj.Tests.Add(MakeTest("held", {1, 2, 3}));
  obj.Tests.Add(MakeTest("孔徑", {9.9f, 10.1f}));
}

void FillSystem(TMySystem& sys) {
  sys.Name = "Plant";
  TMyUser u("王小明", "pw", "C");
  u.Text4 = "A";
  u.Rights.At(2).Level = 12;
  sys.Users.Add(u);
}

void FillAdvice(TValTab& t) {
  t.Title = "Ca";
  // The two ranges meet at 0.125, which a float holds exactly, as it does 0.25; rounding cannot
  // open a gap between them.
  t.Add(TValMsg("A", "良好", TValRange(0, 0.125f)));
  t.Add(TValMsg("B", "warn", TValRange(0.125f, 0.25f)));
}

// Every reader is below rdCount, so the modulo in the entry point gives back the same value:
// rdUsers is 2, and 2 % 4 is 2.
std::string Seed(TReader r, const std::string& body) { return std::string(1, char(r)) + body; }

void FuzzProgram(std::string_view bytes) {
  TSpcPrg held = HeldProgram();
  const std::string before = Written(held);
  std::string error;
  if (!ReadSpcProgram(held, bytes, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK_EQ(Written(held), before);
    return;
  }
  // The accepted input is read anew into an empty program, so the held step has no part in the
  // round trip.
  TSpcPrg first;
  FUZZ_CHECK(ReadSpcProgram(first, bytes));
  const std::string a = Written(first);
  TSpcPrg again;
  FUZZ_CHECK(ReadSpcProgram(again, a));
  FUZZ_CHECK_EQ(Written(again), a);
}

void FuzzData(std::string_view bytes) {
  // Declared before the file that is given its address, so it is destroyed after it.
  TSpcObj borrowed;
  FillObj(borrowed);
  TSpcFile held;
  held.SetSpcObj(&borrowed);
  held.Name = "keep";
  const std::string before = Written(held);
  std::string error;
  if (!ReadSpcFileData(bytes, held, &error)) {
    FUZZ_CHECK(!error.empty());
    // A refusal must also show in IsValid, even though the written contents stay the same.
    FUZZ_CHECK(!held.IsValid());
    FUZZ_CHECK_EQ(Written(held), before);
    return;
  }
  // Each file gets an object of its own; with a shared one the second reading could not be told
  // from the first.
  TSpcObj obj1, obj2;
  TSpcFile first, again;
  first.SetSpcObj(&obj1);
  again.SetSpcObj(&obj2);
  FUZZ_CHECK(ReadSpcFileData(bytes, first));
  const std::string a = Written(first);
  FUZZ_CHECK(ReadSpcFileData(a, again));
  FUZZ_CHECK_EQ(Written(again), a);
}

void FuzzUsers(std::string_view bytes) {
  TMySystem held;
  FillSystem(held);
  const std::string before = Written(held);
  std::string error;
  if (!held.ReadUserData(bytes, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK_EQ(Written(held), before);
    return;
  }
  // Here the held system itself is written, not a second reading of the input as in the other
  // three.
  const std::string a = Written(held);
  TMySystem again;
  FUZZ_CHECK(again.ReadUserData(a));
  FUZZ_CHECK_EQ(Written(again), a);
}

void FuzzAdvice(std::string_view bytes) {
  TValTab held("Ca", "fuzz-Ca.txt");
  FillAdvice(held);
  const std::string before = Written(held);
  std::string error;
  if (!held.ReadTable(bytes, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK_EQ(Written(held), before);
    return;
  }
  // Both start without title or entries given here, unlike the held table, so the comparison rests
  // on what was read.
  TValTab first("", "fuzz-a.txt"), again("", "fuzz-b.txt");
  FUZZ_CHECK(first.ReadTable(bytes));
  const std::string a = Written(first);
  FUZZ_CHECK(again.ReadTable(a));
  FUZZ_CHECK_EQ(Written(again), a);
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TSpcPrg prg = HeldProgram();
  // A second test beside the held one, so that the seed has more than one code to read.
  prg.AddCode(TSpcCode(2, 0).GetValue(), MakeTest("孔徑", {9.9f, 10.1f, 10.0f}));
  seeds.push_back(Seed(rdProgram, Written(prg)));
  seeds.push_back(Seed(rdProgram, Written(TSpcPrg())));
  TSpcObj obj;
  FillObj(obj);
  TSpcFile f;
  f.SetSpcObj(&obj);
  f.Name = "lot 7";
  f.Number = 3;
  seeds.push_back(Seed(rdData, Written(f)));
  TMySystem sys;
  FillSystem(sys);
  seeds.push_back(Seed(rdUsers, Written(sys)));
  TValTab t("Ca", "fuzz-seed.txt");
  FillAdvice(t);
  seeds.push_back(Seed(rdAdvice, Written(t)));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // With no selector byte, size - 1 below would wrap round to a huge length.
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Any byte picks a reader: 5 goes to rdData and 7 to rdAdvice, which is the default case.
  switch (data[0] % rdCount) {
    case rdProgram: FuzzProgram(bytes); break;
    case rdData: FuzzData(bytes); break;
    case rdUsers: FuzzUsers(bytes); break;
    default: FuzzAdvice(bytes); break;
  }
  return 0;
}

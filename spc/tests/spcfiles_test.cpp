/*
 * Checks reading and writing of whole SPC program and data files. Two golden files are put
 * together line by line in memory, share the object from GoldenSpcObj, and are read, inspected and
 * written back for a byte comparison. The refusal tests damage these texts by cutting them,
 * replacing lines or altering bytes, then compare the target's written form before and after to
 * show that a failed read changed nothing. Many tests find a line by adding up section lengths, so
 * a line added to a golden helper moves those indexes too. Files on disk live in a temporary
 * folder of their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/ui/dialogs.h"
#include "spc/spcfiles.h"
#include "spc/tests/spc_fixture.h"

namespace {

// Big5 bytes of the texts the files hold.
#define B5_OUTER "\xA5\x7E" "\xAE\x7C"                  // 外徑
#define B5_PITCH "\xA4\xD5" "\xB6\x5A"                  // 孔距
#define B5_ANGLE "\xA8\xA4" "\xAB\xD7"                  // 角度
#define B5_REMARK "\xB3\xC6" "\xB5\xF9"                 // 備註
#define B5_SCRATCH "\xA8\xED" "\xB6\xCB"                // 刮傷
#define B5_PROGRAM "Meskora" "\xB5\x7B" "\xA6\xA1"      // Meskora程式

// Every name is padded with the full-width blank A1 40 to five characters, ten bytes. The padding
// is data: the names read into User.Rights are expected to keep it.
const std::vector<std::string> AreaLines = {
    "\xA6\xA8" "\xAD\xFB" "\xB8\xEA" "\xAE\xC6" "\xA1\x40",  // 成員資料　
    "\xAD\x70" "\xB6\x71" "\xAF\x53" "\xA9\xCA" "\xA1\x40",  // 計量特性　
    "\xAD\x70" "\xB6\x71" "\xB8\xEA" "\xAE\xC6" "\xA1\x40",  // 計量資料　
    "\xAD\x70" "\xBC\xC6" "\xAF\x53" "\xA9\xCA" "\xA1\x40",  // 計數特性　
    "\xAD\x70" "\xBC\xC6" "\xB8\xEA" "\xAE\xC6" "\xA1\x40",  // 計數資料　
    "\xAC\x66" "\xA9\xD4" "\xB9\xCF" "\xA1\x40" "\xA1\x40",  // 柏拉圖　　
};

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}
// n must not be negative, as the cast would turn it into a huge size.
std::vector<std::string> Repeat(const std::string& line, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), line);
}

// The user written for a program without one of its own: five texts, the rights count 6, then a
// level and an area name for each right. That is 6 + 2 * 6 = 18 lines, the 18 in the index sums
// below.
std::vector<std::string> GuestLines() {
  std::vector<std::string> l = {"guest", "", "", "", "", "6"};
  for (const auto& a : AreaLines) Append(l, {"0", a});
  return l;
}

// State 0, then three lists, each a count of 2 followed by two zeros: 1 + 3 * 3 = 10 lines.
std::vector<std::string> UnchangedConData() {
  return {"0", "2", "0", "0", "2", "0", "0", "2", "0", "0"};
}

// The SPC object of both golden files: two features, two tests, every
// record kind.
std::vector<std::string> GoldenSpcObj(const std::string& name) {
  // Numbers must be spelled exactly as the writer spells them. "10.050" would load just as well as
  // "10.05" but break the byte comparison. The two lines after the name are the object's texts.
  std::vector<std::string> l = {name, "", ""};
  const std::vector<std::string> outer = {B5_OUTER, "10", "10.05", "9.95", "1", "mm", "3", "", "", "", ""};
  const std::vector<std::string> pitch = {B5_PITCH, "45", "45.5", "44.5", "2", B5_ANGLE, "1", "a", "", "", ""};
  Append(l, {"2"});
  Append(l, outer);
  Append(l, pitch);
  // The test count shares its line group with the first test's name; each test then repeats its
  // feature in full rather than referring to the list above.
  Append(l, {"2", B5_OUTER});
  Append(l, outer);
  Append(l, UnchangedConData());
  Append(l, {"2"});
  Append(l, Repeat("0", 6));
  Append(l, {"10.01"});
  Append(l, Repeat("0", 6));
  Append(l, {"9.998"});
  Append(l, {"1"});
  Append(l, Repeat("0", 6));
  // Defects, inspected, ratio, remark, category: the remark comes before the category.
  Append(l, {"3", "150", "0.02", B5_REMARK, B5_SCRATCH});
  Append(l, {B5_PITCH});
  Append(l, pitch);
  // State 5, a list of three values, an empty list and a list holding just 7. The uneven lengths
  // show that each list is read by its own count.
  Append(l, {"5", "3", "0.5", "-1e+20", "1.25", "0", "1", "7"});  // a changed condition record
  Append(l, {"1"});
  Append(l, Repeat("0", 6));
  // One sample of 45.5, then an attribute count of 0, so this test has no attribute samples.
  Append(l, {"45.5", "0"});
  return l;
}

// Signature, 18 user lines, 12 zero lines, the program name, the object and finally the codes.
std::string GoldenProgram() {
  std::vector<std::string> l = {"StaticProcessControl 5.0"};
  Append(l, GuestLines());
  Append(l, Repeat("0", 12));
  Append(l, {B5_PROGRAM});
  Append(l, GoldenSpcObj("PrgSpcVcl"));
  // A code packs the object number above the low 16 bits: 65536 is 1 * 65536 + 0, so (1, 0), and 3
  // is (0, 3).
  Append(l, {"2", "2", "65536", "3"});  // period, codes (1, 0) and (0, 3)
  return JoinLines(l);
}

// Unlike the program file, this one has a user with two rights, which takes 10 lines instead of
// 18, a "name,number" line, and nothing after the last test.
std::string GoldenData() {
  std::vector<std::string> l = {"StaticProcessControl 5.0",
                                // user: name, password, third, fifth, fourth text
                                "inspector", "pw", "T3", "T5", "T4", "2", "12", AreaLines[0],
                                "65535", AreaLines[5]};
  Append(l, Repeat("0", 12));
  Append(l, {"Batch7,12"});
  Append(l, GoldenSpcObj(""));
  return JoinLines(l);
}

// The written form stands in for comparing every field. It shows only what the file format keeps,
// so a difference beyond the sixth significant digit goes unnoticed.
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

class TTempDir {
 public:
  TTempDir() {
    // The process id keeps parallel test processes apart, the counter keeps folders apart within
    // one process.
    FPath = std::filesystem::temp_directory_path() /
            ("meskora_spc_" + std::to_string(::getpid()) + "_" + std::to_string(++FNext));
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() {
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  std::string Path() const { return FPath.string(); }
  // Binary mode keeps line ends as given. The stream is a temporary, so the file is flushed and
  // closed before Write returns.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path FPath;
  static inline int FNext = 0;
};

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), {});
}

// A program that is not empty, to show that refused reads leave it alone.
TSpcPrg HeldProgram() {
  // Holds a period, a code and a test with two samples, so a refused read that clears or adds
  // anything changes its written form.
  TSpcPrg prg("held");
  prg.Period = 1;
  prg.AddCode(TSpcCode(0, 1).GetValue(), MakeTest("kept", {4, 5}));
  return prg;
}

}  // namespace

TEST(SpcProgramFile, GoldenFileLoadsAndSavesByteIdentically) {
  const std::string golden = GoldenProgram();
  TSpcPrg prg;
  std::string error;
  // The reads below index into lists, so the test stops here if loading fails.
  ASSERT_TRUE(ReadSpcProgram(prg, golden, &error)) << error;
  EXPECT_EQ(prg.Period, 2);
  ASSERT_EQ(prg.GetCount(), 2);
  EXPECT_EQ(prg.GetObj(0), 1);
  EXPECT_EQ(prg.GetMsg(0), 0);
  EXPECT_EQ(prg.GetObj(1), 0);
  EXPECT_EQ(prg.GetMsg(1), 3);
  const TSpcObj& obj = prg.SpcObj;
  EXPECT_EQ(obj.Name, "PrgSpcVcl");
  ASSERT_EQ(obj.Features.GetCount(), 2);
  EXPECT_EQ(obj.Features.At(0).Name, "外徑");
  EXPECT_FLOAT_EQ(obj.Features.At(0).Upper, 10.05f);
  EXPECT_EQ(obj.Features.At(1).Unit, "角度");
  EXPECT_EQ(obj.Features.At(1).Kind, 2);
  EXPECT_EQ(obj.Features.At(1).Texts[0], "a");
  ASSERT_EQ(obj.Tests.GetCount(), 2);
  const TSpcTest& t0 = obj.Tests.At(0);
  EXPECT_EQ(t0.Name, "外徑");
  ASSERT_EQ(t0.GetCount(), 2);
  EXPECT_FLOAT_EQ(t0.At(1).Value, 9.998f);
  ASSERT_EQ(t0.Counts.GetCount(), 1);
  EXPECT_EQ(t0.Counts.At(0).Remark, "備註");
  EXPECT_EQ(t0.Counts.At(0).Category, "刮傷");
  EXPECT_FLOAT_EQ(t0.Counts.At(0).Inspected, 150);
  const TConData& con = obj.Tests.At(1).ConData;
  EXPECT_EQ(con.State, 5);
  ASSERT_EQ(con.Lists[0].GetCount(), 3);
  EXPECT_FLOAT_EQ(con.Lists[0].At(1), -1e20f);
  EXPECT_EQ(con.Lists[1].GetCount(), 0);
  ASSERT_EQ(con.Lists[2].GetCount(), 1);
  EXPECT_FLOAT_EQ(con.Lists[2].At(0), 7);

  // Covers the fields not checked one by one, including order and number spelling.
  EXPECT_EQ(Written(prg), golden);
}

TEST(SpcProgramFile, FileRoundTripWithEveryRecordKind) {
  TTempDir dir;
  TSpcPrg prg;
  ASSERT_TRUE(ReadSpcProgram(prg, GoldenProgram()));
  prg.SpcObj.Texts[0] = "第一";
  // This test had no attribute samples, so the merge finds no matching category and appends.
  prg.SpcObj.Tests.At(1).MergeCount(TCount(TMyTime(), 1, 3, "凹痕"), true);
  // Six significant digits, the most the text form holds, so the value survives the trip through
  // the file.
  prg.SpcObj.Tests.At(1).Add(TTest(-0.000123456f));
  const std::string path = dir.File("part.spr");
  std::string error;
  ASSERT_EQ(WriteSpcProgramFile(prg, path, &error), 1) << error;
  TSpcPrg back;
  ASSERT_EQ(ReadSpcProgramFile(back, path, &error), 1) << error;
  EXPECT_EQ(Written(back), Written(prg));
  EXPECT_EQ(back.SpcObj.Texts[0], "第一");
  EXPECT_FLOAT_EQ(back.SpcObj.Tests.At(1).At(1).Value, -0.000123456f);
  EXPECT_EQ(back.SpcObj.Tests.At(1).Counts.At(0).Category, "凹痕");
  // Written again over the first file: replaced whole.
  back.Clear();
  // The cleared program is much shorter than what the file holds. An overwrite that did not
  // truncate would leave the old tail behind.
  ASSERT_EQ(WriteSpcProgramFile(back, path), 1);
  EXPECT_EQ(ReadAll(path), Written(back));
  // Signature, user, zero lines, program name, object name with two texts, then one line each for
  // the feature count, test count, period and code count: 39.
  EXPECT_EQ(Lines(ReadAll(path)).size(), 1u + 18 + 12 + 1 + 3 + 1 + 1 + 1 + 1);
  // The folders are not created on the way; the write fails with 0 and a reason.
  EXPECT_EQ(WriteSpcProgramFile(prg, dir.File("no/such/folder/x.spr"), &error), 0);
  EXPECT_FALSE(error.empty());
}

// Reading merges. The periods add up, 3 + 2 = 5, and the object number of each code from the file
// moves up by the old period so that it cannot collide with those already held. The object's name
// is replaced by the file's.
TEST(SpcProgramFile, ReadingAddsToTheProgramAndShiftsTheCodes) {
  TSpcPrg prg("held");
  prg.Period = 3;
  prg.AddCode(TSpcCode(2, 0).GetValue(), MakeTest("before", {1}));
  ASSERT_TRUE(ReadSpcProgram(prg, GoldenProgram()));
  EXPECT_EQ(prg.Period, 5);
  ASSERT_EQ(prg.GetCount(), 3);
  EXPECT_EQ(prg.GetObj(0), 2);
  EXPECT_EQ(prg.GetObj(1), 4);  // the file's (1, 0) moved by 3
  EXPECT_EQ(prg.GetMsg(1), 0);
  EXPECT_EQ(prg.GetObj(2), 3);
  EXPECT_EQ(prg.GetMsg(2), 3);
  EXPECT_EQ(prg.SpcObj.Name, "PrgSpcVcl");
  // One feature came in with AddCode's test, two with the file.
  EXPECT_EQ(prg.SpcObj.Features.GetCount(), 3);
  EXPECT_EQ(prg.SpcObj.Tests.GetCount(), 3);
  EXPECT_EQ(prg.SpcObj.Tests.At(0).Name, "before");
}

TEST(SpcProgramFile, DamagedFilesAreRefusedWithTheProgramUnchanged) {
  const std::string golden = GoldenProgram();
  // The same program is used for all cuts and edits, so even a small leftover from one refusal
  // shows up in the next comparison.
  TSpcPrg prg = HeldProgram();
  const std::string before = Written(prg);
  // Every cut point, the empty file included.
  for (std::size_t n = 0; n < golden.size(); ++n) {
    std::string error;
    // The longest cut lacks just the final line feed and must be refused as well.
    ASSERT_FALSE(ReadSpcProgram(prg, std::string_view(golden).substr(0, n), &error)) << n;
    ASSERT_FALSE(error.empty());
    ASSERT_EQ(Written(prg), before) << n;
  }
  auto lines = Lines(golden);
  const std::size_t features = 1 + 18 + 12 + 1 + 3;  // the feature count line
  ASSERT_EQ(lines[features], "2");
  struct {
    const char* name;
    std::size_t line;
    std::string text;
  } edits[] = {
      {"signature off by one character", 0, "StaticProcessControl 5.1"},
      {"signature with a blank", 0, "StaticProcessControl 5.0 "},
      {"huge feature count", features, "2000000000"},
      {"negative feature count", features, "-2"},
      {"feature count beyond the file", features, "90000"},
      {"huge code count", lines.size() - 3, "99999999"},
      {"negative period", lines.size() - 4, "-2"},
      {"rights count beyond the file", 6, "500"},
  };
  for (const auto& e : edits) {
    // Each edit starts from an intact copy, so only one line is wrong at a time.
    auto edited = lines;
    edited[e.line] = e.text;
    std::string error;
    EXPECT_FALSE(ReadSpcProgram(prg, JoinLines(edited), &error)) << e.name;
    EXPECT_FALSE(error.empty()) << e.name;
    EXPECT_EQ(Written(prg), before) << e.name;
  }
  // From a file: refused too, and the reason names the file.
  TTempDir dir;
  dir.Write("bad.spr", "StaticProcessControl 5.1\n");
  std::string error;
  EXPECT_EQ(ReadSpcProgramFile(prg, dir.File("bad.spr"), &error), 0);
  EXPECT_NE(error.find("bad.spr"), std::string::npos);
  EXPECT_EQ(ReadSpcProgramFile(prg, dir.File("missing.spr"), &error), 0);
  EXPECT_EQ(Written(prg), before);
}

TEST(SpcProgramFile, CrLfFileAndStreamReadTheSame) {
  std::string crlf;
  for (const auto& l : Lines(GoldenProgram())) crlf += l + "\r\n";
  TSpcPrg a, b;
  // Carriage returns vanish on reading, and both ways in, text and stream, must give the same
  // program; writing always uses plain line feeds.
  ASSERT_TRUE(ReadSpcProgram(a, crlf));
  std::istringstream is(GoldenProgram());
  ASSERT_TRUE(ReadSpcProgram(b, is));
  EXPECT_EQ(Written(a), Written(b));
  EXPECT_EQ(Written(a), GoldenProgram());
}

TEST(SpcDataFile, GoldenFileLoadsAndSavesByteIdentically) {
  const std::string golden = GoldenData();
  TSpcFile f;
  std::string error;
  ASSERT_TRUE(ReadSpcFileData(golden, f, &error)) << error;
  EXPECT_TRUE(f.IsValid());
  EXPECT_EQ(f.Name, "Batch7");
  EXPECT_EQ(f.Number, 12);
  EXPECT_EQ(f.User.Name, "inspector");
  EXPECT_EQ(f.User.Password, "pw");
  EXPECT_EQ(f.User.Text4, "T4");
  EXPECT_EQ(f.User.Text5, "T5");
  ASSERT_EQ(f.User.Rights.GetCount(), 2);
  // The fourth text is read from the line after the fifth, as the golden user line order shows.
  EXPECT_EQ(f.User.Rights.At(0).Level, 12);
  EXPECT_EQ(f.User.Rights.At(0).Name, "成員資料　");
  EXPECT_EQ(f.User.Rights.At(1).Name, "柏拉圖　　");
  ASSERT_NE(f.GetTest(1), nullptr);
  EXPECT_EQ(f.GetTest(1)->Name, "孔距");
  // An index outside the two tests gives null, not an error.
  EXPECT_EQ(f.GetTest(2), nullptr);
  EXPECT_EQ(f.GetTest(-1), nullptr);
  EXPECT_EQ(f.GetFirstTime()->Time, 0.0);
  EXPECT_EQ(Written(f), golden);

  TTempDir dir;
  ASSERT_EQ(f.Save(dir.File("bank.spc")), 1);
  EXPECT_EQ(ReadAll(dir.File("bank.spc")), golden);
  const std::string path = dir.File("bank.spc");
  // Constructing with a path loads the file at once.
  TSpcFile g(&path);
  EXPECT_TRUE(g.IsValid());
  EXPECT_EQ(Written(g), golden);
}

// The text up to the first comma is the name and what follows is the number. Without a comma the
// number stays at 3; an empty line leaves both alone, while ",5" does clear the name. In "a,b,7"
// the number is taken from "b,7", which gives 0.
TEST(SpcDataFile, NameLine) {
  struct {
    const char* line;
    const char* name;
    int number;
  } cases[] = {{"Batch7,12", "Batch7", 12}, {"Batch7", "Batch7", 3}, {"", "old", 3},
               {",5", "", 5},               {"a,b,7", "a", 0},         {"批次,x", "批次", 0}};
  for (const auto& c : cases) {
    auto lines = Lines(GoldenData());
    // Signature, 10 user lines and 12 zero lines come first, so the name line is index 23.
    lines[1 + 10 + 12] = SpcUtf8ToBig5(c.line);
    TSpcFile f;
    f.Name = "old";
    f.Number = 3;
    ASSERT_TRUE(ReadSpcFileData(JoinLines(lines), f)) << c.line;
    EXPECT_EQ(f.Name, c.name) << c.line;
    EXPECT_EQ(f.Number, c.number) << c.line;
  }
  TSpcFile fresh;
  // A new file object writes the 18-line guest user, which puts its name line at index 31.
  EXPECT_EQ(Lines(Written(fresh))[1 + 18 + 12], ",0");
}

TEST(SpcDataFile, DamagedFilesAreRefusedWithTheFileObjectUnchanged) {
  const std::string golden = GoldenData();
  // Declared before the file object that borrows it, so it outlives the borrower.
  TSpcObj borrowed;
  borrowed.Name = "mine";
  borrowed.Tests.Add(MakeTest("held", {1, 2, 3}));
  TSpcFile f;
  f.SetSpcObj(&borrowed);
  f.Name = "keep";
  const std::string before = Written(f);
  for (std::size_t n = 0; n < golden.size(); ++n) {
    ASSERT_FALSE(ReadSpcFileData(std::string_view(golden).substr(0, n), f)) << n;
    // A refusal changes the validity flag only; name, user and the borrowed object keep their
    // written form.
    ASSERT_FALSE(f.IsValid());
    ASSERT_EQ(Written(f), before) << n;
  }
  // Through a stream or a file the refusal shows the format error box.
  TScriptedDialogsScope script;
  // The answer is queued before the call that shows the box; the size of Calls() then proves that
  // exactly one appeared.
  script->ExpectMessageBox(IDOK);
  std::istringstream wrong("StaticProcessControl 4.0\n");
  ReadSpcFile(wrong, f);
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->LastCall().Text, "檔案格式錯誤!");
  EXPECT_EQ(script->LastCall().Caption, "錯誤");
  // Only the icon bits are compared, so the buttons are left open.
  EXPECT_EQ(script->LastCall().Flags & MB_ICONMASK, unsigned(MB_ICONERROR));
  TTempDir dir;
  dir.Write("cut.spc", golden.substr(0, golden.size() / 2));
  script->ExpectMessageBox(IDOK);
  // Half a file has a good signature, so this refusal comes from the content further on, and it
  // still ends in the same kind of box.
  EXPECT_EQ(f.Load(dir.File("cut.spc")), 0);
  EXPECT_EQ(script->Calls().size(), 2u);
  EXPECT_FALSE(f.GetLastError().empty());
  EXPECT_EQ(Written(f), before);
  // A file that cannot be opened gives 0 without a box.
  EXPECT_EQ(f.Load(dir.File("missing.spc")), 0);
  EXPECT_EQ(script->Calls().size(), 2u);
}

TEST(SpcDataFile, ReadingAppendsToTheBorrowedObject) {
  TSpcObj borrowed;
  borrowed.Tests.Add(MakeTest("held", {1}));
  {
    TSpcFile f;
    f.SetSpcObj(&borrowed);
    ASSERT_TRUE(ReadSpcFileData(GoldenData(), f));
    EXPECT_EQ(f.GetSpcObj(), &borrowed);
  }  // the file object never deletes what it borrowed
  // One test held before and two from the file, appended behind it and still there once the file
  // object is gone.
  ASSERT_EQ(borrowed.Tests.GetCount(), 3);
  EXPECT_EQ(borrowed.Tests.At(0).Name, "held");
  EXPECT_EQ(borrowed.Tests.At(2).Name, "孔距");
}

TEST(SpcDataFile, CompanyNameFromTheWorkingFolder) {
  TTempDir dir;
  // The working folder is shared by the whole process, so it is saved here and put back at the
  // end.
  const std::string saved = SpcWorkDir();
  SetSpcWorkDir(dir.Path());
  TBnkFile f;
  EXPECT_EQ(f.GetCompany(), "");
  // Only the first line counts, converted from Big5 and without its carriage return.
  dir.Write("company.txt", SpcUtf8ToBig5("大明精密") + "\r\nsecond line\r\n");
  EXPECT_EQ(f.GetCompany(), "大明精密");
  dir.Write("company.txt", std::string(100, 'c'));
  // Longer names are cut to 79 bytes.
  EXPECT_EQ(f.GetCompany(), std::string(79, 'c'));
  // Holds although no object was set here.
  EXPECT_TRUE(f.HasSpcObj());
  SetSpcWorkDir(saved);
}

TEST(SpcFiles, AlteredBytesAreReadOrRefusedNeverHalfWay) {
  // Every byte of both golden files replaced in turn by bytes that change
  // the structure: a line break, a digit, a minus, a Big5 lead byte, a NUL.
  const std::string program = GoldenProgram(), data = GoldenData();
  TSpcPrg held = HeldProgram();
  const std::string before = Written(held);
  for (std::size_t i = 0; i < program.size(); ++i)
    for (char c : {'\n', '9', '-', '\xA4', '\0'}) {
      std::string bad = program;
      bad[i] = c;
      // A fresh copy for each byte, because some alterations, such as a digit inside a name, still
      // give a readable file, and an accepted read adds to the program.
      TSpcPrg prg = held;
      if (!ReadSpcProgram(prg, bad)) {
        ASSERT_EQ(Written(prg), before) << i;
      }
    }
  TSpcObj obj;
  obj.Name = "mine";
  TSpcFile f;
  f.SetSpcObj(&obj);
  const std::string fileBefore = Written(f);
  for (std::size_t i = 0; i < data.size(); ++i)
    for (char c : {'\n', '9', '-', '\xA4', '\0'}) {
      std::string bad = data;
      bad[i] = c;
      // The file object keeps pointing at obj, so assigning to it resets the contents in place.
      // Everything an accepted read may change has to be reset here, or the next refusal would be
      // compared with stale data.
      obj = TSpcObj();
      obj.Name = "mine";
      f.Name.clear();
      f.Number = 0;
      f.User = TMyUser();
      if (!ReadSpcFileData(bad, f)) {
        ASSERT_EQ(Written(f), fileBefore) << i;
      }
    }
}

// Counts that do not line up, junk after the end, counts and numbers that
// are not whole numbers, values no float holds: refused, with a reason, the
// program unchanged.
TEST(SpcProgramFile, FilesThatDoNotLineUpOrHoldNonFiniteValuesAreRefused) {
  const auto lines = Lines(GoldenProgram());
  const std::size_t features = 1 + 18 + 12 + 1 + 3;
  // Index 58: the feature count line itself and two features of 11 lines each lie between the two
  // counts.
  const std::size_t tests = features + 1 + 2 * 11;
  ASSERT_EQ(lines[features], "2");
  ASSERT_EQ(lines[tests], "2");
  // Gives the first matching line, or lines.size() when there is none, which the assertion on
  // sample rules out.
  auto find = [&](const std::string& text) {
    return std::size_t(std::find(lines.begin(), lines.end(), text) - lines.begin());
  };
  // The first feature's name follows the count line, so its nominal is two lines after the count.
  const std::size_t sample = find("10.01"), nominal = features + 2, codes = lines.size() - 3;
  ASSERT_LT(sample, lines.size());
  ASSERT_EQ(lines[nominal], "10");
  // A wrong count shifts everything behind it: with 3 features, the third would take the test
  // count as its name and a test's name as its nominal. 1e40 fits a double but not a float, whose
  // limit is about 3.4e38; 1e400 fits neither.
  struct {
    const char* name;
    std::size_t line;
    std::string text;  // replaces the line; empty: appended after the last line
    const char* why;   // in the reason
  } edits[] = {
      {"feature count 2 made 3", features, "3", ""},
      {"feature count 2 made 1", features, "1", ""},
      {"test count 2 made 1", tests, "1", ""},
      {"code count not a number", codes, "x", "not a whole number"},
      {"code count with junk", codes, "2x", "not a whole number"},
      {"code count 1", codes, "1", "codes"},
      {"code count 3", codes, "3", ""},
      {"period with junk", codes - 1, "2x", "not a whole number"},
      {"code with junk", codes + 1, "65536x", "not a whole number"},
      {"a sample nan", sample, "nan", "finite"},
      {"a sample NaN", sample, "NaN", "finite"},
      {"a sample beyond a float", sample, "1e40", "finite"},
      {"a sample beyond a double", sample, "1e400", "finite"},
      {"a sample inf", sample, "inf", "finite"},
      {"a sample -INF", sample, "-INF", "finite"},
      {"a nominal nan", nominal, "nan", "finite"},
      {"junk after the last code", lines.size(), "junk", "after its last code"},
      {"an empty line after the last code", lines.size(), "", "after its last code"},
  };
  TSpcPrg prg = HeldProgram();
  const std::string before = Written(prg);
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    auto edited = lines;
    // An index one past the end marks a row that adds a line instead of replacing one.
    if (e.line == lines.size())
      edited.push_back(e.text);
    else
      edited[e.line] = e.text;
    std::string error;
    EXPECT_FALSE(ReadSpcProgram(prg, JoinLines(edited), &error));
    EXPECT_NE(error.find(e.why), std::string::npos) << error;
    EXPECT_EQ(Written(prg), before);
  }
  // The golden file itself still reads, and in full.
  std::string error;
  // The program still takes the intact file after all refusals: its own test and code plus two of
  // each.
  ASSERT_TRUE(ReadSpcProgram(prg, JoinLines(lines), &error)) << error;
  EXPECT_EQ(prg.SpcObj.Tests.GetCount(), 3);
  EXPECT_EQ(prg.GetCount(), 3);
}

// The row "-4e38x" has junk behind the number, but its value is already beyond a float, so it
// cannot pass as a sample.
TEST(SpcDataFile, FilesThatDoNotLineUpOrHoldNonFiniteValuesAreRefused) {
  const auto lines = Lines(GoldenData());
  const std::size_t sample = std::size_t(std::find(lines.begin(), lines.end(), "9.998") - lines.begin());
  ASSERT_LT(sample, lines.size());
  struct {
    const char* name;
    bool append;
    std::size_t line;
    std::string text;
  } edits[] = {
      {"a sample nan", false, sample, "nan"},
      {"a sample beyond a float", false, sample, "-4e38x"},
      {"junk after the last test", true, 0, "junk"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    auto edited = lines;
    if (e.append)
      edited.push_back(e.text);
    else
      edited[e.line] = e.text;
    TSpcFile f;
    std::string error;
    EXPECT_FALSE(ReadSpcFileData(JoinLines(edited), f, &error));
    EXPECT_FALSE(error.empty());
    // The file object starts with an empty object of its own, so a single test in it would mean a
    // partial read.
    EXPECT_EQ(f.GetSpcObj()->Tests.GetCount(), 0);
  }
}

// A value that is not finite never becomes a sample.
TEST(SpcProgramModel, NonFiniteValuesAreNotAdded) {
  TSpcObj obj;
  // The limits are 0 to 2, so the 1.5 added at the end is an ordinary passing value.
  obj.Features.Add(TFeature("F", 1, 2, 0, 1));
  obj.Tests.Add(TSpcTest("F", obj.Features.At(0)));
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()})
    EXPECT_EQ(obj.AddTest(TTest(v), 0), -1);
  EXPECT_EQ(obj.Tests.At(0).GetCount(), 0);
  // The same call with a finite value succeeds, so the -1 results above come from the values and
  // not from the index.
  EXPECT_EQ(obj.AddTest(TTest(1.5f), 0), 0);
}

/*
 * Checks how measured documents (.mea) and step programs (.aut) are saved and loaded, together
 * with the 324-byte report header both carry. Expected bytes come from golden files in the test
 * data folder, from headers spelled out by offset, or from a first save compared with a second.
 * The current format is a 20-byte version text, the 324-byte header, then the body at 344; the
 * older one has a 240-byte header without version or company. Damaged input is made by cutting or
 * patching golden bytes, and a failed load must leave header and contents as they were.
 */
#include "geometry/document/docfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/input/pointqueue.h"
#include "geometry/base/session.h"
#include "geometry/features/spoint.h"
#include "platform/ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and NULs intact, which the byte comparisons rely on. A file that
// can't be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Golden(const char* name) {
  const std::string bytes = ReadFile(fs::path(MESKORA_TEST_DIR) / "data" / name);
  // A non-void function can't use ASSERT, so a missing fixture is reported here and the test runs
  // on with empty bytes.
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Goes through the TMyFile interface, so .mea and .aut objects are compared in the same way. The
// strings are copied, so a snapshot taken before a load stays unchanged by it.
std::vector<std::string> Fields(TMyFile& file) {
  std::vector<std::string> v;
  for (int i = 0; i < file.GetFieldCount(); ++i) v.push_back(*file.GetField(i));
  return v;
}

// The header of the fixtures in data/ (see make_golden.py there).
const std::vector<std::string> kGoldenFields = {
    "精密量測股份有限公司", "03-15-2024", "10:20:30", "VMS-3020", "王小明",
    "P-001",              "蓋板",       "mm",       "李大同"};

// Needs at least fdCount entries in fields. A failed ASSERT leaves just this helper; the calling
// test goes on.
void SetFields(TMyFile& file, const std::vector<std::string>& fields) {
  for (int i = 0; i < TFormData::fdCount; ++i) ASSERT_TRUE(file.FormData.SetField(i, fields[i]));
}

// A document holding one point, in the state the golden files describe.
void ExpectGoldenDocument(TMeaFile& file) {
  ASSERT_EQ(file.SolidObj.GetCount(), 1);
  // The cast gives null if the item is another feature type, which the next check catches before
  // the coordinates are read.
  auto* p = dynamic_cast<TSPoint*>(file.SolidObj.GetItem(0));
  ASSERT_NE(p, nullptr);
  // 1.5, -2.0 and 3.25 have exact binary forms, so plain equality is enough.
  EXPECT_EQ(p->x, 1.5f);
  EXPECT_EQ(p->y, -2.0f);
  EXPECT_EQ(p->z, 3.25f);
  EXPECT_EQ(file.SolidObj.LengthUnit, unMM);
}

class DocFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // mkdtemp overwrites the X characters in place, so this must be a writable array rather than a
    // pointer to a literal.
    char tmpl[] = "/tmp/meskora_docfiles_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override {
    // With an error code, remove_all reports failure without throwing, so cleanup can't end the
    // test run.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // A file object holding a document of two points and a known header.
  void Fill(TMeaFile& file) {
    file.SolidObj.Add(new TSPoint(1, 2, 3));
    file.SolidObj.Add(new TSPoint(-4, 5.5f, 0));
    file.FormData.SetField(TFormData::fdPartNo, "KEEP-ME");
  }

  fs::path Dir;
};

}  // namespace

// ---- the report header -------------------------------------------------------------

TEST(FormData, DefaultsFromClock) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  // tm counts months from 0, so 2 is March and the date reads 03-05-2024.
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  // -1 lets mktime work out daylight saving for that date; a wrong fixed flag could shift the hour
  // from 07.
  t.tm_isdst = -1;
  TFormData form(std::mktime(&t));
  EXPECT_EQ(form.InspectDate, "03-05-2024");
  EXPECT_EQ(form.InspectTime, "07:08:09");
  EXPECT_EQ(form.UnitText, "mm");
  // These are the indices without a default. The other three are date (1), time (2) and unit (7),
  // checked above.
  for (int i : {0, 3, 4, 5, 6, 8}) EXPECT_EQ(*form.GetField(i), "") << i;
}

TEST(FormData, FieldsAndLabels) {
  TFormData form;
  const std::vector<std::string> labels = {"公司名稱", "日　　期", "時　　間", "量測儀器", "檢 驗 者",
                                           "工件編號", "工件名稱", "單　　位", "確 認 者"};
  EXPECT_EQ(form.GetFieldCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(form.GetFieldLabel(i), labels[i]);
    // Widths count bytes in the file, including the closing NUL: 80 for the company, 30 for the
    // other eight.
    EXPECT_EQ(TFormData::FieldWidth(i), i == 0 ? 80 : 30);
  }
  // GetField hands out the address of the member itself, so writing through it bypasses the
  // cutting done by SetField.
  EXPECT_EQ(form.GetField(3), &form.Device);
  // One below and one above the valid range 0 to 8: reads give null or an empty label, and a write
  // is refused.
  for (int bad : {-1, 9}) {
    EXPECT_EQ(form.GetField(bad), nullptr);
    EXPECT_EQ(form.GetFieldLabel(bad), "");
    EXPECT_FALSE(form.SetField(bad, "x"));
  }
  TMeaFile file;
  EXPECT_EQ(file.GetFieldCount(), 9);
  EXPECT_EQ(file.GetField(9), nullptr);
  EXPECT_EQ(file.GetFieldLabel(9), "");
}

// The limit is the field width less one byte for the NUL, counted in Big5 although the text is
// held as UTF-8. A part name has 29 bytes: "a" plus 14 double-byte characters fills them exactly,
// while "ab" plus 13 uses 28 and leaves one spare, because half a character may not be stored.
TEST(FormData, SetFieldCutsWhereTheFileDoes) {
  const std::string han = "量";  // two bytes in Big5
  std::string han50;
  for (int i = 0; i < 50; ++i) han50 += han;
  struct TCase {
    int index;
    std::string text;
    std::string stored;
  };
  const std::vector<TCase> cases = {
      {TFormData::fdCompany, std::string(100, 'A'), std::string(79, 'A')},
      // 79 bytes leave room for 39 double-byte characters, not 39 and a half.
      {TFormData::fdCompany, han50, han50.substr(0, 39 * han.size())},
      {TFormData::fdPartName, "a" + han50, "a" + han50.substr(0, 14 * han.size())},
      {TFormData::fdPartName, "ab" + han50, "ab" + han50.substr(0, 13 * han.size())},
      {TFormData::fdDevice, "VMS\xF0\x9F\x98\x80" "2", "VMS?2"},  // no Big5 form
      {TFormData::fdUnitText, "", ""},
  };
  for (const TCase& c : cases) {
    TFormData form;
    ASSERT_TRUE(form.SetField(c.index, c.text));
    EXPECT_EQ(*form.GetField(c.index), c.stored) << c.text;
  }
  TFormData form;
  // Bytes that aren't UTF-8 are refused as a whole and the field keeps its old value, unlike a
  // valid character without a Big5 form, which becomes one question mark.
  EXPECT_FALSE(form.SetField(TFormData::fdDevice, "\xFF\xFE"));  // not UTF-8
  EXPECT_EQ(form.Device, "");
}

TEST(FormData, RecordIsBig5AndNulPadded) {
  TFormData form;
  form.Company = "量測";
  form.InspectDate = std::string(40, '9');  // written past SetField: still cut
  const std::string rec = form.Record();
  // 4 reserved bytes + 80 for the company + 8 fields of 30 = 324. Field i from 1 on starts at 84 +
  // 30 * (i - 1), so the unit, index 7, is at 264.
  ASSERT_EQ(rec.size(), 324u);
  EXPECT_EQ(rec.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(rec.substr(4, 4), "\xB6\x71\xB4\xFA");
  EXPECT_EQ(rec.substr(8, 76), std::string(76, '\0'));
  // The 40 digits are cut to 29, so the field's last byte is still a NUL.
  EXPECT_EQ(rec.substr(84, 30), std::string(29, '9') + '\0');
  EXPECT_EQ(rec.substr(264, 30), "mm" + std::string(28, '\0'));
}

TEST(FormData, FieldsWrittenElsewhereAreReadSafely) {
  struct TCase {
    std::string bytes;  // the InspectDate field
    std::string text;
  };
  const std::vector<TCase> cases = {
      {"abc", "abc"},
      {std::string(30, 'x'), std::string(29, 'x')},             // no NUL at all
      {std::string(28, 'x') + "\xB6", std::string(28, 'x')},    // cut inside a character
      {"a\x81" "0b", "a?0b"},  // a lead byte without its trail byte
      {"\xB6\x71", "量"},
  };
  for (const TCase& c : cases) {
    std::string rec(324, '\0');
    // Offset 84 is the date field. At most 30 bytes are replaced by at most 30, so the record
    // keeps its 324 bytes and the following field stays zero.
    rec.replace(84, std::min<std::size_t>(c.bytes.size(), 30), c.bytes.substr(0, 30));
    TFormData form;
    form.ReadRecord(rec.data());
    EXPECT_EQ(form.InspectDate, c.text);
  }
}

TEST(FormData, HeadText) {
  TMeaFile file;
  SetFields(file, kGoldenFields);
  // Values are right-aligned to 14 columns with a Big5 double-byte character counting as two:
  // "VMS-3020" takes 6 spaces, and the three-character inspector name takes 8. The company line is
  // the exception, with a fixed gap of 2 here.
  auto sp = [](int n) { return std::string(n, ' '); };
  const std::string expected =
      sp(2) + "公司名稱" + sp(2) + "精密量測股份有限公司\r\n" +
      sp(2) + "日　　期" + sp(4) + "03-15-2024\t\t" + sp(2) + "時　　間" + sp(6) + "10:20:30\r\n" +
      sp(2) + "量測儀器" + sp(6) + "VMS-3020\t\t" + sp(2) + "檢 驗 者" + sp(8) + "王小明\r\n" +
      sp(2) + "工件編號" + sp(9) + "P-001\t\t" + sp(2) + "工件名稱" + sp(10) + "蓋板\r\n" +
      sp(2) + "單　　位" + sp(12) + "mm\t\t" + sp(2) + "確 認 者" + sp(8) + "李大同\r\n";
  std::string text;
  // The returned length is in UTF-8 bytes, so it's larger than the number of columns shown.
  EXPECT_EQ(file.GetHeadTxt(&text), static_cast<int>(expected.size()));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(file.GetHeadTxt(nullptr), 0);
}

// ---- paths ----------------------------------------------------------------------------

TEST(DocumentPath, ExtensionRule) {
  struct TCase {
    const char* name;
    const char* ext;
    const char* path;
  };
  // A trailing .mea or .aut is recognised, in either case for .mea, and swapped if it differs from
  // the wanted one. Other endings such as .rev1 belong to the name, so the extension is added
  // after them. Dots in folder names and a leading dot don't count.
  const TCase cases[] = {
      {"cover", ".mea", "cover.mea"},
      {"parts/cover.v2.mea", ".mea", "parts/cover.v2.mea"},
      {"data.2024/cover", ".mea", "data.2024/cover.mea"},
      {"part.rev1", ".mea", "part.rev1.mea"},
      {"part.rev2", ".mea", "part.rev2.mea"},
      {"Part.MEA", ".mea", "Part.MEA"},
      {"prog.aut", ".mea", "prog.mea"},
      {"prog.mea", ".aut", "prog.aut"},
      {"dir.mea/prog", ".aut", "dir.mea/prog.aut"},
      {"/tmp/.hidden", ".mea", "/tmp/.hidden.mea"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DocumentFilePath(c.name, c.ext), c.path) << c.name;
}

// If .rev1 and .rev2 were taken for extensions, both saves would go to part.mea and the second
// would replace the first.
TEST_F(DocFiles, RevisionsDoNotOverwriteEachOther) {
  TMeaFile a, b;
  a.SolidObj.Add(new TSPoint(1, 0, 0));
  b.SolidObj.Add(new TSPoint(2, 0, 0));
  ASSERT_EQ(a.Save(Path("part.rev1").c_str()), 1);
  ASSERT_EQ(b.Save(Path("part.rev2").c_str()), 1);
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"part.rev1.mea", "part.rev2.mea"}));
  EXPECT_EQ(a.FilePath, Path("part.rev1.mea"));
}

// ---- golden files ---------------------------------------------------------------------

TEST_F(DocFiles, MeaGoldenFilesLoad) {
  for (const char* name : {"doc_v501.mea", "doc_old.mea"}) {
    const std::string path = (fs::path(MESKORA_TEST_DIR) / "data" / name).string();
    TMeaFile file;
    // Set before loading to show which format touches it: the current one overwrites the company,
    // the older one leaves it alone.
    file.FormData.Company = "ours";
    ASSERT_EQ(file.Load(path.c_str()), 1) << name << ": " << file.GetLastError();
    EXPECT_EQ(file.IsLoaded, 1);
    ExpectGoldenDocument(file);
    std::vector<std::string> want = kGoldenFields;
    const bool old = std::string(name) == "doc_old.mea";
    if (old) want[0] = "ours";  // the older format has no company
    EXPECT_EQ(Fields(file), want) << name;
    EXPECT_EQ(file.VersionText, old ? "" : "Meskora 5.01");
  }
}

TEST_F(DocFiles, SavedFilesMatchGoldenBytes) {
  // Loading either format and saving gives the current format byte for byte.
  struct TCase {
    const char* from;
    const char* golden;
  };
  for (TCase c : {TCase{"doc_v501.mea", "doc_v501.mea"}, TCase{"doc_old.mea", "doc_v501.mea"},
                  TCase{"prog_v501.aut", "prog_v501.aut"}, TCase{"prog_old.aut", "prog_v501.aut"}}) {
    const std::string src = (fs::path(MESKORA_TEST_DIR) / "data" / c.from).string();
    const bool mea = fs::path(c.from).extension() == ".mea";
    std::unique_ptr<TMyFile> file;
    if (mea)
      file = std::make_unique<TMeaFile>();
    else
      file = std::make_unique<TAutFile>();
    // The older files hold no company, so it has to be supplied before loading for the output to
    // equal the current golden file.
    file->FormData.Company = kGoldenFields[0];
    ASSERT_EQ(file->Load(src.c_str()), 1) << c.from;
    ASSERT_EQ(file->Save(Path("out").c_str()), 1) << c.from;
    // The name passed to Save has no extension; the object's own type supplies it.
    const std::string out = Path(mea ? "out.mea" : "out.aut");
    EXPECT_EQ(ReadFile(out), Golden(c.golden)) << c.from;
  }
}

TEST_F(DocFiles, AutGoldenFilesLoad) {
  for (const char* name : {"prog_v501.aut", "prog_old.aut"}) {
    const std::string path = (fs::path(MESKORA_TEST_DIR) / "data" / name).string();
    TAutFile file;
    ASSERT_EQ(file.Load(path.c_str()), 1) << name;
    // A successful program load leaves IsLoaded at 0, whereas a .mea load sets it to 1.
    EXPECT_EQ(file.IsLoaded, 0);
    ASSERT_EQ(file.Program.GetCount(), 3);
    TPrgCode* input = file.Program.GetItem(0);
    EXPECT_EQ(input->GetText(), "資料設定  圓 [V] ");
    EXPECT_EQ(input->Head[1], 12);
    EXPECT_EQ(file.Program.GetItem(1)->GetText(), "滑    鼠 1.500 -2.250 ");
    EXPECT_EQ(file.Program.GetItem(2)->GetValue(0), pcWaitPoint);
    EXPECT_EQ(*file.GetField(TFormData::fdInspector), "王小明");
  }
}

TEST_F(DocFiles, ReservedBytesAreIgnored) {
  std::string bytes = Golden("doc_v501.mea");
  // Bytes 20 to 23 are the first four of the header record, right after the version text. Loading
  // skips them and saving writes zeros, so the golden bytes come back.
  bytes.replace(20, 4, "\x01\x02\x03\x04");
  WriteFile(Path("r.mea"), bytes);
  TMeaFile file;
  ASSERT_EQ(file.Load(Path("r.mea").c_str()), 1);
  EXPECT_EQ(Fields(file), kGoldenFields);
  ASSERT_EQ(file.Save(nullptr), 1);  // writes back to the loaded path
  EXPECT_EQ(ReadFile(Path("r.mea")), Golden("doc_v501.mea"));
}

// ---- round trips ----------------------------------------------------------------------

TEST_F(DocFiles, MeaRoundTripIsByteExact) {
  TMeaFile file;
  Fill(file);
  // Replaces all nine fields, including the clock's date and time, so the header read back can be
  // compared with fixed values.
  SetFields(file, kGoldenFields);
  ASSERT_EQ(file.Save(Path("a").c_str()), 1);
  TMeaFile back;
  ASSERT_EQ(back.Load(Path("a").c_str()), 1);
  EXPECT_EQ(Fields(back), kGoldenFields);
  ASSERT_EQ(back.SolidObj.GetCount(), 2);
  ASSERT_EQ(back.Save(Path("b").c_str()), 1);
  EXPECT_EQ(ReadFile(Path("a.mea")), ReadFile(Path("b.mea")));
}

TEST_F(DocFiles, NewFileSavedAtOnceCarriesItsDefaults) {
  TMeaFile file;
  // Taken from the object rather than from the clock again, so a run across midnight still
  // compares equal.
  const std::string date = file.FormData.InspectDate;
  ASSERT_EQ(file.Save(Path("n").c_str()), 1);
  const std::string bytes = ReadFile(Path("n.mea"));
  ASSERT_GE(bytes.size(), 344u);
  // The version field is 20 bytes: 12 characters and 8 NULs. Header offsets below are therefore
  // shifted by 20, putting the date at 104 and the unit at 284.
  EXPECT_EQ(bytes.substr(0, 20), std::string("Meskora 5.01") + std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(20 + 84, 10), date);
  // The explicit length 3 keeps the NUL in the expected string; without it the literal would end
  // after "mm".
  EXPECT_EQ(bytes.substr(20 + 264, 3), std::string("mm\0", 3));
}

TEST_F(DocFiles, AutLoadAppendsAndReloadsWithoutName) {
  TAutFile file;
  file.Program.Add(new TPrgCode(pcDeleteAll));
  file.Program.Add(new TPrgCode(pcPoint, 3, 4));
  ASSERT_EQ(file.Save(Path("m").c_str()), 1);
  // Loading adds to the program instead of replacing it: 2 steps in memory plus the same 2 from
  // the file give 4, and index 3 is the second copy of the point step.
  ASSERT_EQ(file.Load(nullptr), 1);  // the saved path, appended
  ASSERT_EQ(file.Program.GetCount(), 4);
  EXPECT_EQ(file.Program.GetItem(3)->GetText(), "單點輸入 3 4 ");
  TAutFile none;
  EXPECT_EQ(none.Load(nullptr), 0);
  EXPECT_EQ(none.Save(nullptr), 0);
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(DocFiles, MeaWithoutNameOrFile) {
  TMeaFile file;
  Fill(file);
  EXPECT_EQ(file.Save(nullptr), 0);  // no path yet
  EXPECT_EQ(file.Load(nullptr), 0);
  EXPECT_EQ(file.Load(Path("missing").c_str()), 0);
  // The path is taken over even though the load failed, so a later Save(nullptr) would go to
  // missing.mea. The two points stay.
  EXPECT_EQ(file.FilePath, Path("missing.mea"));
  EXPECT_FALSE(file.GetLastError().empty());
  EXPECT_EQ(file.SolidObj.GetCount(), 2);
  EXPECT_EQ(file.IsLoaded, 0);
  // Save doesn't create missing folders; it fails.
  EXPECT_EQ(file.Save(Path("no/such/folder/x").c_str()), 0);
}

TEST_F(DocFiles, DamagedMeaFilesAreRefusedAndChangeNothing) {
  const std::string good = Golden("doc_v501.mea");
  const std::string old = Golden("doc_old.mea");
  std::string otherVersion = good;
  otherVersion.replace(0, 12, "Meskora 6.00");
  std::string unknownType = good;
  // The document header takes the first 6 bytes of the body, so the first item's type code starts
  // at 344 + 6 = 350.
  unknownType[344 + 6] = 0x77;  // the point's type code
  std::string oldNoDocument = old;
  // The older header is 8 fields of 30 bytes, so its body starts at 240.
  oldNoDocument[240] = 1;  // body does not open with the document code
  std::string unterminatedOld = old;
  // Fills the second field, bytes 30 to 59, leaving no NUL in it. The older format refuses this,
  // while ReadRecord accepts an unterminated field and cuts it.
  unterminatedOld.replace(30, 30, std::string(30, 'x'));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"version only", good.substr(0, 20)},
      {"inside the header", good.substr(0, 100)},
      {"inside the document header", good.substr(0, 347)},
      {"inside the point", good.substr(0, good.size() - 1)},
      {"old inside the point", old.substr(0, old.size() - 2)},
      {"another version", otherVersion},
      {"unknown type code", unknownType},
      {"old without document code", oldNoDocument},
      {"old field without NUL", unterminatedOld},
      {"not a document", std::string(400, 'Z')},
  };
  // Each case starts from a fresh object with known contents, so a partly applied load would show
  // up in the header, the count or the second point.
  for (const auto& [what, bytes] : cases) {
    WriteFile(Path("bad.mea"), bytes);
    TMeaFile file;
    Fill(file);
    const std::vector<std::string> before = Fields(file);
    EXPECT_EQ(file.Load(Path("bad.mea").c_str()), 0) << what;
    EXPECT_FALSE(file.GetLastError().empty()) << what;
    EXPECT_EQ(file.IsLoaded, 0) << what;
    EXPECT_EQ(Fields(file), before) << what;
    ASSERT_EQ(file.SolidObj.GetCount(), 2) << what;
    EXPECT_EQ(dynamic_cast<TSPoint*>(file.SolidObj.GetItem(1))->y, 5.5f) << what;
  }
}

TEST_F(DocFiles, DamagedAutFilesAppendNothing) {
  const std::string good = Golden("prog_v501.aut");
  const std::string old = Golden("prog_old.aut");
  std::string huge = good;
  // The step count is the little-endian 32-bit number at 344; these bytes make it 2147483647, far
  // more steps than the file holds.
  huge.replace(344, 4, "\xFF\xFF\xFF\x7F");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"header only", good.substr(0, 344)},
      {"inside a step", good.substr(0, good.size() - 3)},
      {"huge step count", huge},
      {"old with trailing bytes", old + "junk"},
      {"old truncated", old.substr(0, old.size() - 1)},
  };
  for (const auto& [what, bytes] : cases) {
    WriteFile(Path("bad.aut"), bytes);
    TAutFile file;
    file.Program.Add(new TPrgCode(pcDeleteAll));
    file.FormData.SetField(TFormData::fdPartNo, "KEEP");
    EXPECT_EQ(file.Load(Path("bad.aut").c_str()), 0) << what;
    EXPECT_EQ(file.Program.GetCount(), 1) << what;
    // The header comes before the steps in the file, so keeping "KEEP" means it isn't applied
    // until the steps have been read too.
    EXPECT_EQ(file.FormData.PartNo, "KEEP") << what;
  }
}

TEST_F(DocFiles, FailedWriteKeepsThePreviousFile) {
  TMeaFile file;
  Fill(file);
  ASSERT_EQ(file.Save(Path("keep").c_str()), 1);
  const std::string before = ReadFile(Path("keep.mea"));
  // A current matrix without an inverse: the machine coordinates cannot be
  // written, so nothing may replace the good file.
  file.SolidObj.Matrix = TMatrix(4, 4);
  file.SolidObj.Add(new TSPoint(7, 7, 7));
  // Must be in place before Save, which raises the error box; AllAnswersUsed then proves the box
  // was really shown.
  TScriptedDialogsScope script;
  script->ExpectMessageBox(IDOK);  // the matrix error box
  EXPECT_EQ(file.Save(nullptr), 0);
  EXPECT_TRUE(script->AllAnswersUsed());
  EXPECT_FALSE(file.GetLastError().empty());
  EXPECT_EQ(ReadFile(Path("keep.mea")), before);
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"keep.mea"});  // no temporary left
}

TEST_F(DocFiles, LongPathsAreKeptWhole) {
  // Folder and file name each stay under the usual 255-byte limit for one path component, while
  // together they exceed 320 characters, so a fixed buffer of about 260 would cut the path.
  const fs::path folder = Dir / std::string(200, 'f');
  ASSERT_TRUE(fs::create_directory(folder));
  const std::string name = (folder / (std::string(120, 'n') + ".v2")).string();
  TMeaFile file;
  Fill(file);
  ASSERT_EQ(file.Save(name.c_str()), 1) << file.GetLastError();
  EXPECT_EQ(file.FilePath, name + ".mea");
  TMeaFile back;
  ASSERT_EQ(back.Load(name.c_str()), 1);
  EXPECT_EQ(back.SolidObj.GetCount(), 2);
}

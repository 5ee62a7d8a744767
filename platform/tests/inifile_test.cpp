/*
 * Checks an ini file class that works on the text of the file itself: reads find a value by
 * section and key, and writes change single lines while leaving comments, order and line ends
 * alone. Writes go to disk at once unless BeginUpdate holds them, in which case UpdateFile writes
 * them together. Each test gets its own temporary folder, puts exact bytes there and compares the
 * bytes afterwards. Failed writes are expected to throw and to leave the old content in place.
 */
#include "platform/ini/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/diag/diagnostics.h"
#include "platform/text/big5.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so it needs a writable string, which
    // then holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "meskora_ini_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // A test may have taken write permission from the folder, and without it the files inside
    // could not be removed. The error code keeps a failed cleanup from throwing.
    fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FDir, ec);
  }
  std::string Path(const std::string& name = "cncmap.ini") const { return (FDir / name).string(); }
  // Binary mode keeps CR and LF as given. The temporary stream is closed at the end of the
  // statement, so the bytes are in the file before the caller goes on.
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts regular files directly in the folder, which exposes leftover temporary files;
  // subfolders and their contents do not count.
  int FilesInDir() const {
    int n = 0;
    for (auto& e : fs::directory_iterator(FDir)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  fs::path FDir;
};

// Packs the awkward cases together: a key before the first section, blanks round names and values,
// a key repeated in another case, an empty value, a line without an equals sign, and a section
// that comes back later in another case.
const char* kSample =
    "; settings of the readout\r\n"
    "orphan=before any section\r\n"
    "[MachineXYZ]\r\n"
    "  DigNo =  4  \r\n"
    "Interval=200\r\n"
    "interval=999\r\n"
    "Port=\r\n"
    "no equals sign here\r\n"
    "\r\n"
    "[ Video ]\r\n"
    "PenColor=255\r\n"
    "Title = 合格 品\r\n"
    "[machinexyz]\r\n"
    "Extra=7\r\n";

}  // namespace

TEST_F(IniFileTest, LookUpsIgnoreAsciiCaseAndTrimBlanks) {
  Put(Path(), kSample);
  TIniFile ini(Path());
  struct { const char* section; const char* key; const char* expected; } cases[] = {
      {"MachineXYZ", "DigNo", "4"},
      {"MACHINEXYZ", "digno", "4"},
      {"MachineXYZ", "Interval", "200"},     // first of two spellings wins
      {"MachineXYZ", "Port", ""},            // present but empty: not the default
      {"Video", "PenColor", "255"},          // "[ Video ]" trimmed
      {"video", "TITLE", "合格 品"},
      {"MachineXYZ", "Extra", "7"},          // same section again later in the file
      {"MachineXYZ", "no equals sign here", "<default>"},
      {"", "orphan", "<default>"},           // keys before any section belong to none
      {"Video", "DigNo", "<default>"},
      {"Missing", "DigNo", "<default>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;

  EXPECT_TRUE(ini.SectionExists("VIDEO"));
  EXPECT_FALSE(ini.SectionExists("RS232"));
  EXPECT_TRUE(ini.ValueExists("machinexyz", "port"));
  EXPECT_FALSE(ini.ValueExists("Video", "Port"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"MachineXYZ", "Video"}));
  // The second spelling of Interval and the line without an equals sign are left out, while Extra
  // joins in from the later section of the same name.
  EXPECT_EQ(ini.ReadSection("MachineXYZ"), (std::vector<std::string>{"DigNo", "Interval", "Port", "Extra"}));
  EXPECT_EQ(ini.ReadSectionValues("Video"), (std::vector<std::string>{"PenColor=255", "Title=合格 品"}));
  EXPECT_EQ(ini.FileName(), Path());
}

TEST_F(IniFileTest, NumberAndBooleanReads) {
  Put(Path(), "");
  TIniFile ini(Path());
  // The defaults -7, -0.5 and false show where a text was refused. Hexadecimal is read as a 32-bit
  // pattern, so $FFFFFFFF gives -1, while 0x100000000 needs 33 bits and falls back. A boolean
  // follows the integer reading: 2 is true, but 1.5 is no integer and gives the default.
  struct { const char* text; int asInt; double asFloat; bool asBool; } cases[] = {
      // text          ReadInteger(-7)  ReadFloat(-0.5)  ReadBool(false)
      {"12", 12, 12.0, true},
      {" -5 ", -5, -5.0, true},
      {"+7", 7, 7.0, true},
      {"0", 0, 0.0, false},
      {"2", 2, 2.0, true},
      {"0x1F", 31, -0.5, true},
      {"$ff", 255, -0.5, true},
      {"$FFFFFFFF", -1, -0.5, true},
      {"0x100000000", -7, -0.5, false},
      {"2147483647", 2147483647, 2147483647.0, true},
      {"-2147483648", -2147483647 - 1, -2147483648.0, true},
      {"2147483648", -7, 2147483648.0, false},
      {"1.5", -7, 1.5, false},
      {"-2.5E3", -7, -2500.0, false},
      {"1e-5", -7, 1e-5, false},
      {"1,5", -7, -0.5, false},
      {"12abc", -7, -0.5, false},
      {"0x", -7, -0.5, false},
      {"true", -7, -0.5, false},
      {"inf", -7, -0.5, false},
      {"nan", -7, -0.5, false},
      {"1e999", -7, -0.5, false},
      {"", -7, -0.5, false},
  };
  for (const auto& c : cases) {
    // The same key is overwritten in each round, so every text passes through the file before it
    // is read.
    ini.WriteString("N", "v", c.text);
    EXPECT_EQ(ini.ReadInteger("N", "v", -7), c.asInt) << c.text;
    EXPECT_EQ(ini.ReadFloat("N", "v", -0.5), c.asFloat) << c.text;
    EXPECT_EQ(ini.ReadBool("N", "v", false), c.asBool) << c.text;
  }
  EXPECT_TRUE(ini.ReadBool("N", "missing", true));
  ini.WriteString("N", "v", "yes");
  EXPECT_TRUE(ini.ReadBool("N", "v", true));  // not a number: the default
}

TEST_F(IniFileTest, NumberWritesInTheOriginalTextForms) {
  // Text carries at most 15 significant digits, and its exponent has a capital E with no plus sign
  // or leading zeros. 0.0001 is still written plainly, while 1.5e-5 takes an exponent.
  struct { double value; const char* text; } cases[] = {
      {0.0, "0"}, {1.5, "1.5"}, {-0.25, "-0.25"}, {1e20, "1E20"}, {1.5e-5, "1.5E-5"},
      {0.0001, "0.0001"}, {123456789012345678.0, "1.23456789012346E17"},
      {double(0.1f), "0.100000001490116"},
  };
  for (const auto& c : cases) EXPECT_EQ(TIniFile::FloatToText(c.value), c.text) << c.value;

  TIniFile ini(Path());
  // The float is widened to double before it is written, which brings out the digits after 0.1.
  // Fifteen digits are more than enough for the cast back to float below to give exactly 0.1f.
  ini.WriteFloat("Video", "SensityAngle", 0.1f);
  ini.WriteInteger("Video", "PenColor", -16777201);
  ini.WriteBool("Video", "UpSideDown", true);
  ini.WriteBool("Video", "SensityMask0", false);
  EXPECT_EQ(Get(Path()),
            "[Video]\nSensityAngle=0.100000001490116\nPenColor=-16777201\nUpSideDown=1\nSensityMask0=0\n");
  EXPECT_EQ(float(ini.ReadFloat("Video", "SensityAngle", 0)), 0.1f);
  EXPECT_EQ(ini.ReadInteger("Video", "PenColor", 0), -16777201);
  EXPECT_TRUE(ini.ReadBool("Video", "UpSideDown", false));
  EXPECT_FALSE(ini.ReadBool("Video", "SensityMask0", true));
}

TEST_F(IniFileTest, WritesTouchOnlyTheirOwnLines) {
  Put(Path(), kSample);
  TIniFile ini(Path());
  // Each step below makes the same edit in this string as in the file, so any change to another
  // line shows up as a difference.
  std::string expected = kSample;

  // An existing key: only that line changes, the file's key spelling kept.
  ini.WriteInteger("machinexyz", "DIGNO", 6);
  // The 14 characters replaced are the line without its line end: the blanks go, while the CR LF
  // after them stays.
  expected.replace(expected.find("  DigNo =  4  "), 14, "DigNo=6");
  EXPECT_EQ(Get(Path()), expected);

  // A new key goes after the last key of the first section of that name.
  ini.WriteString("MachineXYZ", "Kind", "3");
  // The 7 characters skipped are Port= with its CR LF, so the new line lands before the line
  // without an equals sign, not at the end of the section.
  expected.insert(expected.find("Port=\r\n") + 7, "Kind=3\r\n");
  EXPECT_EQ(Get(Path()), expected);

  // A new section goes at the end, after a blank line, with the file's line ends.
  ini.WriteString("RS232", "Port", "1");
  expected += "\r\n[RS232]\r\nPort=1\r\n";
  EXPECT_EQ(Get(Path()), expected);

  ini.DeleteKey("MACHINEXYZ", "interval");  // both spellings go
  for (const char* line : {"Interval=200\r\n", "interval=999\r\n"})
    expected.erase(expected.find(line), std::string(line).size());
  EXPECT_EQ(Get(Path()), expected);

  ini.EraseSection("video");
  // The section reaches from its header up to the next header, so both go together with everything
  // between them.
  expected.erase(expected.find("[ Video ]"), expected.find("[machinexyz]") - expected.find("[ Video ]"));
  EXPECT_EQ(Get(Path()), expected);
  EXPECT_FALSE(ini.SectionExists("Video"));
}

TEST_F(IniFileTest, LastLineWithoutLineEndAndNewFile) {
  Put(Path(), "[A]\nx=1");
  TIniFile ini(Path());
  // The last line has no line end, so it must get one first; otherwise the new key would run into
  // the value of x.
  ini.WriteString("A", "y", "2");
  EXPECT_EQ(Get(Path()), "[A]\nx=1\ny=2\n");

  TIniFile fresh(Path("new.ini"));
  EXPECT_FALSE(fs::exists(Path("new.ini")));
  fresh.DeleteKey("A", "x");
  fresh.EraseSection("A");
  EXPECT_FALSE(fs::exists(Path("new.ini")));  // nothing to remove: file not made
  fresh.WriteString("A", "x", "1");
  EXPECT_EQ(Get(Path("new.ini")), "[A]\nx=1\n");
}

// However the last line ends, its value is the same; a key added after it
// starts a line of its own, and the file reads back whole.
TEST_F(IniFileTest, LastLineEndsInAnyWay) {
  // The added line takes the line end the file already uses. In the second case a lone CR is
  // completed to CR LF. In the third the old line becomes CR LF by gaining an LF, while the new
  // line ends in LF like the header.
  struct TCase {
    const char* file;
    const char* afterWrite;
  } cases[] = {
      {"[A]\r\nn=42", "[A]\r\nn=42\r\ny=2\r\n"},
      {"[A]\r\nn=42\r", "[A]\r\nn=42\r\ny=2\r\n"},
      {"[A]\nn=42\r", "[A]\nn=42\r\ny=2\n"},
      {"[A]\r\nn=42\r\n", "[A]\r\nn=42\r\ny=2\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    Put(Path(), c.file);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("A", "n", -1), 42);
    EXPECT_EQ(ini.ReadString("A", "n", ""), "42");
    ini.WriteString("A", "y", "2");
    EXPECT_EQ(Get(Path()), c.afterWrite);
    EXPECT_EQ(ini.ReadInteger("A", "n", -1), 42);
    EXPECT_EQ(ini.ReadInteger("A", "y", -1), 2);
  }
  // Untouched, a bare CR at the end stays as it was.
  Put(Path(), "[A]\nn=42\r");
  TIniFile ini(Path());
  // The value changes but no line is added, so the trailing CR is neither completed nor removed.
  ini.WriteString("A", "n", "43");
  EXPECT_EQ(Get(Path()), "[A]\nn=43\r");

  // A value that itself ends in a CR keeps it when a line is added after it.
  Put(Path(), "[A]\nv=x\r\r");
  TIniFile odd(Path());
  // Taken before the write, so the comparison holds whatever the reader makes of the two CRs.
  const std::string before = odd.ReadString("A", "v", "");
  odd.WriteString("B", "y", "2");
  EXPECT_EQ(odd.ReadString("A", "v", ""), before);
  EXPECT_EQ(odd.ReadString("B", "y", ""), "2");
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  TIniFile ini(Path("none.ini"));
  EXPECT_EQ(ini.ReadString("Desktop", "Table", "t.scn"), "t.scn");
  EXPECT_EQ(ini.ReadInteger("Desktop", "Left", 10), 10);
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.ReadSection("Desktop").empty());
  EXPECT_FALSE(ini.SectionExists("Desktop"));
  EXPECT_FALSE(fs::exists(Path("none.ini")));
}

TEST_F(IniFileTest, EveryWriteReachesTheFileAtOnce) {
  // Two objects share one file, so a value remembered from an earlier read or write would show as
  // a stale number in the other's turn.
  TIniFile a(Path()), b(Path());
  a.WriteInteger("Video", "nCir", 3);
  EXPECT_EQ(b.ReadInteger("Video", "nCir", 0), 3);
  b.WriteInteger("Video", "nCir", 4);
  EXPECT_EQ(a.ReadInteger("Video", "nCir", 0), 4);
  // A change made behind the object's back is seen too.
  Put(Path(), "[Video]\nnCir=5\n");
  EXPECT_EQ(a.ReadInteger("Video", "nCir", 0), 5);
}

TEST_F(IniFileTest, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the text that the pointer refers
  // to.
  const std::string saved = old ? old : "C";
  bool commaLocale = false;
  // Takes the first installed locale and stops switching. If none is accepted, the process locale
  // is unchanged and the skip needs no restoring.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
    if (!commaLocale && std::setlocale(LC_NUMERIC, name)) commaLocale = true;
  if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma installed";
  TIniFile ini(Path());
  ini.WriteFloat("S", "f", 2.25);
  ini.WriteString("S", "g", "0.5");
  // Both reads happen while the comma locale is still in force; a reader that followed it would
  // stop at the point in 0.5.
  const double f = ini.ReadFloat("S", "f", 0);
  const double g = ini.ReadFloat("S", "g", 0);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(Get(Path()), "[S]\nf=2.25\ng=0.5\n");
  EXPECT_EQ(f, 2.25);
  EXPECT_EQ(g, 0.5);
}

TEST_F(IniFileTest, Big5FileIsReadAndWrittenBackAsUtf8) {
  // [設定] 名稱=不合格 in code page 950, as the original left it.
  const std::string big5 = *Utf8ToBig5("; 註解\r\n[設定]\r\n名稱=不合格\r\n");
  // Guards the test itself: if these bytes were valid UTF-8, the conversion would not be
  // exercised.
  ASSERT_FALSE(IsValidUtf8(big5));
  Put(Path(), big5);
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("設定", "名稱", ""), "不合格");
  ini.WriteInteger("設定", "n", 1);
  // The first write turns the whole file into UTF-8, including the comment line, not just the
  // section it changes.
  EXPECT_EQ(Get(Path()), "; 註解\r\n[設定]\r\n名稱=不合格\r\nn=1\r\n");
}

TEST_F(IniFileTest, TextInNeitherEncodingIsKeptByteForByte) {
  // The three raw bytes are not valid UTF-8, and the text must not be converted from Big5 either,
  // or they could not come back unchanged.
  const std::string odd = "[A]\nraw=\xFF\xFE\x80\nx=1\n";
  Put(Path(), odd);
  // Set up before the ini object so that a message from its first read is captured too.
  TDiagCapture diag;
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
  ini.WriteInteger("A", "x", 2);
  EXPECT_EQ(Get(Path()), "[A]\nraw=\xFF\xFE\x80\nx=2\n");
  // Asks for at least one message, since both the read and the write may report the text.
  EXPECT_GE(diag.Count("TIniFile: "), 1);
}

TEST_F(IniFileTest, UnwritableTargetsThrowAndKeepTheFile) {
  // A folder that does not exist, and a target that is a folder.
  const std::string noFolder = Path("missing/cncmap.ini");
  fs::create_directory(Path("adir"));
  // The file inside makes the folder non-empty, and its content shows later that the failed write
  // left it alone.
  Put(Path("adir/keep.txt"), "keep");
  for (const std::string& target : {noFolder, Path("adir")}) {
    // The constructor stands outside the try block: opening a bad path must not throw, the write
    // must.
    TIniFile ini(target);
    try {
      ini.WriteString("Video", "nCir", "3");
      ADD_FAILURE() << "no exception for " << target;
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + target);
    }
  }
  EXPECT_EQ(Get(Path("adir/keep.txt")), "keep");
  EXPECT_EQ(FilesInDir(), 0);  // no temporary file left behind

  // An entry that would not read back as written.
  Put(Path(), "[A]\nx=1\n");
  TIniFile ini(Path());
  // A line break would split the value over two lines. A key k=v would read back as key k with
  // value v=1, the bracket would end the section name early, and an empty section name cannot be
  // looked up.
  EXPECT_THROW(ini.WriteString("A", "x", "two\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "k=v", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A]", "x", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("", "x", "1"), EIniFileException);
  EXPECT_EQ(Get(Path()), "[A]\nx=1\n");
}

TEST_F(IniFileTest, ReadOnlyFileAndFolderThrow) {
  Put(Path(), "[A]\nx=1\n");
  chmod(Path().c_str(), 0444);
  // A privileged user can write despite the mode, and then no exception could be expected.
  if (access(Path().c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  TIniFile ini(Path());
  EXPECT_THROW(ini.WriteInteger("A", "x", 2), EIniFileException);
  EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);

  chmod(Path().c_str(), 0644);
  // Now the file is writable but the folder is not. The write must still fail, so it depends on
  // being able to create an entry in the folder.
  chmod(FDir.c_str(), 0555);
  EXPECT_THROW(ini.WriteInteger("A", "x", 2), EIniFileException);
  EXPECT_EQ(Get(Path()), "[A]\nx=1\n");
}

TEST_F(IniFileTest, WriteThroughALinkKeepsTheLinkAndTheMode) {
  Put(Path("real.ini"), "[A]\nx=1\n");
  // An unusual mode, so that a replacement file made with default permissions would be noticed.
  chmod(Path("real.ini").c_str(), 0640);
  fs::create_symlink(Path("real.ini"), Path("link.ini"));
  TIniFile ini(Path("link.ini"));
  // The new content must go to the link's target; replacing the path that was given would turn the
  // link into a plain file.
  ini.WriteInteger("A", "x", 2);
  EXPECT_TRUE(fs::is_symlink(Path("link.ini")));
  EXPECT_EQ(Get(Path("real.ini")), "[A]\nx=2\n");
  struct stat st;
  ASSERT_EQ(stat(Path("real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

namespace {

// Held writes: nothing reaches the file until UpdateFile, which leaves the
// same bytes one write at a time would; reads see the held lines.
TEST_F(IniFileTest, HeldWritesReachTheFileOnceAsSingleWritesWould) {
  Put(Path("one.ini"), kSample);
  Put(Path("held.ini"), kSample);
  // The same calls run on both files, once written singly and once held, so the two results can be
  // compared byte for byte.
  auto writeAll = [](TIniFile& ini) {
    ini.WriteInteger("MachineXYZ", "DigNo", 3);
    ini.WriteString("Video", "Title", "x");
    ini.DeleteKey("Video", "PenColor");
    // Values go up in halves, so X49 holds 49 * 0.5 = 24.5, as read back below.
    for (int i = 0; i < 50; ++i) ini.WriteFloat("LookupTable", "X" + std::to_string(i), i * 0.5);
    ini.WriteBool("New", "On", true);
  };
  TIniFile one(Path("one.ini"));
  writeAll(one);
  TIniFile held(Path("held.ini"));
  held.BeginUpdate();
  writeAll(held);
  EXPECT_EQ(Get(Path("held.ini")), kSample);
  EXPECT_EQ(held.ReadInteger("MachineXYZ", "DigNo", 0), 3);
  EXPECT_EQ(held.ReadString("Video", "Title", ""), "x");
  EXPECT_DOUBLE_EQ(held.ReadFloat("LookupTable", "X49", 0), 24.5);
  EXPECT_FALSE(held.ValueExists("Video", "PenColor"));
  held.EraseSection("machinexyz");  // both sections of that name
  EXPECT_FALSE(held.ValueExists("MachineXYZ", "DigNo"));
  // Repeated on the other file to keep the two sequences equal before the final comparison.
  one.EraseSection("machinexyz");
  held.UpdateFile();
  EXPECT_EQ(Get(Path("held.ini")), Get(Path("one.ini")));
  // After the update writes go to the file at once again.
  held.WriteInteger("New", "On", 0);
  // A fresh object reads from disk, so 0 proves that the write arrived; a missing key would give 5
  // and the earlier value 1.
  EXPECT_EQ(TIniFile(Path("held.ini")).ReadInteger("New", "On", 5), 0);
  EXPECT_EQ(FilesInDir(), 2);  // no temporary left
}

TEST_F(IniFileTest, HeldWritesNotEndedOrNotWrittenLeaveTheFileAsItWas) {
  Put(Path(), "[A]\nx=1\n");
  {
    TIniFile ini(Path());
    ini.BeginUpdate();
    ini.WriteInteger("A", "x", 2);
    ini.WriteInteger("A", "y", 3);
  }  // never ended: dropped
  EXPECT_EQ(Get(Path()), "[A]\nx=1\n");

  fs::create_directory(FDir / "sub");
  const std::string inner = (FDir / "sub" / "s.ini").string();
  Put(inner, "[A]\nx=1\n");
  // Opened on a file in a subfolder, so that its folder can be removed without harming the
  // fixture's own.
  TIniFile ini(inner);
  ini.BeginUpdate();
  ini.WriteInteger("A", "x", 2);
  fs::remove_all(FDir / "sub");  // the folder goes away before the update
  EXPECT_THROW(ini.UpdateFile(), EIniFileException);
  EXPECT_FALSE(fs::exists(inner));
  // Three outcomes can be told apart: 2 would be the held value, 1 the old file content, and 7 is
  // the default for a file that is gone.
  EXPECT_EQ(ini.ReadInteger("A", "x", 7), 7);  // the held value was dropped
}

}  // namespace

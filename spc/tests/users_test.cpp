/*
 * Checks the user accounts of the SPC part: the built-in account, the text file that can replace
 * it, and the record of one user. The file cases run in a folder of their own that is made the
 * current one, because a user system takes the current folder as its work folder when it is
 * constructed. Input files are written there, a TMySystem loads them, and its users and error text
 * are checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "geometry/base/session.h"
#include "platform/ini/inifile.h"
#include "spc/spcfiles.h"
#include "spc/tests/spc_fixture.h"
#include "spc/users.h"

namespace {

class UserSystem : public testing::Test {
 protected:
  // The folder is made current before the session reset, and the process id in its name keeps runs
  // at the same time apart.
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() / ("meskora_spcuser_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir);
    FOldCwd = std::filesystem::current_path();
    std::filesystem::current_path(FDir);
    ResetSession();
  }
  // The old folder is restored before the test folder is deleted; the error code keeps a failed
  // delete from throwing.
  void TearDown() override {
    std::filesystem::current_path(FOldCwd);
    ResetSession();
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(FDir / name, std::ios::binary) << text;
  }
  std::filesystem::path FDir, FOldCwd;
};

// Name, password, three empty texts and the number 6, then a level and a name for each area. The
// names are Big5 since the result is used as raw file bytes.
std::string UserLines(const std::string& name, const std::string& password, int level) {
  std::string s = name + "\n" + password + "\n\n\n\n6\n";
  for (const char* area : SpcAreaNames) s += std::to_string(level) + "\n" + SpcUtf8ToBig5(area) + "\n";
  return s;
}

}  // namespace

TEST_F(UserSystem, BuiltInAccountComesFromTheSetting) {
  const TMySystem sys;
  ASSERT_EQ(sys.Users.GetCount(), 1);
  const TMyUser& u = sys.Users.At(0);
  EXPECT_EQ(u.Name, "gantrylock");
  EXPECT_EQ(u.Password, "gantrylock");
  ASSERT_EQ(u.Rights.GetCount(), SpcAreaCount);
  for (int i = 0; i < SpcAreaCount; ++i) {
    EXPECT_EQ(u.Rights.At(i).Name, SpcAreaNames[i]);
    EXPECT_EQ(u.Rights.At(i).Level, 0xFFFF);
  }
  EXPECT_EQ(sys.WorkDir, FDir.string());
  EXPECT_EQ(SpcWorkDir(), FDir.string());

  Write("site.ini", "[SPC]\nBuiltInAccount=site-admin\n");
  TIniFile ini((FDir / "site.ini").string());
  // The constructor copies the account text, so only a system made after this call gets the new
  // name.
  LoadBuiltInAccountSetting(ini);
  const TMySystem configured;
  EXPECT_EQ(configured.Users.At(0).Name, "site-admin");

  // The account never reaches a file: a program file carries a guest.
  TSpcPrg prg;
  std::ostringstream os;
  WriteSpcProgram(os, prg);
  EXPECT_EQ(os.str().find("site-admin"), std::string::npos);
  EXPECT_EQ(Lines(os.str())[1], "guest");
}

TEST_F(UserSystem, UserFileReplacesTheUsers) {
  // Made in an editor: CR LF line ends and no line end after the last line.
  std::string file = "Plant 2\n2\n" + UserLines("amy", "secret", 3) + UserLines("bo", "", 0);
  std::string crlf;
  for (const auto& l : Lines(file)) crlf += l + "\r\n";
  // Cuts off the last CR LF, two bytes.
  crlf.resize(crlf.size() - 2);
  Write("users.txt", crlf);
  const TMySystem sys("", "users.txt");
  EXPECT_EQ(sys.Name, "Plant 2");
  ASSERT_EQ(sys.Users.GetCount(), 2);
  EXPECT_EQ(sys.Users.At(0).Name, "amy");
  EXPECT_EQ(sys.Users.At(0).Password, "secret");
  EXPECT_EQ(sys.Users.At(0).Rights.At(5).Level, 3);
  EXPECT_EQ(sys.Users.At(1).Rights.At(5).Name, "柏拉圖　　");
}

TEST_F(UserSystem, MissingOrDamagedUserFileKeepsTheUsers) {
  TMySystem sys;
  // The result is 2 for a file that cannot be read, 0 for a damaged one and 1 for a loaded one.
  EXPECT_EQ(sys.LoadUserFile("none.txt"), 2);
  const std::string good = "Plant\n1\n" + UserLines("amy", "pw", 1);
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"short", good.substr(0, good.size() / 2)},
      {"user count beyond the file", "Plant\n40\n" + UserLines("amy", "pw", 1)},
      {"negative user count", "Plant\n-1\n"},
      {"rights count beyond the file", "Plant\n1\namy\n\n\n\n\n999\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    Write("bad.txt", c.text);
    std::string error;
    EXPECT_EQ(sys.LoadUserFile("bad.txt", &error), 0) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // A damaged file changes nothing, even when its name line and first user could be read.
    ASSERT_EQ(sys.Users.GetCount(), 1) << c.name;
    EXPECT_EQ(sys.Users.At(0).Name, "gantrylock") << c.name;
    EXPECT_EQ(sys.Name, "") << c.name;
  }
  Write("good.txt", good);
  EXPECT_EQ(sys.LoadUserFile("good.txt"), 1);
  EXPECT_EQ(sys.Users.At(0).Name, "amy");
}

TEST(UserRecord, FieldOrderAndRoundTrip) {
  TMyUser u("王小明", "pw", "C");
  u.Text4 = "A";
  u.Text5 = "B";
  u.Rights.At(2).Level = 12;
  std::ostringstream os;
  WriteUserRecord(os, u);
  const std::string data = os.str();
  const auto lines = Lines(data);
  // Five texts and the count, then two lines for each of six rights: the level of right 2 is at
  // index 6 + 2 * 2 = 10.
  ASSERT_EQ(lines.size(), 6u + 12u);
  EXPECT_EQ(lines[3], "B");  // the fifth text before the fourth
  EXPECT_EQ(lines[4], "A");
  EXPECT_EQ(lines[5], "6");
  EXPECT_EQ(lines[10], "12");
  TSpcLineReader in(data);
  TMyUser r;
  ASSERT_TRUE(ReadUserRecord(in, r));
  EXPECT_EQ(r.Name, u.Name);
  EXPECT_EQ(r.Password, "pw");
  EXPECT_EQ(r.Text3, "C");
  EXPECT_EQ(r.Text4, "A");
  EXPECT_EQ(r.Text5, "B");
  ASSERT_EQ(r.Rights.GetCount(), 6);
  EXPECT_EQ(r.Rights.At(2).Level, 12);
  EXPECT_EQ(r.Rights.At(2).Name, SpcAreaNames[2]);

  const TRight plain;
  EXPECT_EQ(plain.Name, "Test");
  EXPECT_EQ(plain.Level, 0);
}

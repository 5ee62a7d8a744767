/*
 * Keeps the SPC users and reads and writes them as text lines. A TMySystem starts with one
 * built-in account that has level 0xFFFF in each area; LoadUserFile finds its file through the
 * work folder, and ReadUserData puts the parsed users in that account's place if the whole file
 * can be read. The account text, the work folder, the shared system and the guest are
 * process-wide, and ResetSpcUsers puts them back.
 */
#include "spc/users.h"

#include <filesystem>
#include <ostream>

#include "core/session/session.h"
#include "platform/ini/inifile.h"
#include "platform/vcl/fileio.h"
#include "spc/records.h"

const char* const SpcAreaNames[SpcAreaCount] = {
    "成員資料　", "計量特性　", "計量資料　", "計數特性　", "計數資料　", "柏拉圖　　",
};

namespace {
// The variable exists for its initializer, which registers the reset during static initialization.
[[maybe_unused]] const bool InSession = AddLayerReset(&ResetSpcUsers);

constexpr const char* DefaultAccountText = "gantrylock";
std::string& AccountText() {
  static std::string text = DefaultAccountText;
  return text;
}
std::string& WorkDirText() {
  static std::string dir;
  return dir;
}
std::string CurrentDir() {
  std::error_code ec;
  const auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}
}  // namespace

const std::string& BuiltInAccountText() { return AccountText(); }
void SetBuiltInAccountText(const std::string& text) { AccountText() = text; }
void LoadBuiltInAccountSetting(TIniFile& ini) {
  AccountText() = ini.ReadString("SPC", "BuiltInAccount", DefaultAccountText);
}

// Without a set folder the current one is asked for at each call, so the answer can change.
std::string SpcWorkDir() {
  const std::string& d = WorkDirText();
  return d.empty() ? CurrentDir() : d;
}
void SetSpcWorkDir(const std::string& dir) { WorkDirText() = dir; }

TMyUser::TMyUser(std::string name, std::string password, std::string third)
    : Name(std::move(name)), Password(std::move(password)), Text3(std::move(third)), Rights(4, 0, 4) {
  for (const char* area : SpcAreaNames) Rights.Add(TRight(area, 0));
}

TMySystem::TMySystem(std::string name, const std::string& userFile)
    : Name(std::move(name)), Groups(1, 0, 1), Users(5, 0, 5), Texts(5, 0, 5) {
  // Set before the user file is loaded, which is looked up in this folder. Making any TMySystem
  // therefore moves the work folder of the whole process.
  WorkDir = CurrentDir();
  SetSpcWorkDir(WorkDir);
  TMyUser builtIn(BuiltInAccountText(), BuiltInAccountText(), std::string());
  // The TMyUser constructor has already added the six areas at level 0; without the clear there
  // would be twelve rights.
  builtIn.Rights.Clear();
  for (const char* area : SpcAreaNames) builtIn.Rights.Add(TRight(area, 0xFFFF));
  Users.Add(builtIn);
  if (!userFile.empty()) LoadUserFile(userFile);
}

int TMySystem::LoadUserFile(const std::string& fileName, std::string* error) {
  // An absolute file name replaces the work folder in this join.
  const std::string path = (std::filesystem::path(SpcWorkDir()) / fileName).string();
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path, MaxSpcFileBytes);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return 2;
  }
  std::string why;
  if (!ReadUserData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why)) {
    if (error) *error = "The user file \"" + path + "\" is damaged (" + why + ")";
    return 0;
  }
  return 1;
}

bool TMySystem::ReadUserData(std::string_view data, std::string* error) {
  // Made by hand: the last line may lack its line feed.
  TSpcLineReader in(data, false);
  const std::string name = in.Text(256);
  // Users are collected aside and stored only after the last check, so a file that breaks off
  // halfway leaves the system as it was.
  TMapArr<TMyUser> users(5, 0, 5);
  const int n = in.Count(20, MaxSpcListItems, MinUserBytes, "user");
  for (int i = 0; i < n && in.Ok(); ++i) {
    TMyUser u("guest", std::string(), std::string());
    if (ReadUserRecord(in, u)) users.Add(u);
  }
  if (!in.Ok()) {
    if (error) *error = in.Error();
    return false;
  }
  Name = name;
  Users = users;
  return true;
}

namespace {
// Set by the reset: the user system is made again on its next use, so that
// it takes the account text and the current folder of that moment, as the
// first use does.
bool& SystemStale() {
  static bool stale = false;
  return stale;
}
}  // namespace

TMySystem& SpcUserSystem() {
  static TMySystem system;
  if (SystemStale()) {
    SystemStale() = false;
    // Assigned in place, so references to the system itself stay valid over a reset.
    system = TMySystem();
  }
  return system;
}

TMyUser& SpcGuestUser() {
  static TMyUser guest("guest", std::string(), std::string());
  return guest;
}

void ResetSpcUsers() {
  AccountText() = DefaultAccountText;
  WorkDirText().clear();
  SystemStale() = true;
  SpcGuestUser() = TMyUser("guest", std::string(), std::string());
}

void WriteUserRecord(std::ostream& os, const TMyUser& user) {
  WriteTextLine(os, user.Name);
  WriteTextLine(os, user.Password);
  WriteTextLine(os, user.Text3);
  // Text5 goes before Text4, and the level of a right before its name; ReadUserRecord relies on
  // the same order.
  WriteTextLine(os, user.Text5);
  WriteTextLine(os, user.Text4);
  WriteIntLine(os, user.Rights.GetCount());
  for (int i = 0; i < user.Rights.GetCount(); ++i) {
    WriteIntLine(os, user.Rights.At(i).Level);
    WriteTextLine(os, user.Rights.At(i).Name);
  }
}

bool ReadUserRecord(TSpcLineReader& in, TMyUser& user) {
  user.Name = in.Text(256);
  user.Password = in.Text(256);
  user.Text3 = in.Text(256);
  user.Text5 = in.Text(256);
  user.Text4 = in.Text(256);
  user.Rights.Clear();
  // A right takes two lines, and even an empty line has its line feed, hence at least 2 bytes
  // each.
  const int n = in.Count(20, MaxSpcRights, 2, "right");
  for (int i = 0; i < n && in.Ok(); ++i) {
    TRight r("Test", 0);
    r.Level = in.Int(80);
    r.Name = in.Text(80);
    // A right cut off in the middle is not added.
    if (in.Ok()) user.Rights.Add(r);
  }
  return in.Ok();
}

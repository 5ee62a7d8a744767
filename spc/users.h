#pragma once
// Users, groups and rights as the SPC files carry them. Nothing logs a user
// in or tests a right: the records are held and written only. The user
// file keeps its passwords in clear text because its format does; see the
// security notes in README.md.
#include <iosfwd>
#include <string>

#include "core/base/arrays.h"
#include "spc/textio.h"

class TIniFile;

class TRight {
 public:
  TRight(std::string name = "Test", int level = 0) : Name(std::move(name)), Level(level) {}
  std::string Name;  // the area
  int Level;
};

// The six right areas, in their order.
inline constexpr int SpcAreaCount = 6;
extern const char* const SpcAreaNames[SpcAreaCount];

class TMyUser {
 public:
  TMyUser(std::string name = "guest", std::string password = std::string(),
          std::string third = std::string());
  std::string Name;
  std::string Password;
  std::string Text3, Text4, Text5;
  TMapArr<TRight> Rights;
  bool operator==(const TMyUser& b) const { return Name == b.Name; }
};

class TGroup {
 public:
  TGroup() : Members(2, 0, 2), Rights(2, 0, 2) {}
  std::string Name;
  TMapArr<std::string> Members;
  TMapArr<TRight> Rights;
  bool operator==(const TGroup& b) const { return Name == b.Name; }
};

// The text of the built-in account (its name and its password): a setting
// of the installation, "gantrylock" unless set. It lives only in memory.
const std::string& BuiltInAccountText();
void SetBuiltInAccountText(const std::string& text);
// Reads the setting from the installation's settings file: section "SPC",
// key "BuiltInAccount" (the default when absent).
void LoadBuiltInAccountSetting(TIniFile& ini);

// The folder of the user file and of "company.txt": the current folder when
// the user system was made (the current folder while none was).
std::string SpcWorkDir();
void SetSpcWorkDir(const std::string& dir);

class TMySystem {
 public:
  // Takes the current folder as the working folder, holds the built-in
  // account, then loads the user file when one is named.
  explicit TMySystem(std::string name = std::string(), const std::string& userFile = std::string());

  std::string Name;
  TMapArr<TGroup> Groups;
  TMapArr<TMyUser> Users;
  TMapArr<std::string> Texts;
  std::string WorkDir;

  // 1 when the file was read, 2 when it cannot be opened, 0 when it is
  // damaged (short, or a count out of bounds): the system is then as it
  // was and error (when given) says why.
  int LoadUserFile(const std::string& fileName, std::string* error = nullptr);
  // The content of a user file (its name line, user count and records).
  bool ReadUserData(std::string_view data, std::string* error = nullptr);
};

// The process-wide user system (empty name, no user file) and guest user,
// made on first use; the program makes them at start, which also fixes the
// working folder.
TMySystem& SpcUserSystem();
TMyUser& SpcGuestUser();
// The built-in account text, the working folder and the guest user back to
// their start values; the user system is made anew in place on its next
// use, as on the first (it then takes the account text and the current
// folder of that moment).
void ResetSpcUsers();

void WriteUserRecord(std::ostream& os, const TMyUser& user);
bool ReadUserRecord(TSpcLineReader& in, TMyUser& user);
inline constexpr std::size_t MinUserBytes = 6;
inline constexpr int MaxSpcRights = 1000;

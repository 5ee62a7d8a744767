// The setup lock's hashing and its check without a widget application.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/mapimgdoc.h"
#include "app/passwddlg.h"
#include "geometry/base/session.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"

namespace {

namespace fs = std::filesystem;

TEST(SetupPasswordHash, IsYescryptWithAFreshSaltAndVerifies) {
  const std::string a = HashSetupPassword("gulmand");
  const std::string b = HashSetupPassword("gulmand");
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: it yields 0 or npos.
  ASSERT_EQ(a.rfind("$y$", 0), 0u) << a;
  EXPECT_NE(a, b) << "each hash has its own salt";
  EXPECT_TRUE(IsSetupPasswordHash(a));
  EXPECT_EQ(a.find("gulmand"), std::string::npos);
  struct {
    const char* typed;
    bool match;
  } cases[] = {{"gulmand", true}, {"Gulmand", false}, {"gulman", false}, {"gulmand ", false}, {"", false}};
  // Both hashes must give the same answers although their texts differ, and so must a stored clear
  // text.
  for (const auto& c : cases) {
    EXPECT_EQ(SetupPasswordMatches(c.typed, a), c.match) << c.typed;
    EXPECT_EQ(SetupPasswordMatches(c.typed, b), c.match) << c.typed;
    // A clear-text value of an older file: the exact text.
    EXPECT_EQ(SetupPasswordMatches(c.typed, "gulmand"), c.match) << c.typed;
  }
  // A damaged hash lets nothing in.
  EXPECT_FALSE(SetupPasswordMatches("gulmand", "$y$broken"));
  // An empty entry must not match a stored value that is nothing but the prefix.
  EXPECT_FALSE(SetupPasswordMatches("", "$y$"));
}

TEST(SetupLockNoWindow, StaysShutUnlessSwitchedOffInTheDefaultFile) {
  ResetSession();
  TScriptedDialogsScope script;
  // The process id keeps test programs running at the same time out of each other's folder.
  const fs::path dir = fs::path(::testing::TempDir()) / ("meskora_lockunit_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "meskora.INI").string();
  SetSetupLockFileName(file);
  {
    TMapImgDocVCL doc(nullptr);
    // The settings file has not been written yet, and without it the lock counts as on.
    EXPECT_EQ(doc.CheckPassword(), mrCancel);
    TIniFile(file).WriteBool("Desktop", "IsUseSetupPasswd", false);
    // The same document answers differently once the key is written, so the setting is read at
    // each check, not kept from construction.
    EXPECT_EQ(doc.CheckPassword(), mrOk);
  }
  EXPECT_EQ(DlgPasswd(), nullptr);
  // No dialog was recorded, so the mrCancel above came without asking anybody.
  EXPECT_TRUE(script->Calls().empty());
  SetSetupLockFileName("");
  fs::remove_all(dir);
  ResetSession();
}

}  // namespace

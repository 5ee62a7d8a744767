// The setup lock, offscreen: the password dialog and the two steps of a
// change, against a default settings file in a temp folder.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/mapimgdoc.h"
#include "app/passwddlg.h"
#include "geometry/base/session.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"

namespace {

namespace fs = std::filesystem;

// Points the lock at a settings file of its own for each test, so no real settings are read or
// changed. Tests drive CheckPassword through scripted dialogs and then read the file back with
// Stored to see what was kept.
class SetupLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::path(::testing::TempDir()) / ("meskora_lock_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = (dir / "meskora.INI").string();
    SetSetupLockFileName(file);
  }
  void TearDown() override {
    FreePasswordDialogs();
    SetSetupLockFileName("");
    fs::remove_all(dir);
    ResetSession();
  }
  std::string Stored() const { return TIniFile(file).ReadString("Desktop", "Password", "<none>"); }
  void Store(const std::string& v) { TIniFile(file).WriteString("Desktop", "Password", v); }

  // The password dialog's answer: types the text, then OK when it is
  // enabled, else Cancel.
  TScriptedDialogs::TModalScript Type(const std::string& text, bool* okEnabled = nullptr) {
    // The text is captured by value because the function runs later, when the argument may be
    // gone. okEnabled is kept as a plain pointer, so its target must live until the dialog has
    // been answered.
    return [text, okEnabled](QDialog* d) {
      auto* dlg = static_cast<TDlgPasswd*>(d);
      EXPECT_TRUE(dlg->edtPasswd->text().isEmpty()) << "the edit is cleared on every showing";
      EXPECT_EQ(dlg->edtPasswd->echoMode(), QLineEdit::Password);
      dlg->edtPasswd->setText(QString::fromStdString(text));
      if (okEnabled) *okEnabled = dlg->btnOK->isEnabled();
      EXPECT_EQ(dlg->btnOK->isEnabled(), dlg->btnChangePasswd->isEnabled());
      // A click on a disabled button does nothing in Qt, so a wrong password has to end in Cancel
      // here.
      if (!dlg->btnOK->isEnabled()) return TModalResult(mrCancel);
      dlg->btnOK->click();
      // The answer is read from the dialog after the click, so a click that failed to accept it
      // would be reported as Cancel.
      return TModalResult(dlg->result() == QDialog::Accepted ? mrOk : mrCancel);
    };
  }

  TScriptedDialogsScope script;
  fs::path dir;
  std::string file;
};

TEST_F(SetupLock, DefaultPasswordUnlocksAndIsStoredHashed) {
  TMapImgDocVCL doc(nullptr);
  EXPECT_EQ(DefaultSetupPassword(), "gulmand");
  // Starts at the opposite of the expected value, so the check below also proves that the dialog
  // was shown and wrote to it. The second round does the same with the values swapped.
  bool okEnabled = true;
  script->ExpectModal(Type("wrong", &okEnabled));
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(Stored(), "<none>");

  script->ExpectModal(Type("gulmand", &okEnabled));
  EXPECT_EQ(doc.CheckPassword(), mrOk);
  EXPECT_TRUE(okEnabled);
  const std::string hash = Stored();
  // rfind with position 0 can match only at the start, so 0 means that the hash begins with this
  // prefix.
  EXPECT_EQ(hash.rfind("$y$", 0), 0u) << hash;
  EXPECT_TRUE(SetupPasswordMatches("gulmand", hash));

  // Next time: the hash unlocks with the same password, and the edit
  // starts empty again.
  script->ExpectModal(Type("gulmand"));
  EXPECT_EQ(doc.CheckPassword(), mrOk);
  // Unlocking against a stored hash must not write a new one.
  EXPECT_EQ(Stored(), hash);
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(SetupLock, ClearTextOfAnOlderFileUnlocksOnceThenIsHashed) {
  Store("Secret9");
  TMapImgDocVCL doc(nullptr);
  // Once the file holds a password, the default one no longer unlocks, and the failed try leaves
  // the stored text as it was.
  script->ExpectModal(Type("gulmand"));
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  EXPECT_EQ(Stored(), "Secret9");
  script->ExpectModal(Type("Secret9"));
  EXPECT_EQ(doc.CheckPassword(), mrOk);
  EXPECT_TRUE(IsSetupPasswordHash(Stored()));
  EXPECT_TRUE(SetupPasswordMatches("Secret9", Stored()));
  EXPECT_EQ(Stored().find("Secret9"), std::string::npos);
}

TEST_F(SetupLock, ClosingWithoutOkOrAForgedOkDoesNotUnlock) {
  TMapImgDocVCL doc(nullptr);
  // Closed by the window's button: cancel.
  script->ExpectModal(mrCancel);
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  // A modal result of OK without the right password confirmed is no unlock.
  script->ExpectModal([](QDialog* d) {
    // The text is wrong and the button is never clicked, yet OK is returned. CheckPassword must go
    // by the confirmed password and not by the modal result alone.
    static_cast<TDlgPasswd*>(d)->edtPasswd->setText("nope");
    return TModalResult(mrOk);
  });
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  EXPECT_EQ(Stored(), "<none>");
}

TEST_F(SetupLock, SwitchOnlyFromTheDefaultFile) {
  TMapImgDocVCL doc(nullptr);
  // A loaded settings file elsewhere that switches the lock off changes nothing.
  const std::string loaded = (dir / "other.ini").string();
  // The file is written but never named as the lock's file, so the switch in it must have no
  // effect.
  TIniFile(loaded).WriteBool("Desktop", "IsUseSetupPasswd", false);
  EXPECT_TRUE(IsSetupLockOn());
  script->ExpectModal(mrCancel);
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  // The default file's switch at 0 opens the locked commands without a box.
  TIniFile(file).WriteBool("Desktop", "IsUseSetupPasswd", false);
  EXPECT_FALSE(IsSetupLockOn());
  // No dialog answer is queued for this call: with the switch off, mrOk has to come back without a
  // question.
  EXPECT_EQ(doc.CheckPassword(), mrOk);
  EXPECT_TRUE(script->AllAnswersUsed());
}

// The change: old password, new one, its confirmation.
struct TChangeCase {
  const char* name;
  bool oldOk;           // the old step confirmed
  const char* first;    // nullptr: the new step cancelled
  const char* confirm;  // nullptr: the confirmation cancelled; "" leaves the placeholder
  const char* message;  // nullptr: none
  bool changed;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the bytes of the
// struct, so it must stay in the namespace of TChangeCase.
void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.name; }

class SetupLockChange : public SetupLock, public ::testing::WithParamInterface<TChangeCase> {};

// The dialogs nest: CheckPassword opens the password dialog, whose script queues the answers for
// the inner steps and then clicks the change button, which uses them up in order: old password,
// new one, confirmation, message. Queuing them after the click would be too late.
TEST_P(SetupLockChange, Cases) {
  const TChangeCase& c = GetParam();
  const std::string before = HashSetupPassword("gulmand");
  Store(before);
  TMapImgDocVCL doc(nullptr);
  script->ExpectModal([&](QDialog* d) {
    auto* dlg = static_cast<TDlgPasswd*>(d);
    dlg->edtPasswd->setText("gulmand");
    script->ExpectModal([&](QDialog* o) {
      auto* old = static_cast<TDlgOldPasswd*>(o);
      EXPECT_EQ(old->windowTitle(), "PASSWORD");
      old->edtOldPasswd->setText("wrong");
      EXPECT_FALSE(old->btnOK->isEnabled());
      // OK is returned although the old password is wrong. No answers for later steps are queued
      // in this case, since the change must stop here.
      if (!c.oldOk) return TModalResult(mrOk);  // forced: still no way through
      old->edtOldPasswd->setText("gulmand");
      EXPECT_TRUE(old->btnOK->isEnabled());
      return TModalResult(mrOk);
    });
    if (c.oldOk) {
      script->ExpectModal([&](QDialog* n) {
        auto* np = static_cast<TDlgNewPasswd*>(n);
        if (!c.first) return TModalResult(mrCancel);
        np->edtNewPasswd->setText(c.first);
        return TModalResult(mrOk);
      });
      if (c.first) {
        script->ExpectModal([&](QDialog* n) {
          auto* np = static_cast<TDlgNewPasswd*>(n);
          // The confirmation step starts with nine asterisks in the edit. When the case leaves
          // them there, they are compared as typed text, differ from the new password, and the
          // change is turned down.
          EXPECT_EQ(np->edtNewPasswd->text(), "*********");
          if (!c.confirm) return TModalResult(mrCancel);
          if (*c.confirm) np->edtNewPasswd->setText(c.confirm);
          return TModalResult(mrOk);
        });
      }
    }
    if (c.message) script->ExpectShowMessage();
    dlg->btnChangePasswd->click();
    if (c.message) {
      EXPECT_EQ(script->LastCall().Text, c.message);
    }
    // The outer dialog is cancelled in every case, so even a successful change does not unlock by
    // itself.
    return TModalResult(mrCancel);
  });
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  EXPECT_TRUE(script->AllAnswersUsed());
  if (!c.changed) {
    EXPECT_EQ(Stored(), before);
    return;
  }
  EXPECT_NE(Stored(), before);
  EXPECT_TRUE(IsSetupPasswordHash(Stored()));
  // A row with changed set needs a non-null first, which is used here and again below.
  EXPECT_TRUE(SetupPasswordMatches(c.first, Stored()));
  // The next run asks for the new one.
  FreePasswordDialogs();
  script->ExpectModal(Type("gulmand"));
  EXPECT_EQ(doc.CheckPassword(), mrCancel);
  script->ExpectModal(Type(c.first));
  EXPECT_EQ(doc.CheckPassword(), mrOk);
}

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetupLockChange,
    ::testing::Values(TChangeCase{"Confirmed", true, "N3w-pass", "N3w-pass", "Password is changed !!", true},
                      TChangeCase{"Differs", true, "N3w-pass", "N3w-pasz", "Password is not changed !!", false},
                      TChangeCase{"PlaceholderLeft", true, "N3w-pass", "", "Password is not changed !!", false},
                      TChangeCase{"ConfirmCancelled", true, "N3w-pass", nullptr, nullptr, false},
                      TChangeCase{"NewCancelled", true, nullptr, nullptr, nullptr, false},
                      TChangeCase{"OldWrong", false, nullptr, nullptr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupLock, AChangeThatCannotBeStoredKeepsTheOldPassword) {
  TMapImgDocVCL doc(nullptr);
  // The settings file's folder is a file: nothing can be written there.
  const std::string blocked = (dir / "blocked").string();
  // The temporary stream creates the file and closes it at the end of the statement. A path below
  // a regular file cannot be created whatever rights the test runs with, which a read-only folder
  // would not ensure.
  std::ofstream(blocked) << "x";
  SetSetupLockFileName(blocked + "/meskora.INI");
  script->ExpectModal([&](QDialog* d) {
    auto* dlg = static_cast<TDlgPasswd*>(d);
    dlg->edtPasswd->setText("gulmand");
    script->ExpectModal([](QDialog* o) {
      static_cast<TDlgOldPasswd*>(o)->edtOldPasswd->setText("gulmand");
      return TModalResult(mrOk);
    });
    script->ExpectModal([](QDialog* n) {
      static_cast<TDlgNewPasswd*>(n)->edtNewPasswd->setText("other");
      return TModalResult(mrOk);
    });
    script->ExpectModal([](QDialog* n) {
      static_cast<TDlgNewPasswd*>(n)->edtNewPasswd->setText("other");
      return TModalResult(mrOk);
    });
    script->ExpectMessageBox(IDOK);
    dlg->btnChangePasswd->click();
    EXPECT_NE(script->LastCall().Text.find("could not be stored"), std::string::npos);
    // The error text must not give away the password that was typed.
    EXPECT_EQ(script->LastCall().Text.find("other"), std::string::npos);
    // The old password still holds; OK unlocks and tells that no hash could be kept.
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    // Nothing is stored yet, so unlocking tries to write the hash, fails as the change did and
    // brings a second box, but still lets the user in.
    script->ExpectMessageBox(IDOK);
    dlg->btnOK->click();
    return TModalResult(dlg->result() == QDialog::Accepted ? mrOk : mrCancel);
  });
  EXPECT_EQ(doc.CheckPassword(), mrOk);
  EXPECT_TRUE(script->AllAnswersUsed());
}

}  // namespace

#pragma once
// The setup lock: the password that opens the hardware setup dialogs, and
// its three small windows (TDlgPasswd asks for it, TDlgOldPasswd and
// TDlgNewPasswd are the two steps of a change).
//
// The password lives in key "Password" of section "Desktop" of the default
// settings file (never of a loaded one), as a yescrypt hash with a random
// salt ("$y$..."). A value not in that form is a clear-text password of an
// older file: it unlocks, and the next OK replaces it by its hash. The
// rules live in TPasswdState so tests drive them without a screen; the
// password itself is never logged or shown.
#include <QDialog>
#include <string>

#include "platform/component/component.h"
#include "platform/ui/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The password of a fresh installation (no "Password" key): the build
// setting MESKORA_DEFAULT_SETUP_PASSWORD, delivered as "gulmand".
std::string DefaultSetupPassword();

// The default settings file: the program's path with ".INI", or the
// user's folder ($XDG_CONFIG_HOME/Meskora) when the program's folder
// cannot be written - the file the main window loads at start.
std::string SetupLockFileName();
// Tests point the lock at a file of their own; empty restores the default.
void SetSetupLockFileName(const std::string& name);
// "IsUseSetupPasswd" of section "Desktop" of the default settings file
// (default on). A loaded settings file cannot switch the lock off.
bool IsSetupLockOn();

// A yescrypt hash of the password with a fresh random salt; empty when the
// system's crypt library cannot make one.
std::string HashSetupPassword(const std::string& password);
bool IsSetupPasswordHash(const std::string& stored);
// The typed text against the stored value: its hash with the stored salt
// against a hash, exact text against a clear-text value.
bool SetupPasswordMatches(const std::string& typed, const std::string& stored);

class TPasswdState {
 public:
  std::string Stored;  // the current password: a hash, or clear text
  std::string Typed;   // edtPasswd
  bool OkEnabled = false;      // btnOK
  bool ChangeEnabled = false;  // btnChangePasswd
  bool Confirmed = false;      // OK pressed with the right password

  // Reads the current password and clears the edit.
  void FormShow();
  void PasswdChange(const std::string& text);
  // OK: a clear-text or default password is stored as its hash. A store
  // that fails is reported; the right password still unlocks.
  bool OkClick();
  // The last step of a change: N (confirmed) becomes the password, stored
  // hashed. False (reported, nothing changed) when it cannot be stored.
  bool ChangeTo(const std::string& password);
};

class TDlgOldPasswd : public QDialog, public TComponent {
 public:
  explicit TDlgOldPasswd(TComponent* owner);
  // Compares with the stored value; the edit starts empty.
  TModalResult Execute(const std::string& stored);
  void edtOldPasswdChange();

  QLabel* Label1;
  QLineEdit* edtOldPasswd;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  std::string FStored;
};

class TDlgNewPasswd : public QDialog, public TComponent {
 public:
  explicit TDlgNewPasswd(TComponent* owner);
  TModalResult Execute();

  QLabel* txtNewPasswd;
  QLineEdit* edtNewPasswd;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

class TDlgPasswd : public QDialog, public TComponent {
 public:
  explicit TDlgPasswd(TComponent* owner);
  ~TDlgPasswd() override;
  TPasswdState& State() { return FState; }
  void Sync();
  // FormShow, then shown modally: mrOk only when the right password was
  // confirmed with OK, else mrCancel.
  TModalResult Execute();

  void FormShow();
  void edtPasswdChange();
  void btnOKClick();
  void btnChangePasswdClick();

  QLabel* Label1;
  QLineEdit* edtPasswd;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnChangePasswd;

  TDlgOldPasswd* OldPasswd();
  TDlgNewPasswd* NewPasswd();

 private:
  TPasswdState FState;
  TDlgOldPasswd* FOld = nullptr;
  TDlgNewPasswd* FNew = nullptr;
};

// The form variable: null until the first check.
TDlgPasswd* DlgPasswd();
void FreePasswordDialogs();

/*
 * Gates the setup dialogs behind a password prompt. CheckPassword returns mrOk at once when the
 * lock is off; otherwise it runs one shared TDlgPasswd, made at the first check and reused. The
 * dialog's slots hand each edit and click to TPasswdState, which decides against the stored value,
 * and Sync copies the outcome back to the widgets. FormShow has to run before typing is judged,
 * since it loads the stored value. A change of password goes through the old-password window, then
 * twice through the new-password window, and ends in ChangeTo.
 */
#include "app/passwddlg.h"
#include "app/defaultini.h"

#include <crypt.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

#include "app/mapimgdoc.h"
#include "platform/ini/inifile.h"
#include "platform/ui/buttonrow.h"

#ifndef MESKORA_DEFAULT_SETUP_PASSWORD
// Used only when the build does not define its own value.
#define MESKORA_DEFAULT_SETUP_PASSWORD "gulmand"
#endif

namespace {

const char* const kDesktop = "Desktop";
const char* const kPassword = "Password";
const char* const kHashPrefix = "$y$";
const char* const kConfirmPlaceholder = "*********";

std::string gLockFileName;
// The one shared dialog. Its destructor resets this pointer, so it is either null or a live
// object.
TDlgPasswd* gDlgPasswd = nullptr;

void WatchExit() { FreeAtApplicationExit(FreePasswordDialogs); }

// Equal texts, in a time that does not depend on where they differ.
bool SameText(const std::string& a, const std::string& b) {
  // A length difference is recorded first because the loop covers only the shorter length: "abc"
  // against "abcd" has no differing byte, yet diff starts at 1 and the result is false.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void Wipe(std::string& s) {
  // Writing through a volatile pointer keeps the compiler from dropping stores nobody reads.
  // clear() alone would only set the length and leave the characters in memory.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

std::string ReadStored() {
  const TIniFile ini(SetupLockFileName());
  if (!ini.ValueExists(kDesktop, kPassword)) return DefaultSetupPassword();
  return ini.ReadString(kDesktop, kPassword, DefaultSetupPassword());
}

// Writes the hash; the reason of a failure in 'why'.
bool WriteStored(const std::string& hash, std::string& why) {
  // HashSetupPassword returns an empty string on failure. Stopping here keeps that from
  // overwriting the password already stored.
  if (hash.empty()) {
    why = "the system's crypt library could not hash the password";
    return false;
  }
  try {
    TIniFile ini(SetupLockFileName());
    ini.WriteString(kDesktop, kPassword, hash);
  } catch (const EIniFileException& e) {
    why = e.what();
    return false;
  }
  return true;
}

void ReportStoreFailure(const std::string& why) {
  MessageBox(nullptr, "The password could not be stored in " + SetupLockFileName() + ": " + why, "PASSWORD",
             MB_OK | MB_ICONSTOP);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setEchoMode(QLineEdit::Password);
  return e;
}

// Label, edit, then the button row.
void LayOut(QDialog* d, QLabel* label, QLineEdit* edit, QHBoxLayout* buttons) {
  auto* all = new QVBoxLayout(d);
  all->addWidget(label);
  all->addWidget(edit);
  all->addLayout(buttons);
  d->setMinimumWidth(280);
}

}  // namespace

// ---- settings and hashing ---------------------------------------------------------

std::string DefaultSetupPassword() { return MESKORA_DEFAULT_SETUP_PASSWORD; }

std::string SetupLockFileName() {
  return gLockFileName.empty() ? DefaultIniFileName() : gLockFileName;
}

void SetSetupLockFileName(const std::string& name) { gLockFileName = name; }

bool IsSetupLockOn() {
  const TIniFile ini(SetupLockFileName());
  return ini.ReadBool(kDesktop, "IsUseSetupPasswd", true);
}

std::string HashSetupPassword(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // No random bytes given: the library takes them from the system.
  if (!crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, setting, sizeof setting)) return {};
  // crypt_data is a large structure, so it is put on the heap rather than the stack.
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof(crypt_data));
  // A failed crypt gives null or a text starting with '*', and both become the empty string. The
  // hash points into data, so it must be copied out before the wipe below.
  std::string out = hash && hash[0] != '*' ? hash : "";
  volatile char* p = reinterpret_cast<char*>(data.get());
  for (std::size_t i = 0; i < sizeof(crypt_data); ++i) p[i] = 0;
  return out;
}

// rfind with position 0 can match only at the very start, so this is a prefix test: "$y$abc"
// passes, "a$y$bc" does not.
bool IsSetupPasswordHash(const std::string& stored) { return stored.rfind(kHashPrefix, 0) == 0; }

bool SetupPasswordMatches(const std::string& typed, const std::string& stored) {
  if (!IsSetupPasswordHash(stored)) return SameText(typed, stored);
  auto data = std::make_unique<crypt_data>();
  // The stored hash serves as the setting: crypt reads the method, cost and salt from its front,
  // so the right password reproduces the whole string.
  const char* hash = crypt_rn(typed.c_str(), stored.c_str(), data.get(), sizeof(crypt_data));
  const bool same = hash && hash[0] != '*' && SameText(hash, stored);
  volatile char* p = reinterpret_cast<char*>(data.get());
  for (std::size_t i = 0; i < sizeof(crypt_data); ++i) p[i] = 0;
  return same;
}

// ---- the rules --------------------------------------------------------------------

void TPasswdState::FormShow() {
  Stored = ReadStored();
  Wipe(Typed);
  OkEnabled = ChangeEnabled = false;
  Confirmed = false;
}

void TPasswdState::PasswdChange(const std::string& text) {
  Typed = text;
  // Runs on each edit, so both buttons follow the text as it is typed; against a stored hash, each
  // call computes a full hash.
  OkEnabled = ChangeEnabled = SetupPasswordMatches(Typed, Stored);
}

bool TPasswdState::OkClick() {
  // Checked again here, so the result does not depend on the button having been disabled for a
  // wrong text.
  if (!SetupPasswordMatches(Typed, Stored)) return false;
  Confirmed = true;
  if (IsSetupPasswordHash(Stored)) return true;
  const std::string hash = HashSetupPassword(Typed);
  std::string why;
  if (!WriteStored(hash, why)) {
    ReportStoreFailure(why);
    // Stored stays unchanged after a failed write, so a later OK in this showing tries to store
    // the hash again.
    return true;
  }
  Stored = hash;
  return true;
}

bool TPasswdState::ChangeTo(const std::string& password) {
  const std::string hash = HashSetupPassword(password);
  std::string why;
  if (!WriteStored(hash, why)) {
    ReportStoreFailure(why);
    return false;
  }
  Stored = hash;
  // Must follow the assignment to Stored: matched against the previous value, the new password
  // would fail and both buttons would go off.
  PasswdChange(password);
  return true;
}

// ---- old password -----------------------------------------------------------------

TDlgOldPasswd::TDlgOldPasswd(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("DlgOldPasswd");
  setWindowTitle("PASSWORD");
  Label1 = new QLabel("請輸入舊密碼:", this);
  edtOldPasswd = PasswordEdit(this, "edtOldPasswd");
  const TOkCancelRow row = MakeOkCancelRow(this, "btnOK", "btnCancel");
  btnOK = row.Ok;
  btnOK->setEnabled(false);
  btnCancel = row.Cancel;
  LayOut(this, Label1, edtOldPasswd, row.Row);
  connect(edtOldPasswd, &QLineEdit::textChanged, this, [this] { edtOldPasswdChange(); });
}

void TDlgOldPasswd::edtOldPasswdChange() {
  btnOK->setEnabled(SetupPasswordMatches(edtOldPasswd->text().toStdString(), FStored));
}

TModalResult TDlgOldPasswd::Execute(const std::string& stored) {
  FStored = stored;
  edtOldPasswd->clear();
  // Called directly because clearing an already empty edit emits no textChanged, and the button
  // must be judged against the new FStored.
  edtOldPasswdChange();
  const TModalResult r = ShowModalDialog("TDlgOldPasswd", this);
  // Only a right password gets through, whatever closed the window.
  const bool right = btnOK->isEnabled();
  // Clearing fires textChanged and re-evaluates btnOK, which is why the button's state was read
  // beforehand.
  edtOldPasswd->clear();
  return r == mrOk && right ? mrOk : mrCancel;
}

// ---- new password -----------------------------------------------------------------

TDlgNewPasswd::TDlgNewPasswd(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("DlgNewPasswd");
  setWindowTitle("PASSWORD");
  txtNewPasswd = new QLabel("請輸入新密碼:", this);
  txtNewPasswd->setObjectName("txtNewPasswd");
  edtNewPasswd = PasswordEdit(this, "edtNewPasswd");
  const TOkCancelRow row = MakeOkCancelRow(this, "btnOK", "btnCancel");
  btnOK = row.Ok;
  btnCancel = row.Cancel;
  LayOut(this, txtNewPasswd, edtNewPasswd, row.Row);
}

// Leaves the text in the edit; the caller reads it and clears it.
TModalResult TDlgNewPasswd::Execute() { return ShowModalDialog("TDlgNewPasswd", this); }

// ---- the password dialog ----------------------------------------------------------

TDlgPasswd::TDlgPasswd(TComponent* owner) : QDialog(nullptr), TComponent(owner) {
  setObjectName("DlgPasswd");
  setWindowTitle("PASSWORD");
  Label1 = new QLabel("密碼:", this);
  edtPasswd = PasswordEdit(this, "edtPasswd");
  btnChangePasswd = Button(this, "btnChangePasswd", "更改密碼");
  const TOkCancelRow row = MakeOkCancelRow(this, "btnOK", "btnCancel", false, {btnChangePasswd});
  btnOK = row.Ok;
  btnCancel = row.Cancel;
  LayOut(this, Label1, edtPasswd, row.Row);
  connect(edtPasswd, &QLineEdit::textChanged, this, [this] { edtPasswdChange(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnChangePasswd, &QPushButton::clicked, this, [this] { btnChangePasswdClick(); });
  Sync();
}

TDlgPasswd::~TDlgPasswd() {
  if (gDlgPasswd == this) gDlgPasswd = nullptr;
  Wipe(FState.Typed);
}

void TDlgPasswd::Sync() {
  if (edtPasswd->text() != QString::fromStdString(FState.Typed)) {
    // Without the blocker, setText would emit textChanged and re-enter edtPasswdChange and Sync.
    // The comparison above leaves the edit alone during normal typing, so the cursor does not jump
    // to the end.
    const QSignalBlocker block(edtPasswd);
    edtPasswd->setText(QString::fromStdString(FState.Typed));
  }
  btnOK->setEnabled(FState.OkEnabled);
  btnChangePasswd->setEnabled(FState.ChangeEnabled);
}

void TDlgPasswd::FormShow() {
  FState.FormShow();
  Sync();
}

void TDlgPasswd::edtPasswdChange() {
  FState.PasswdChange(edtPasswd->text().toStdString());
  Sync();
}

void TDlgPasswd::btnOKClick() {
  // A wrong password leaves the dialog open.
  if (FState.OkClick()) accept();
}

TDlgOldPasswd* TDlgPasswd::OldPasswd() {
  if (!FOld) FOld = new TDlgOldPasswd(this);
  return FOld;
}

TDlgNewPasswd* TDlgPasswd::NewPasswd() {
  if (!FNew) FNew = new TDlgNewPasswd(this);
  return FNew;
}

void TDlgPasswd::btnChangePasswdClick() {
  if (OldPasswd()->Execute(FState.Stored) != mrOk) return;
  TDlgNewPasswd* dlg = NewPasswd();
  // The window is reused between changes and does not empty itself.
  dlg->edtNewPasswd->clear();
  if (dlg->Execute() != mrOk) {
    dlg->edtNewPasswd->clear();
    return;
  }
  std::string first = dlg->edtNewPasswd->text().toStdString();
  // Replaces the first entry so that it has to be typed again. With "abc" first, "abc" again
  // changes the password; "abd" or the untouched placeholder gives the "not changed" message, and
  // Cancel ends without one.
  dlg->edtNewPasswd->setText(kConfirmPlaceholder);
  const TModalResult again = dlg->Execute();
  std::string confirm = dlg->edtNewPasswd->text().toStdString();
  dlg->edtNewPasswd->clear();
  if (again == mrOk) {
    // The placeholder left as it was is no confirmation.
    if (confirm == first && confirm != kConfirmPlaceholder) {
      // No else branch is needed, since ChangeTo has already reported a failed store.
      if (FState.ChangeTo(first)) {
        // ChangeTo made the new password the typed text, so this puts it into the edit and enables
        // OK.
        Sync();
        ShowMessage("Password is changed !!");
      }
    } else {
      ShowMessage("Password is not changed !!");
    }
  }
  Wipe(first);
  Wipe(confirm);
  // Enter goes on to OK, not back into the change dialog.
  if (btnOK->isEnabled()) btnOK->setFocus();
  else edtPasswd->setFocus();
}

TModalResult TDlgPasswd::Execute() {
  FormShow();
  const TModalResult r = ShowModalDialog("TDlgPasswd", this);
  // Taken and reset together, so one confirmation counts for one showing only.
  const bool confirmed = FState.Confirmed;
  FState.Confirmed = false;
  // The typed text is not kept between showings.
  Wipe(FState.Typed);
  FState.OkEnabled = FState.ChangeEnabled = false;
  Sync();
  return r == mrOk && confirmed ? mrOk : mrCancel;
}

TDlgPasswd* DlgPasswd() { return gDlgPasswd; }

void FreePasswordDialogs() {
  delete gDlgPasswd;
  gDlgPasswd = nullptr;
}

// ---- the controller's check ----------------------------------------------------------

int TMapImgDocVCL::CheckPassword() {
  // With the lock off no dialog is created.
  if (!IsSetupLockOn()) return mrOk;
  // No widget application, no way to ask: the lock stays shut.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return mrCancel;
  if (!gDlgPasswd) {
    WatchExit();
    gDlgPasswd = new TDlgPasswd(this);
  }
  return gDlgPasswd->Execute();
}

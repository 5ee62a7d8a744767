#pragma once
// The process-wide dialog service: message boxes, ShowMessage, file dialogs
// and modal forms. The real backend shows Qt dialogs; tests install the
// scripted backend (TScriptedDialogs), which records every call and answers
// from a queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QDialog;
using HWND = QWidget*;

// Win32 message box flags and answers (same values as the original platform).
enum : unsigned {
  MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_ABORTRETRYIGNORE = 0x0002, MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004, MB_RETRYCANCEL = 0x0005, MB_TYPEMASK = 0x000F,
  MB_ICONHAND = 0x0010, MB_ICONQUESTION = 0x0020, MB_ICONEXCLAMATION = 0x0030,
  MB_ICONASTERISK = 0x0040, MB_ICONMASK = 0x00F0,
  MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND, MB_ICONWARNING = MB_ICONEXCLAMATION,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100, MB_DEFBUTTON3 = 0x0200, MB_DEFMASK = 0x0F00,
  MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Modal results of forms (VCL values).
using TModalResult = int;
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
             mrYes = 6, mrNo = 7 };

// VCL dialog options used by the system.
enum TOpenOption : unsigned {
  ofOverwritePrompt = 1u << 0, ofHideReadOnly = 1u << 1, ofPathMustExist = 1u << 2,
  ofFileMustExist = 1u << 3, ofNoChangeDir = 1u << 4, ofEnableSizing = 1u << 5,
};

struct TFileDialogRequest {
  bool Save = false;
  std::string Title;
  std::string Filter;       // VCL syntax: "desc|*.ext;*.ext2|desc2|*.x"
  int FilterIndex = 1;      // 1-based, as VCL
  std::string DefaultExt;   // without the dot
  std::string InitialDir;
  std::string FileName;     // proposed name
  unsigned Options = 0;     // TOpenOption bits
};

struct TFileDialogResult {
  bool Accepted = false;
  std::string FileName;
  int FilterIndex = 1;
};

// One pattern group of a VCL filter.
struct TFilterEntry {
  std::string Description;
  std::vector<std::string> Patterns;  // "*.mea", "*.*"
};
std::vector<TFilterEntry> ParseVclFilter(const std::string& filter);
// Adds "."+ext when the name has no extension and ext is not empty
// (the VCL rule for DefaultExt).
std::string ApplyDefaultExt(const std::string& fileName, const std::string& defaultExt);

class TDialogService {
 public:
  virtual ~TDialogService() = default;
  // Returns IDOK..IDNO like the Win32 call.
  virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                         unsigned flags) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual TFileDialogResult FileDialog(const TFileDialogRequest& request) = 0;
  // Runs a modal form; 'name' identifies it to scripts (its class name).
  // 'exec' runs it for real and returns its modal result.
  virtual TModalResult ShowModal(const std::string& name, QDialog* dialog,
                                 const std::function<TModalResult()>& exec) = 0;
  // Message beep (MessageBeep/Beep).
  virtual void Beep(unsigned type) = 0;
};

// Shows a dialog modally through the dialog service under its class name;
// mrOk when it was accepted, else mrCancel.
TModalResult ShowModalDialog(const std::string& name, QDialog* dialog);

// The service in use. Never null: without an installed one the Qt backend is
// made (under a lock, so two first callers make one). Its calls run on the
// main thread; a worker queues them there (platform/events). The session
// reset makes the service at start-up.
TDialogService& Dialogs();
// Installs a service (nullptr restores the Qt backend); returns the old one.
// Main thread, while no worker could be using the old one.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);
std::unique_ptr<TDialogService> MakeQtDialogService();

// Shows a text the way the application shows an error that escaped an
// event handler: a stop box with the application's name as caption (a
// full stop added when the text has none).
void ShowApplicationError(const std::string& text);
// The class library's conversion error of a text that is not a number.
std::string FloatConvertErrorText(const std::string& text);
// Runs free once as the application object goes, before the widget system
// is taken down: for dialogs kept for the run. Calls with the same routine
// after the first do nothing.
void FreeAtApplicationExit(void (*free)());

// Win32 / VCL call forms used across the system.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags);
void ShowMessage(const std::string& text);
bool MessageBeep(unsigned type);

// VCL-style file dialogs: set the fields, Execute, read FileName.
class TFileDialogBase {
 public:
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string InitialDir;
  std::string FileName;
  unsigned Options = ofHideReadOnly | ofEnableSizing;
  bool Execute();

 protected:
  explicit TFileDialogBase(bool save) : FSave(save) {}

 private:
  bool FSave;
};
class TOpenDialog : public TFileDialogBase {
 public:
  TOpenDialog() : TFileDialogBase(false) {}
};
class TSaveDialog : public TFileDialogBase {
 public:
  TSaveDialog() : TFileDialogBase(true) {}
};

// The test backend. Every call is recorded; message boxes, file dialogs and
// modal forms take their answers from queues in order. A call with no queued
// answer is unexpected: it is reported through OnUnexpected (tests make it a
// failure) and answered with IDCANCEL / cancel / mrCancel.
class TScriptedDialogs : public TDialogService {
 public:
  struct TCall {
    enum TKind { ckMessageBox, ckShowMessage, ckFileDialog, ckModal, ckBeep } Kind;
    std::string Text;      // message text, or form name for ckModal
    std::string Caption;
    unsigned Flags = 0;
    TFileDialogRequest File;
  };
  using TModalScript = std::function<TModalResult(QDialog* dialog)>;

  void ExpectMessageBox(int answer) { FBoxAnswers.push_back(answer); }
  void ExpectShowMessage(int count = 1) { FShowMessages += count; }
  void ExpectFileDialog(const std::string& fileName, int filterIndex = 1);
  void ExpectFileDialogCancel();
  // The script may change the dialog's fields before answering.
  void ExpectModal(TModalScript script) { FModal.push_back(std::move(script)); }
  void ExpectModal(TModalResult result);

  const std::vector<TCall>& Calls() const { return FCalls; }
  const TCall& LastCall() const;
  void ClearCalls() { FCalls.clear(); }
  // Answers still queued (a test may check that all were used).
  bool AllAnswersUsed() const;

  std::function<void(const std::string& what)> OnUnexpected;

  int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  void ShowMessage(const std::string& text) override;
  TFileDialogResult FileDialog(const TFileDialogRequest& request) override;
  TModalResult ShowModal(const std::string& name, QDialog* dialog,
                         const std::function<TModalResult()>& exec) override;
  void Beep(unsigned type) override;

 private:
  void Unexpected(const std::string& what);
  std::vector<TCall> FCalls;
  std::vector<int> FBoxAnswers;
  int FShowMessages = 0;
  std::vector<TFileDialogResult> FFiles;
  std::vector<TModalScript> FModal;
};

// Installs a TScriptedDialogs for the life of the object.
class TScriptedDialogsScope {
 public:
  TScriptedDialogsScope();
  ~TScriptedDialogsScope();
  TScriptedDialogs& operator*() { return *FScripted; }
  TScriptedDialogs* operator->() { return FScripted; }

 private:
  TScriptedDialogs* FScripted;
  std::unique_ptr<TDialogService> FPrevious;
};

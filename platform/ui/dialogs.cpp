/*
 * Routes message boxes, file dialogs and modal forms to one replaceable service held in gService.
 * The free functions and TFileDialogBase::Execute fetch it through Dialogs() on each call, so an
 * installed replacement takes effect at once. TScriptedDialogs is such a replacement: it records a
 * call first, then takes the oldest queued answer or reports the call as unexpected.
 * TScriptedDialogsScope installs one and puts the former service back, so scopes must end in
 * reverse order of their making.
 */
#include "platform/ui/dialogs.h"

#include <mutex>

namespace {
// Guards the pointer only: which service is installed, and the one-time
// making of the Qt one. The service's calls themselves run on the main
// thread.
std::mutex gServiceMutex;
std::unique_ptr<TDialogService> gService;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
}  // namespace

// The lock ends on return but the reference lives on, so it must not be kept across a
// SetDialogService call.
TDialogService& Dialogs() {
  std::lock_guard<std::mutex> hold(gServiceMutex);
  if (!gService) gService = MakeQtDialogService();
  return *gService;
}

// The old service is handed out and not destroyed here, so its destructor runs after the lock is
// released.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
  std::lock_guard<std::mutex> hold(gServiceMutex);
  std::unique_ptr<TDialogService> old = std::move(gService);
  gService = std::move(service);
  return old;
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags) {
  return Dialogs().MessageBox(owner, text, caption, flags);
}

void ShowMessage(const std::string& text) { Dialogs().ShowMessage(text); }

bool MessageBeep(unsigned type) {
  Dialogs().Beep(type);
  return true;
}

std::vector<TFilterEntry> ParseVclFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets a text that ends in a bar yield a last empty part; an empty filter gives one empty
  // part and so no entry.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TFilterEntry> out;
  // Parts are taken in pairs, description then patterns, and an odd one left at the end is
  // dropped. "Data|*.mea; *.txt" gives one entry with the patterns "*.mea" and "*.txt".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFilterEntry e;
    e.Description = parts[i];
    size_t p = 0;
    const std::string& pat = parts[i + 1];
    while (p <= pat.size()) {
      size_t semi = pat.find(';', p);
      if (semi == std::string::npos) semi = pat.size();
      std::string one = Trim(pat.substr(p, semi - p));
      if (!one.empty()) e.Patterns.push_back(one);
      p = semi + 1;
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::string ApplyDefaultExt(const std::string& fileName, const std::string& defaultExt) {
  if (defaultExt.empty() || fileName.empty()) return fileName;
  size_t slash = fileName.find_last_of('/');
  size_t dot = fileName.find_last_of('.');
  // A dot counts only after the last slash: "/a.b/file" with "txt" becomes "/a.b/file.txt", while
  // "file." is taken as having an extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return fileName;
  std::string ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
  return fileName + "." + ext;
}

bool TFileDialogBase::Execute() {
  TFileDialogRequest req;
  req.Save = FSave;
  req.Title = Title;
  req.Filter = Filter;
  req.FilterIndex = FilterIndex;
  req.DefaultExt = DefaultExt;
  req.InitialDir = InitialDir;
  req.FileName = FileName;
  req.Options = Options;
  TFileDialogResult res = Dialogs().FileDialog(req);
  // On cancel the fields stay as the caller set them.
  if (!res.Accepted) return false;
  FileName = ApplyDefaultExt(res.FileName, DefaultExt);
  FilterIndex = res.FilterIndex;
  return true;
}

// ---- scripted backend ----

void TScriptedDialogs::ExpectFileDialog(const std::string& fileName, int filterIndex) {
  TFileDialogResult r;
  r.Accepted = true;
  r.FileName = fileName;
  r.FilterIndex = filterIndex;
  FFiles.push_back(r);
}

void TScriptedDialogs::ExpectFileDialogCancel() { FFiles.push_back(TFileDialogResult{}); }

void TScriptedDialogs::ExpectModal(TModalResult result) {
  FModal.push_back([result](QDialog*) { return result; });
}

// The reference is good until the next recorded call or ClearCalls, either of which may move or
// remove the entry. With no calls a static empty one is returned.
const TScriptedDialogs::TCall& TScriptedDialogs::LastCall() const {
  static const TCall none{TCall::ckBeep, {}, {}, 0, {}};
  return FCalls.empty() ? none : FCalls.back();
}

bool TScriptedDialogs::AllAnswersUsed() const {
  return FBoxAnswers.empty() && FShowMessages == 0 && FFiles.empty() && FModal.empty();
}

void TScriptedDialogs::Unexpected(const std::string& what) {
  if (OnUnexpected) OnUnexpected(what);
}

int TScriptedDialogs::MessageBox(HWND, const std::string& text, const std::string& caption,
                                 unsigned flags) {
  FCalls.push_back({TCall::ckMessageBox, text, caption, flags, {}});
  if (FBoxAnswers.empty()) {
    Unexpected("message box \"" + text + "\" caption \"" + caption + "\"");
    // A box with only an OK button cannot be cancelled, so it gets IDOK.
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }
  int a = FBoxAnswers.front();
  FBoxAnswers.erase(FBoxAnswers.begin());
  return a;
}

void TScriptedDialogs::ShowMessage(const std::string& text) {
  FCalls.push_back({TCall::ckShowMessage, text, {}, 0, {}});
  if (FShowMessages <= 0) {
    Unexpected("ShowMessage \"" + text + "\"");
    return;
  }
  --FShowMessages;
}

TFileDialogResult TScriptedDialogs::FileDialog(const TFileDialogRequest& request) {
  FCalls.push_back({TCall::ckFileDialog, request.Title, {}, request.Options, request});
  if (FFiles.empty()) {
    Unexpected(std::string(request.Save ? "save" : "open") + " dialog");
    return {};
  }
  TFileDialogResult r = FFiles.front();
  FFiles.erase(FFiles.begin());
  return r;
}

// The exec argument is ignored: the form is never run, and the script works on the dialog object
// directly.
TModalResult TScriptedDialogs::ShowModal(const std::string& name, QDialog* dialog,
                                         const std::function<TModalResult()>&) {
  FCalls.push_back({TCall::ckModal, name, {}, 0, {}});
  if (FModal.empty()) {
    Unexpected("modal form " + name);
    return mrCancel;
  }
  // Taken off the queue before it runs, so a script that opens another form or queues more answers
  // finds the queue in order.
  TModalScript s = std::move(FModal.front());
  FModal.erase(FModal.begin());
  return s(dialog);
}

void TScriptedDialogs::Beep(unsigned type) { FCalls.push_back({TCall::ckBeep, {}, {}, type, {}}); }

TScriptedDialogsScope::TScriptedDialogsScope() {
  auto s = std::make_unique<TScriptedDialogs>();
  // The service owns the object, so this plain pointer is valid only while it stays installed.
  FScripted = s.get();
  FPrevious = SetDialogService(std::move(s));
  // A nested scope takes over the outer one's handler, so its unexpected calls are still reported.
  // FPrevious may be null, when no service was made yet; the cast then gives null.
  if (auto* prev = dynamic_cast<TScriptedDialogs*>(FPrevious.get())) FScripted->OnUnexpected = prev->OnUnexpected;
}

// The returned scripted service is destroyed here. A null FPrevious leaves none installed, and the
// next Dialogs() call makes the Qt one.
TScriptedDialogsScope::~TScriptedDialogsScope() { SetDialogService(std::move(FPrevious)); }

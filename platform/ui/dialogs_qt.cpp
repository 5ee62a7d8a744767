// The real dialog backend: Qt message boxes and file dialogs.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <set>
#include <vector>

#include "platform/ui/dialogs.h"

namespace {

// The length is passed along with the data, so a zero byte inside the text does not end the
// conversion early.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Joins the parsed entries into one Qt filter string. An entry "Text" with patterns *.txt and
// *.log becomes "Text (*.txt *.log)"; further entries follow after ";;", the separator at which
// FileDialog splits the string again. No entries give an empty string.
QString QtFilter(const std::string& vcl) {
  QStringList out;
  for (const TFilterEntry& e : ParseVclFilter(vcl)) {
    QStringList pats;
    for (const auto& p : e.Patterns) pats << Q(p);
    QString desc = Q(e.Description);
    // Qt reads the patterns from the parentheses; keep the VCL description.
    out << desc + " (" + pats.join(' ') + ")";
  }
  return out.join(";;");
}

class TQtDialogs : public TDialogService {
 public:
  int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                 unsigned flags) override {
    // Widgets need a QApplication, and the cast also turns down a plain QCoreApplication. Without
    // one nothing is shown and the caller gets Cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    switch (flags & MB_ICONMASK) {
      case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    // Ties a Qt button to the id returned for it. The order in the vector counts: the
    // default-button number below is an index into it.
    struct B { QMessageBox::StandardButton qt; int id; };
    std::vector<B> buttons;
    switch (flags & MB_TYPEMASK) {
      case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
      case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
      case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
      default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.qt;
    box.setStandardButtons(all);
    // The default-button flags step by 0x100, so the shift gives a zero-based index: MB_DEFBUTTON2
    // becomes 1, which is No for MB_YESNO. An index past the last button leaves the choice to Qt.
    size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
    box.exec();
    QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const B& b : buttons)
      if (b.qt == clicked) return b.id;
    // Closed with Escape or the title bar: Win32 answers Cancel where there is one.
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
  }

  // Goes through MessageBox, so the check for a QApplication applies here too.
  void ShowMessage(const std::string& text) override {
    MessageBox(nullptr, text, QCoreApplication::applicationName().toStdString(), MB_OK);
  }

  TFileDialogResult FileDialog(const TFileDialogRequest& r) override {
    // An untouched result means "cancelled"; it is returned as it is when there is no QApplication
    // or the user backs out.
    TFileDialogResult res;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return res;
    QFileDialog dlg(QApplication::activeWindow(), Q(r.Title), Q(r.InitialDir));
    dlg.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.Save ? QFileDialog::AnyFile
                           : (r.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so the option is set when the caller did not
    // request the prompt.
    if (r.Save && !(r.Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.DefaultExt.empty()) dlg.setDefaultSuffix(Q(r.DefaultExt));
    QString filter = QtFilter(r.Filter);
    QStringList filters = filter.isEmpty() ? QStringList() : filter.split(";;");
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      // FilterIndex counts from 1. With three filters, 2 selects index 1, while 0 or 4 falls back
      // to the first filter.
      int idx = r.FilterIndex >= 1 && r.FilterIndex <= filters.size() ? r.FilterIndex - 1 : 0;
      dlg.selectNameFilter(filters[idx]);
    }
    if (!r.FileName.empty()) dlg.selectFile(Q(r.FileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return res;
    res.Accepted = true;
    res.FileName = dlg.selectedFiles().front().toStdString();
    // Converts back to counting from 1. indexOf gives -1 for an unknown filter or an empty list,
    // which would become 0; max lifts that to 1.
    res.FilterIndex = std::max(1, int(filters.indexOf(dlg.selectedNameFilter())) + 1);
    return res;
  }

  // Runs the callable without using the name or the dialog. An empty callable counts as a
  // cancelled dialog.
  TModalResult ShowModal(const std::string&, QDialog*, const std::function<TModalResult()>& exec) override {
    return exec ? exec() : mrCancel;
  }

  void Beep(unsigned) override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  }
};

}  // namespace

std::unique_ptr<TDialogService> MakeQtDialogService() { return std::make_unique<TQtDialogs>(); }

// The dialog runs only when the current service invokes the callable, which holds the bare
// pointer, so the dialog must outlive this call. Any result other than Accepted becomes mrCancel.
TModalResult ShowModalDialog(const std::string& name, QDialog* dialog) {
  // Zero is QDialog::Rejected: a result left from an earlier showing is cleared even if the
  // service never runs exec.
  dialog->setResult(0);
  return Dialogs().ShowModal(name, dialog, [dialog] {
    return dialog->exec() == QDialog::Accepted ? mrOk : mrCancel;
  });
}

// Ends the message with a full stop unless it has one: "Disk full" becomes "Disk full.", and an
// empty text stays empty.
void ShowApplicationError(const std::string& text) {
  std::string msg = text;
  if (!msg.empty() && msg.back() != '.') msg += '.';
  const std::string caption =
      QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString() : std::string();
  MessageBox(nullptr, msg, caption, MB_OK | MB_ICONSTOP);
}

std::string FloatConvertErrorText(const std::string& text) {
  return "'" + text + "' is not a valid floating point value";
}

// Qt calls post routines when the application object is destroyed. The set remembers what was
// registered, so asking twice for the same function still runs it once.
void FreeAtApplicationExit(void (*free)()) {
  static std::set<void (*)()> added;
  if (added.insert(free).second) qAddPostRoutine(free);
}

#include "app/startup.h"

#include <QApplication>

#include "app/datatool.h"
#include "app/languagevcl.h"
#include "app/logo.h"
#include "geometry/base/session.h"

std::unique_ptr<TDataToolDlg> StartMainWindow(const std::string& title) {
  // The measuring state from its start-up values, and the dialog service
  // made, before any window or worker thread starts.
  ResetSession();
  QApplication::setApplicationName(QString::fromStdString(title));
  // The window builds its components and shows the splash meanwhile; its
  // first showing loads the default settings file, and the first idle after
  // that finishes the restore (picture, tree, readout).
  auto w = std::make_unique<TDataToolDlg>(nullptr, true);
  // The language chosen at the last switch; none recorded: the built-in one.
  const tagLang recorded = TLanguageVcl::RecordedLanguage();
  if (recorded != lgMax && recorded != w->LanguageVcl1()->GetLanguage()) w->LanguageVcl1()->SwitchLanguage(recorded);
  w->setWindowTitle(QString::fromStdString(title));
  w->showMaximized();
  return w;
}

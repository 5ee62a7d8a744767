#include "app/application.h"
#include "app/datatool.h"
#include "geometry/base/session.h"

#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  // The measuring state from its start-up values, and the dialog service
  // made, before any window or worker thread starts.
  ResetSession();
  app.Title = "Meskora 2.5D";
  TApplication::setApplicationName(QString::fromStdString(app.Title));
  // The main window builds its components; its first showing loads the
  // default settings file, and the first idle after that finishes the
  // restore (picture, tree, readout).
  TDataToolDlg main;
  main.setWindowTitle(QString::fromStdString(app.Title));
  main.showMaximized();
  // Lets a test or a script close the program after a given time.
  if (const char* ms = std::getenv("MESKORA_QUIT_AFTER_MS")) {
    // exit, not quit: quit would first ask the window, which asks "Quit ?".
    QTimer::singleShot(std::atoi(ms), &app, [] { QCoreApplication::exit(0); });
  }
  return app.exec();
}

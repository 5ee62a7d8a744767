#include "app/application.h"
#include "app/datatool.h"
#include "app/startup.h"

#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.Title = "Meskora 2.5D";
  const auto main = StartMainWindow(app.Title);
  // Lets a test or a script close the program after a given time.
  if (const char* ms = std::getenv("MESKORA_QUIT_AFTER_MS")) {
    // exit, not quit: quit would first ask the window, which asks "Quit ?".
    QTimer::singleShot(std::atoi(ms), &app, [] { QCoreApplication::exit(0); });
  }
  return app.exec();
}
